// "Select all" in a window of 10,000 clips, in grid mode and in list mode: how long the store's
// selection and the window's refresh take (the click's own turn of the event loop), and that
// plus the repaint that follows. Medians of many rounds, each after a "Deselect all", offscreen.

#include "ClipStore.h"
#include "ContentView.h"

#include "support/SeededClips.h"

#include "BareRenames.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

constexpr int clipCount = 10000;
constexpr int rounds = 31;

struct Times
{
    double refresh = 0;
    double withPaint = 0;
};

Times measure(ContentView &view)
{
    ClipStore &store = *view.store();
    QList<double> refresh;
    QList<double> withPaint;
    for (int round = 0; round < rounds; ++round) {
        store.setSelectedIDs({});
        view.repaint();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        store.selectAll();
        refresh.append(timer.nsecsElapsed() / 1e6);
        view.repaint();
        withPaint.append(timer.nsecsElapsed() / 1e6);
    }
    if (store.selectedIDs().size() != clipCount)
        qFatal("not every clip selected");
    return {median(refresh), median(withPaint)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ContentView view;
    showAtIdealSize(view);
    for (int card = 0; card < 10; ++card)
        SeededClips::seed(*view.store(), clipCount / 10, QStringLiteral("/media/card%1/DCIM").arg(card));
    QTest::qWait(50);

    view.setIsListView(false);
    QTest::qWait(50);
    const Times grid = measure(view);
    view.setIsListView(true);
    QTest::qWait(50);
    const Times list = measure(view);

    std::printf("bench_select_all: %d clips in 10 folders; medians of %d rounds, offscreen\n", clipCount, rounds);
    std::printf("  grid: Select all and refresh: %7.3f ms, with the repaint: %7.3f ms\n", grid.refresh, grid.withPaint);
    std::printf("  list: Select all and refresh: %7.3f ms, with the repaint: %7.3f ms\n", list.refresh, list.withPaint);
    return 0;
}
