#include "ClipListRowView.h"
#include "ClipThumbView.h"
#include "ListRowsView.h"
#include "Palette.h"
#include "ThumbnailBank.h"
#include "support/GridFixture.h"
#include "support/PixelChecks.h"
#include "support/Waits.h"
#include "support/WindowTestMain.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include <ctime>
#include <functional>
#include <memory>

namespace {

// A photograph's worth of grain around one colour: as slow to decode as a real thumbnail, and
// its colour still reads at the centre of a card.
QImage grainAround(const QColor &colour, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto grain = [&](int channel) { return std::clamp(channel + int(random.bounded(97)) - 48, 0, 255); };
            row[x] = qRgb(grain(colour.red()), grain(colour.green()), grain(colour.blue()));
        }
    }
    image.setDevicePixelRatio(2.0);
    return image;
}

QColor colourOf(int clip)
{
    return QColor::fromHsv((clip * 37) % 360, 200, 210);
}

// Processor time of this thread: what a paint costs, whoever else has the cores.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// What the viewport shows now, as last painted: the window's own pixels, no paint forced.
QImage onScreen(QWidget *viewport)
{
    QWidget *window = viewport->window();
    const QPoint at = viewport->mapTo(window, QPoint());
    return QGuiApplication::primaryScreen()
        ->grabWindow(window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
        .toImage();
}

QColor average(const QImage &image, const QRect &region)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x, ++n) {
            const QColor c = image.pixelColor(x, y);
            r += c.redF(), g += c.greenF(), b += c.blueF();
        }
    return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
}

// The grid or the list under test, as the window shows it over one bank.
struct View
{
    std::unique_ptr<GridFixture> grid;
    std::unique_ptr<ListRowsView> list;

    View(bool isGrid, const QList<ClipFile> &clips, const ThumbnailBank *bank)
    {
        if (isGrid) {
            grid = std::make_unique<GridFixture>(clips, QSize(1200, 900));
        } else {
            list = std::make_unique<ListRowsView>();
            list->resize(1200, 1300);
            list->setClips(clips);
        }
        setThumbnails(bank);
    }
    void setThumbnails(const ThumbnailBank *bank)
    {
        if (grid)
            grid->grid.setThumbnails(bank);
        else
            list->setThumbnails(bank);
    }
    QAbstractScrollArea *widget() const
    {
        return grid ? static_cast<QAbstractScrollArea *>(&grid->grid) : list.get();
    }
    QWidget *viewport() const { return widget()->viewport(); }
    bool awaitsThumbnails() const { return grid ? grid->grid.awaitsThumbnails() : list->awaitsThumbnails(); }

    // Where each clip wholly in view shows its picture, in viewport coordinates, by clip index.
    QHash<int, QRect> pictures(const QList<ClipFile> &clips) const
    {
        QHash<int, QRect> found;
        for (int i = 0; i < clips.size(); ++i) {
            QRect picture;
            if (grid) {
                const std::optional<QRect> card = grid->grid.cardRect(clips[i].id);
                if (card)
                    picture = ClipThumbView::pictureRect(grid->grid.toViewport(*card));
            } else {
                const QHash<QUuid, QRectF> frames = list->rowFramesInView();
                if (frames.contains(clips[i].id)) {
                    const QRectF row = frames.value(clips[i].id).translated(0, -list->scrollOffset());
                    picture = ClipListRowView::thumbnailCell(row, ListColumnWidths()[ListColumnWidths::thumb]).toRect();
                }
            }
            if (!picture.isEmpty() && viewport()->rect().contains(picture))
                found.insert(i, picture);
        }
        return found;
    }
};

// How the cards in view are drawn on image: by their own picture, or by the placeholder. A card
// showing anything else (another clip's picture, a blank) fails the test.
struct Shown
{
    int pictures = 0;
    int placeholders = 0;
};

Shown shownOn(const QImage &image, const QHash<int, QRect> &pictures)
{
    Shown shown;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        // Off the centre, clear of the placeholder's short bar.
        const QRect sample(it->center() + QPoint(-12, -14), QSize(9, 9));
        const QColor seen = average(image, sample);
        if (PixelChecks::isNear(seen, colourOf(it.key()), 0.06)) {
            ++shown.pictures;
        } else {
            if (!PixelChecks::isNear(seen, Palette::grey(0.08), 0.01)) {
                qWarning("clip %d shows %s", it.key(), qPrintable(seen.name()));
                return {-1, -1};
            }
            ++shown.placeholders;
        }
    }
    return shown;
}

// Counts the paints of the widget it filters.
struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestColdThumbnails : public QObject
{
    Q_OBJECT

    QList<ClipFile> clips;
    QList<CompactImage> pictures;

private slots:
    void initTestCase()
    {
        clips = GridFixture::makeClips(QStringLiteral("DCIM:72:jpg"));
        for (int i = 0; i < clips.size(); ++i)
            pictures << CompactImage::encode(grainAround(colourOf(i), quint32(i + 1)));
    }
    void cleanup() { ThumbnailBank::setDecodesAheadForTesting(-1); }

    // A screenful of cards or rows painted from a cold cache costs the paint its budget and one
    // decode at most, not every picture: the cards left over show the placeholder. Once their
    // pictures land, the view repaints by itself and every card shows its own picture; a repaint
    // from the cache then shows no placeholder at all. A second view over the same bank, showing
    // none of the late clips, is left alone.
    void coldScreenfulPaintsWithinItsBudget_data()
    {
        QTest::addColumn<bool>("isGrid");
        QTest::newRow("grid") << true;
        QTest::newRow("list") << false;
    }
    void coldScreenfulPaintsWithinItsBudget()
    {
        QFETCH(bool, isGrid);
        // Nothing decoded ahead: whatever the paint does not decode itself is late.
        ThumbnailBank::setDecodesAheadForTesting(0);
        ThumbnailBank bank;
        for (int i = 0; i < clips.size(); ++i)
            bank.insert(clips[i].id, pictures[i]);

        // Another view shows the last clips, their pictures already decoded.
        View other(isGrid, clips.mid(60), &bank);
        other.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(other.widget(), Waits::hangMs));
        const QHash<int, QRect> otherInView = other.pictures(clips);
        QVERIFY(!otherInView.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(shownOn(onScreen(other.viewport()), otherInView).pictures == otherInView.size(), Waits::hangMs);
        // Shown first without pictures: what is left for the cold paint is the pictures' cost.
        View view(isGrid, clips.mid(0, 60), nullptr);
        view.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.widget(), Waits::hangMs));
        // Counted from here: the other window has had its repaint for losing the focus.
        QTRY_VERIFY_WITH_TIMEOUT(!other.widget()->isActiveWindow(), Waits::hangMs);
        QCoreApplication::processEvents();
        PaintCounter otherPaints;
        other.viewport()->installEventFilter(&otherPaints);

        view.setThumbnails(&bank);
        const QHash<int, QRect> inView = view.pictures(clips);
        QVERIFY2(inView.size() >= 12, qPrintable(QString::number(inView.size())));

        // The cost of one picture alone, for the bound on the paint.
        double slowest = 0;
        for (auto it = inView.cbegin(); it != inView.cend(); ++it) {
            const double before = threadMs();
            QVERIFY(!pictures[it.key()].decodeScaled(it->size()).isNull());
            slowest = std::max(slowest, threadMs() - before);
        }

        double before = threadMs();
        view.viewport()->repaint();
        const double cold = threadMs() - before;
        const Shown first = shownOn(onScreen(view.viewport()), inView);
        QVERIFY(first.pictures >= 0); // no card shows another's picture, nor a blank
        QVERIFY(first.placeholders > 0);
        QVERIFY(view.awaitsThumbnails());

        QTRY_VERIFY_WITH_TIMEOUT(shownOn(onScreen(view.viewport()), inView).pictures == inView.size(), Waits::hangMs);
        // Cards cut by the edge of the view come too.
        QTRY_VERIFY_WITH_TIMEOUT(!view.awaitsThumbnails(), Waits::hangMs);
        QCOMPARE(otherPaints.paints, 0);

        before = threadMs();
        view.viewport()->repaint();
        const double cached = threadMs() - before;
        const Shown again = shownOn(onScreen(view.viewport()), inView);
        QCOMPARE(again.pictures, inView.size());
        QCOMPARE(again.placeholders, 0);
        QVERIFY(!view.awaitsThumbnails());

        // The paint starts no decode past its budget; the one under way then may take longer
        // inside a paint than alone.
        const double budget = double(ThumbnailBank::paintBudget.count());
        QVERIFY2(cold <= cached + budget + 1.5 * slowest + 3.0,
                 qPrintable(QStringLiteral("cold %1 ms, cached %2 ms, one picture %3 ms").arg(cold).arg(cached).arg(slowest)));
    }

    // Once every picture in view is shown, those of the rows just above and just below it are
    // decoded as well: a scroll that goes on, or turns back, finds them there.
    void rowsAroundTheViewAreDecoded_data()
    {
        QTest::addColumn<bool>("isGrid");
        QTest::newRow("grid") << true;
        QTest::newRow("list") << false;
    }
    void rowsAroundTheViewAreDecoded()
    {
        QFETCH(bool, isGrid);
        // Nothing decoded ahead in the clips' order: what is there was asked for around the view.
        ThumbnailBank::setDecodesAheadForTesting(0);
        ThumbnailBank bank;
        for (int i = 0; i < clips.size(); ++i)
            bank.insert(clips[i].id, pictures[i]);
        View view(isGrid, clips, nullptr);
        view.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.widget(), Waits::hangMs));
        if (view.grid)
            view.grid->grid.verticalScrollBar()->setValue(view.grid->grid.cardRect(clips[30].id)->top());
        else
            QVERIFY(view.list->scrollToClip(clips[30].id));
        view.setThumbnails(&bank);
        QTRY_VERIFY_WITH_TIMEOUT(!view.awaitsThumbnails(), Waits::hangMs);

        // Each clip's picture in viewport coordinates and at its size in pixels.
        const int height = view.viewport()->height();
        QList<QUuid> above, below;
        QSize size;
        for (const ClipFile &clip : std::as_const(clips)) {
            QRect picture;
            if (view.grid) {
                picture = ClipThumbView::pictureRect(view.grid->grid.toViewport(*view.grid->grid.cardRect(clip.id)));
            } else {
                const QRectF row = view.list->rowFrame(int(clips.indexOf(clip))).translated(0, -view.list->scrollOffset());
                picture = ClipListRowView::coveringFrame(ClipListRowView::thumbnailCell(row, ListColumnWidths()[ListColumnWidths::thumb]))
                              .toRect();
            }
            size = picture.size();
            if (picture.bottom() < 0 && picture.bottom() > -height / 4)
                above << clip.id;
            else if (picture.top() >= height && picture.top() < height + height / 4)
                below << clip.id;
        }
        QVERIFY(!above.isEmpty() && !below.isEmpty());
        const auto allDecoded = [&](const QList<QUuid> &ids) {
            return std::all_of(ids.cbegin(), ids.cend(), [&](const QUuid &id) { return bank.isDecoded(id, size); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allDecoded(above) && allDecoded(below), Waits::hangMs);
    }

    // Cards cut by the top edge with only their names in view cost the paint no decode, and the
    // grid waits only for the pictures it shows.
    void picturesOutOfViewAreNotDecoded()
    {
        ThumbnailBank::setDecodesAheadForTesting(0);
        ThumbnailBank bank;
        for (int i = 0; i < clips.size(); ++i)
            bank.insert(clips[i].id, pictures[i]);
        View view(true, clips, nullptr);
        ClipGridView &grid = view.grid->grid;
        view.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.widget(), Waits::hangMs));
        // The second row's pictures just above the top edge, its names below it.
        const QRect picture = ClipThumbView::pictureRect(*grid.cardRect(clips[6].id));
        grid.verticalScrollBar()->setValue(picture.bottom() + 1);
        QVERIFY(grid.toViewport(*grid.cardRect(clips[6].id)).bottom() > 0);
        view.setThumbnails(&bank);
        view.viewport()->repaint();

        QTRY_VERIFY_WITH_TIMEOUT(!view.awaitsThumbnails(), Waits::hangMs);
        for (int i = 6; i < 12; ++i) {
            bool late = false;
            QVERIFY(bank.scaled(clips[i].id, picture.size(), QDeadlineTimer(0), &late).isNull());
            QVERIFY(late);
        }
    }

    // A repaint of a few far-apart spots (pictures landing at opposite corners) spans the whole
    // view but paints only those spots: the cards left waiting elsewhere still get their
    // pictures when they land, and the view still says it waits until they have.
    void partRepaintLeavesTheOthersWaiting_data()
    {
        QTest::addColumn<bool>("isGrid");
        QTest::newRow("grid") << true;
        QTest::newRow("list") << false;
    }
    void partRepaintLeavesTheOthersWaiting()
    {
        QFETCH(bool, isGrid);
        ThumbnailBank::setDecodesAheadForTesting(0);
        ThumbnailBank bank;
        for (int i = 0; i < clips.size(); ++i)
            bank.insert(clips[i].id, pictures[i]);
        View view(isGrid, clips, &bank);
        // Rows cost little: enough of them that the paint's budget cannot cover them all.
        if (view.list)
            view.list->resize(1200, 2800);
        view.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.widget(), Waits::hangMs));
        const QHash<int, QRect> inView = view.pictures(clips);
        QVERIFY2(inView.size() >= 12, qPrintable(QString::number(inView.size())));

        // Both paints before any picture can land: that takes a turn of the event loop.
        view.viewport()->repaint();
        QVERIFY(shownOn(onScreen(view.viewport()), inView).placeholders > 0);
        const QRect all = view.viewport()->rect();
        view.viewport()->repaint(QRegion(QRect(all.topLeft(), QSize(2, 2))) + QRect(all.bottomRight() - QPoint(1, 1), QSize(2, 2)));
        QVERIFY(view.awaitsThumbnails());

        QTRY_VERIFY_WITH_TIMEOUT(shownOn(onScreen(view.viewport()), inView).pictures == inView.size(), Waits::hangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!view.awaitsThumbnails(), Waits::hangMs);
    }
};

PLIVONDO_WINDOW_TEST_MAIN(TestColdThumbnails)
#include "tst_ColdThumbnails.moc"
