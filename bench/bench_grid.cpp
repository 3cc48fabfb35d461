// The clip grid offscreen with 10,000 clips in 200 folders and thumbnails of real sizes: paint
// of a scrolled frame, the rebuild of the rows, scrub latency on a 1080p H.264 clip with a 1 s
// GOP, and the GUI thread's largest stall (10 ms precise timer) while scrolling end to end,
// during a Shift-marquee over 1,000 cards, a storm of 100 pointer moves a second over a card,
// and a drop of 1,000 real files (256 KiB each, every third with an .xml sidecar) on a folder
// header, once within one filesystem and once onto a tmpfs (when this user may mount one): the
// drop's handling, the time until the move has ended and the undo chip shows it, the largest
// stall while the files move, and a check that every file and sidecar is in the destination once
// and nothing stayed behind. Prints medians (and p95/p99 where asked).
// Usage: bench_grid [drops]  (needs ffmpeg for the clip; runs offscreen unless QT_QPA_PLATFORM says
// otherwise; "drops" runs the drops alone)

#include "ClipDragData.h"
#include "ClipGridView.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "FooterBar.h"
#include "OutlinedChip.h"
#include "Plivondo2App.h"
#include "ThumbnailBank.h"
#include "support/ClipStoreTestAccess.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/StallWatchdog.h"
#include "support/TmpfsMount.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr int folders = 200;
constexpr int perFolder = 50;

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// A few dozen pictures of the sizes the store keeps: video frames within 320x180 and stills on
// their 640x360 canvas, shared by the clips in turn as real ones would differ.
QList<QImage> makePictures()
{
    QList<QImage> pictures;
    for (int i = 0; i < 48; ++i) {
        QImage image(i % 3 == 0 ? QSize(640, 360) : QSize(320, 180), QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv((i * 91) % 360, 160, 80));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        pictures.append(image);
    }
    return pictures;
}

QString clipPath(const QString &root, int folder, int clip)
{
    // Names unique across folders, as a camera numbers its clips: the moved files never meet.
    return root + QStringLiteral("/Card%1/F%1C%2.mov").arg(folder, 3, 10, QLatin1Char('0')).arg(clip, 4, 10, QLatin1Char('0'));
}

// The clips of 200 folders; rootOf gives the folder each lies in, so that one of them may sit on
// another filesystem.
QList<ClipFile> seed(ClipStore &store, const std::function<QString(int folder)> &rootOf, const QList<QImage> &pictures)
{
    QList<ClipFile> clips;
    clips.reserve(folders * perFolder);
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < perFolder; ++i) {
            const ClipFile clip = ClipStoreTestAccess::add(store, clipPath(rootOf(f), f, i));
            ClipStoreTestAccess::setThumbnail(store, clip.id, pictures[(f * perFolder + i) % pictures.size()]);
            clips.append(clip);
        }
    return clips;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns the event loop at full speed until the condition holds or the time is up.
bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

void sendMove(QWidget *viewport, const QPoint &at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, buttons, modifiers);
    QApplication::sendEvent(viewport, &move);
}

void sendButton(QWidget *viewport, QEvent::Type type, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &event);
}

void paintAndRebuild(const QList<ClipFile> &clips, const ThumbnailBank &bank, QSize size)
{
    ClipGridView grid;
    grid.resize(size);
    grid.setThumbnails(&bank);
    grid.setClips(clips);
    grid.show();
    runFor(100);

    QList<double> rebuilds;
    for (int run = 0; run < 30; ++run) {
        QList<ClipFile> changed = clips;
        changed.detach();
        QElapsedTimer timer;
        timer.start();
        grid.setClips(changed);
        const int height = grid.contentHeight();
        rebuilds.append(timer.nsecsElapsed() / 1e6);
        Q_UNUSED(height);
    }

    QScrollBar *bar = grid.verticalScrollBar();
    QList<double> paints;
    for (int value = 0; value <= bar->maximum(); value += 97) {
        bar->setValue(value);
        QElapsedTimer timer;
        timer.start();
        grid.viewport()->repaint();
        paints.append(timer.nsecsElapsed() / 1e6);
    }

    // Scrolled end to end in wheel steps, one every 16 ms, while a 10 ms timer watches.
    bar->setValue(0);
    StallWatchdog watchdog;
    watchdog.start();
    QTimer wheel;
    wheel.setInterval(16);
    QObject::connect(&wheel, &QTimer::timeout, &grid, [&] { bar->setValue(bar->value() + 120); });
    wheel.start();
    runUntil([&] { return bar->value() >= bar->maximum(); }, 120000);
    runFor(50);
    wheel.stop();
    watchdog.stop();

    std::printf("grid %dx%d: %d clips, content %d px high\n", size.width(), size.height(), int(clips.size()),
                grid.contentHeight());
    std::printf("  row rebuild:           median %.2f ms, max %.2f ms (%lld runs)\n", percentile(rebuilds, 0.5),
                percentile(rebuilds, 1.0), static_cast<long long>(rebuilds.size()));
    std::printf("  paint of a frame:      median %.2f ms, p99 %.2f ms (%lld frames)\n", percentile(paints, 0.5),
                percentile(paints, 0.99), static_cast<long long>(paints.size()));
    std::printf("  scrolling end to end:  largest stall %lld ms\n", static_cast<long long>(watchdog.largestGapMs()));
}


// Every regular file under the roots, by path, with its size.
std::map<QString, qint64> filesUnder(const QStringList &roots)
{
    std::map<QString, qint64> files;
    for (const QString &root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            files[it.filePath()] = it.fileInfo().size();
        }
    }
    return files;
}

// The dropped clips' files (and the sidecars beside them) dragged from outside onto the header of
// the destination's folder: how long the drop takes, how long until the move has ended and the
// undo chip offers it, the GUI thread's largest stall meanwhile; then every file under the roots
// checked against what the move should have left.
void dropRealFiles(ContentView &view, const ScriptedStoreDialogs &dialogs, const QList<ClipFile> &dropped,
                   const QString &destination, const QStringList &roots, const QString &where)
{
    ClipGridView *grid = view.clipGrid();
    QWidget *viewport = grid->viewport();
    const std::map<QString, qint64> before = filesUnder(roots);
    std::map<QString, qint64> expected = before;
    qsizetype sidecars = 0;
    QMimeData mime;
    QList<QUrl> urls;
    for (const ClipFile &clip : dropped) {
        urls.append(QUrl::fromLocalFile(clip.url));
        QString sidecar = clip.url;
        sidecar.replace(QStringLiteral(".mov"), QStringLiteral(".xml"));
        for (const QString &path : {clip.url, sidecar}) {
            const auto found = expected.find(path);
            if (found == expected.end())
                continue;
            const qint64 size = found->second;
            expected.erase(found);
            expected[destination + QLatin1Char('/') + QFileInfo(path).fileName()] = size;
            sidecars += path == sidecar;
        }
    }
    mime.setUrls(urls);
    const qsizetype alertsBefore = dialogs.alerts.size();
    // A dropped file of a selected clip would take the whole selection along.
    view.store()->setSelectedIDs({});

    QUuid headerRow;
    for (const ClipFile &clip : view.store()->clips())
        if (clip.sourceFolder == destination) {
            headerRow = clip.id;
            break;
        }
    grid->scrollToRow(headerRow);
    runFor(50);
    const QPoint at = grid->toViewport(*grid->headerRect(destination)).center();
    const QString chipText =
        FooterBar::undoText({dropped.size(), QFileInfo(destination).fileName()});
    OutlinedChip *chip = view.footerBarView()->undoChip();
    StallWatchdog watchdog;
    watchdog.start();
    QElapsedTimer timer;
    timer.start();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    const double dropMs = timer.nsecsElapsed() / 1e6;
    const bool shown = runUntil([&] { return !view.store()->isProcessing() && chip->isVisible(); }, 600000);
    const double allMs = timer.nsecsElapsed() / 1e6;
    runFor(50);
    watchdog.stop();

    const std::map<QString, qint64> after = filesUnder(roots);
    qsizetype missing = 0, unexpected = 0, resized = 0;
    for (const auto &[path, size] : expected) {
        const auto found = after.find(path);
        if (found == after.end())
            ++missing;
        else if (found->second != size)
            ++resized;
    }
    for (const auto &[path, size] : after)
        unexpected += expected.count(path) == 0;
    std::printf("  drop of %lld files (%lld .xml sidecars) on a header, %s:\n", static_cast<long long>(dropped.size()),
                static_cast<long long>(sidecars), qPrintable(where));
    std::printf("    handled in %.1f ms; the move ended and the undo chip shown after %.0f ms%s; largest stall %lld ms\n",
                dropMs, allMs, shown ? "" : " (never: timed out)", static_cast<long long>(watchdog.largestGapMs()));
    if (chip->label() != chipText)
        std::printf("    the chip says \"%s\", not \"%s\"\n", qPrintable(chip->label()), qPrintable(chipText));
    std::printf("    files: %lld where they belong, %lld missing, %lld of another size, %lld not expected "
                "(left behind or doubled); %lld alerts\n",
                static_cast<long long>(expected.size() - missing - resized), static_cast<long long>(missing),
                static_cast<long long>(resized), static_cast<long long>(unexpected),
                static_cast<long long>(dialogs.alerts.size() - alertsBefore));
    for (qsizetype i = alertsBefore; i < dialogs.alerts.size() && i < alertsBefore + 3; ++i)
        std::printf("    alert: %s %s\n", qPrintable(dialogs.alerts[i].message), qPrintable(dialogs.alerts[i].informativeText));
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Plivondo2App::applyLook(application);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/plivondo-bench-XXXXXX"));
    const QList<QImage> pictures = makePictures();

    const bool dropsAlone = application.arguments().value(1) == QStringLiteral("drops");
    if (!dropsAlone) {
        ClipStore store;
        const QString root = dir.path() + QStringLiteral("/Shoot");
        const QList<ClipFile> clips = seed(store, [&](int) { return root; }, pictures);
        paintAndRebuild(clips, store.thumbnails(), QSize(1240, 1100));
        paintAndRebuild(clips, store.thumbnails(), QSize(1920, 1080));
    }

    // The window with the same clips, the first of them a real 1080p H.264 clip with a 1 s GOP.
    const QString video = dir.path() + QStringLiteral("/Real/A001C001.mov");
    QDir().mkpath(dir.path() + QStringLiteral("/Real"));
    const bool haveVideo = MediaFixtures::videoClip(video, 10, 1920, 1080,
                                                    {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"});
    // Its clips' files are there: empty, but for those the drops move, which hold 256 KiB each
    // and every third an .xml sidecar. The last folder lies on a tmpfs where one can be mounted.
    const QString shoot = dir.path() + QStringLiteral("/Window");
    TmpfsMount tmpfs(qint64(512) << 20);
    const auto rootOf = [&](int f) { return f == folders - 1 && tmpfs.isMounted() ? tmpfs.path() : shoot; };
    const auto droppedFirst = [](int k) { return k * 7; };      // onto the last folder but one
    const auto droppedSecond = [](int k) { return k * 7 + 3; }; // onto the last folder
    {
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        for (qsizetype b = 0; b < bytes.size(); ++b)
            bytes[b] = char((b * 2654435761u) >> 13);
        QSet<int> real;
        for (int k = 0; k < 1000; ++k)
            real << droppedFirst(k) << droppedSecond(k);
        for (int f = 0; f < folders; ++f) {
            QDir().mkpath(QFileInfo(clipPath(rootOf(f), f, 0)).path());
            for (int i = 0; i < perFolder; ++i) {
                const int n = f * perFolder + i;
                const QString path = clipPath(rootOf(f), f, i);
                std::memcpy(bytes.data(), &n, sizeof n);
                bool made = writeFile(path, real.contains(n) ? bytes : QByteArray());
                if (real.contains(n) && n % 3 == 0) {
                    QString sidecar = path;
                    made = made && writeFile(sidecar.replace(QStringLiteral(".mov"), QStringLiteral(".xml")),
                                             QByteArray(2048, 'x'));
                }
                if (!made) {
                    std::fprintf(stderr, "could not make the window's files\n");
                    return 1;
                }
            }
        }
    }
    ContentView view;
    ScriptedStoreDialogs dialogs;
    view.store()->setDialogs(&dialogs);
    if (haveVideo)
        ClipStoreTestAccess::add(*view.store(), video);
    QList<ClipFile> clips = seed(*view.store(), rootOf, pictures);
    view.store()->setSelectedIDs({});
    view.resize(1240, 1100);
    view.show();
    runFor(200);
    ClipGridView *grid = view.clipGrid();
    QWidget *viewport = grid->viewport();

    // Shift-marquee from the first card down, the grid scrolling under the pointer, until it
    // spans 1,000 cards.
    if (!dropsAlone) {
        grid->verticalScrollBar()->setValue(0);
        const QRect first = grid->toViewport(*grid->cardRect(view.store()->clips().first().id));
        const QPoint from(first.left() + 3, first.top() + 3);
        const QPoint at(viewport->width() - 10, viewport->height() - 10);
        StallWatchdog watchdog;
        watchdog.start();
        sendButton(viewport, QEvent::MouseButtonPress, from, Qt::ShiftModifier);
        sendMove(viewport, at, Qt::LeftButton, Qt::ShiftModifier);
        QTimer wheel;
        wheel.setInterval(16);
        QObject::connect(&wheel, &QTimer::timeout, grid, [&] {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + 120);
            sendMove(viewport, at, Qt::LeftButton, Qt::ShiftModifier);
        });
        const int reach = grid->cardRect(view.store()->clips()[1000].id)->bottom();
        wheel.start();
        runUntil([&] { return grid->toContent(at).y() >= reach; }, 60000);
        wheel.stop();
        QElapsedTimer release;
        release.start();
        sendButton(viewport, QEvent::MouseButtonRelease, at, Qt::ShiftModifier);
        const double releaseMs = release.nsecsElapsed() / 1e6;
        runFor(50);
        watchdog.stop();
        std::printf("window 1240x1100, %lld clips\n", static_cast<long long>(view.store()->clips().size()));
        std::printf("  marquee over %lld cards: largest stall %lld ms (the release with its selection %.2f ms)\n",
                    static_cast<long long>(view.store()->selectedIDs().size()),
                    static_cast<long long>(watchdog.largestGapMs()), releaseMs);
    }

    if (haveVideo && !dropsAlone) {
        grid->verticalScrollBar()->setValue(0);
        runFor(50);
        const ClipFile real = view.store()->clips().first();
        const QRect card = grid->toViewport(*grid->cardRect(real.id));
        const QRect picture(card.left(), card.top(), card.width(), card.width() * 9 / 16);
        const auto pointAt = [&](double across) {
            return QPoint(picture.left() + int(across * (picture.width() - 1)), picture.center().y());
        };
        // Latency from a pointer move to the frame reaching the window, 100 positions in turn.
        QList<double> latencies;
        for (int k = 0; k < 100; ++k) {
            const double across = ((k * 37) % 100 + 0.5) / 100.0;
            const qint64 before = view.store()->hoverImages().value(real.id).cacheKey();
            QElapsedTimer timer;
            timer.start();
            sendMove(viewport, pointAt(across), Qt::NoButton, Qt::NoModifier);
            if (runUntil([&] { return view.store()->hoverImages().value(real.id).cacheKey() != before; }, 5000))
                latencies.append(timer.nsecsElapsed() / 1e6);
        }
        std::printf("  scrub latency (1080p H.264, 1 s GOP): median %.1f ms, p95 %.1f ms (%lld of 100 positions)\n",
                    percentile(latencies, 0.5), percentile(latencies, 0.95), static_cast<long long>(latencies.size()));

        // A storm: 100 pointer moves a second across the picture for three seconds.
        StallWatchdog watchdog;
        watchdog.start();
        int moves = 0;
        QTimer storm;
        storm.setTimerType(Qt::PreciseTimer);
        storm.setInterval(10);
        QObject::connect(&storm, &QTimer::timeout, grid, [&] {
            const double across = std::abs(((moves * 7) % 200) - 100) / 100.0;
            sendMove(viewport, pointAt(across), Qt::NoButton, Qt::NoModifier);
            ++moves;
        });
        storm.start();
        runFor(3000);
        storm.stop();
        runFor(300);
        watchdog.stop();
        std::printf("  scrub storm (%d moves in 3 s): largest stall %lld ms\n", moves,
                    static_cast<long long>(watchdog.largestGapMs()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewport, &leave);
    }

    // 1,000 files dropped on a folder header, then 1,000 others on a folder on another
    // filesystem.
    {
        QList<ClipFile> first, second;
        for (int k = 0; k < 1000; ++k) {
            first.append(clips[droppedFirst(k)]);
            second.append(clips[droppedSecond(k)]);
        }
        QStringList roots{shoot};
        if (tmpfs.isMounted())
            roots.append(tmpfs.path());
        dropRealFiles(view, dialogs, first, clips[(folders - 2) * perFolder].sourceFolder, roots,
                      QStringLiteral("within one filesystem (%1)").arg(QString::fromUtf8(QStorageInfo(shoot).fileSystemType())));
        if (tmpfs.isMounted())
            dropRealFiles(view, dialogs, second, clips.last().sourceFolder, roots,
                          QStringLiteral("from %1 onto a tmpfs (two filesystems)")
                              .arg(QString::fromUtf8(QStorageInfo(shoot).fileSystemType())));
        else
            std::printf("  no drop across filesystems: %s\n", qPrintable(tmpfs.whyNot()));
    }
    return 0;
}
