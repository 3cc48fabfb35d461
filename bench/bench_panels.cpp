// The panels of the window at 10,000 synthetic clips, all of them pending: how long a scrolled
// frame of the output list takes to paint, what a window refresh costs after one store change
// (one that leaves the rows standing and one that changes a tag), what "Restore all" and the
// repaint after it cost, and what a countdown tick costs. Medians of many rounds, offscreen.

#include "ClipStore.h"
#include "ContentView.h"
#include "OutputListView.h"
#include "OutputPanel.h"

#include "support/ClipStoreTestAccess.h"
#include "BenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int clipCount = 10000;
constexpr int rounds = 41;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `measured` once per round, with `prepare` run untimed before each.
double medianMs(const std::function<void()> &prepare, const std::function<void()> &measured)
{
    QList<double> times;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        measured();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ContentView view;
    showAtIdealSize(view);

    ClipStore &store = *view.store();
    QHash<QUuid, QString> prefixes;
    QHash<QUuid, QString> suffixes;
    for (int i = 0; i < clipCount; ++i) {
        const QString path = QStringLiteral("/nowhere/Card%1/A%2C%3_230501.MOV")
                                 .arg(i / 1000)
                                 .arg(i / 100, 3, 10, QLatin1Char('0'))
                                 .arg(i % 100, 3, 10, QLatin1Char('0'));
        const QUuid id = ClipStoreTestAccess::add(store, path).id;
        prefixes.insert(id, QStringLiteral("DAY2"));
        suffixes.insert(id, QStringLiteral("CAMB"));
    }
    store.setPrefixes(prefixes);
    store.setSuffixes(suffixes);
    QTest::qWait(50);

    OutputListView *list = view.outputPanelView()->list();
    QScrollBar *bar = list->verticalScrollBar();
    if (list->rows().size() != clipCount)
        qFatal("output list not filled");
    int frame = 0;
    const double paint = medianMs([&] { bar->setValue(int(qint64(bar->maximum()) * (++frame % 37) / 37)); },
                                  [&] { list->viewport()->repaint(); });

    const QUuid someID = store.clips().at(clipCount / 2).id;
    const double refreshStanding = medianMs([] {}, [&] { store.toggleSelection(someID); });
    int tag = 0;
    const double refreshRows = medianMs(
        [&] {
            QHash<QUuid, QString> changed = store.prefixes();
            changed.insert(someID, QStringLiteral("T%1").arg(++tag));
            // Assigned untimed below; the timed part is the refresh its notification runs.
            prefixes = changed;
        },
        [&] { store.setPrefixes(prefixes); });

    const double restoreAll = medianMs(
        [&] {
            store.setPrefixes(prefixes);
            store.setSuffixes(suffixes);
            bar->setValue(bar->maximum() / 2);
            list->viewport()->repaint();
        },
        [&] {
            view.restoreAll();
            view.outputPanelView()->repaint();
        });

    view.findChild<QTimer *>(QStringLiteral("countdownClock"))->setInterval(3600 * 1000);
    const double tick = medianMs([&] { view.startCountdown(); }, [&] { view.tickCountdown(); });
    view.stopCountdown();

    std::printf("bench_panels: %d clips, all pending; medians of %d rounds, offscreen\n", clipCount, rounds);
    std::printf("  output list paint, scrolled frame:        %7.3f ms  (target < 8 ms)\n", paint);
    std::printf("  refresh after a selection change:         %7.3f ms  (target < 5 ms)\n", refreshStanding);
    std::printf("  refresh after a tag change (rows rebuilt): %7.3f ms  (target < 5 ms)\n", refreshRows);
    std::printf("  Restore all + repaint:                    %7.3f ms\n", restoreAll);
    std::printf("  countdown tick:                           %7.3f ms\n", tick);
    return 0;
}
