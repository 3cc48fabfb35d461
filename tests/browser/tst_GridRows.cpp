/*
 * Checks the grid's widget-free helpers: how ClipGridView::rows groups a clip list into rows by
 * folder, six cards to a row, with a collapsed folder as one empty row; which row id findRowID
 * gives for a clip; how folderLabel names a folder against its drop root; how selectionRect spans
 * two points; and that ScrollAnchor and FrameStore start empty. Clips come from
 * GridFixture::makeClips specs, and describe turns each row into a short string so that whole
 * layouts compare as string lists.
 */
#include "ClipGridView.h"
#include "FrameStore.h"
#include "GridRow.h"
#include "ScrollAnchor.h"
#include "support/GridFixture.h"

#include <QDir>
#include <QTest>

// A spec such as "A:1 B:1 A:2" gives clips in that order, in folders /card/A and /card/B, numbered
// through the whole list: A1, B2, A3, A4.
static QList<ClipFile> makeClips(const QString &spec)
{
    return GridFixture::makeClips(spec);
}

// A row as "folder[names] n=count first collapsed", names are the clips' base names.
static QString describe(const GridRow &row)
{
    QStringList names;
    for (const ClipFile &clip : row.clips)
        names.append(clip.originalName.chopped(4));
    // mid(6) drops "/card/", so /card/A shows as A; n is the folder's whole clip count, not the
    // row's.
    QString text = row.folder.mid(6) + QLatin1Char('[') + names.join(QLatin1Char(',')) + QStringLiteral("] n=")
        + QString::number(row.folderCount);
    if (row.isFirstInFolder)
        text += QStringLiteral(" first");
    if (row.isCollapsed)
        text += QStringLiteral(" collapsed");
    return text;
}

class GridRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("clips");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList() << QStringList();
        QTest::newRow("six fill one row") << "A:6" << QStringList() << QStringList{"A[A1,A2,A3,A4,A5,A6] n=6 first"};
        QTest::newRow("seven spill into a second row")
            << "A:7" << QStringList() << QStringList{"A[A1,A2,A3,A4,A5,A6] n=7 first", "A[A7] n=7"};
        QTest::newRow("alternating folders group together")
            << "A:1 B:1 A:2" << QStringList() << QStringList{"A[A1,A3,A4] n=3 first", "B[B2] n=1 first"};
        // A's thirteen clips fold into one row with no cards that still carries the count of 13.
        QTest::newRow("collapsed folder is one empty row")
            << "A:13 B:2" << QStringList{"/card/A"} << QStringList{"A[] n=13 first collapsed", "B[B14,B15] n=2 first"};
    }

    void rows()
    {
        QFETCH(QString, clips);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, expected);
        const QList<ClipFile> list = makeClips(clips);
        const QList<GridRow> rows = ClipGridView::rows(list, QSet<QString>(collapsed.begin(), collapsed.end()));
        QStringList described;
        for (const GridRow &row : rows) {
            described.append(describe(row));
            // Every row id is a clip's id: the first card's, or the group's first clip's.
            const QUuid expectedID = row.clips.isEmpty()
                ? std::find_if(list.begin(), list.end(), [&](const ClipFile &c) { return c.sourceFolder == row.folder; })->id
                : row.clips.first().id;
            // A collapsed row has no cards, so its id is the first clip of its folder in the list.
            QCOMPARE(row.id, expectedID);
            QCOMPARE(row.dropRoot, QStringLiteral("/card"));
        }
        QCOMPARE(described, expected);
    }

    void collapsingKeepsTheFirstRowID()
    {
        const QList<ClipFile> clips = makeClips(QStringLiteral("A:13"));
        const QList<GridRow> open = ClipGridView::rows(clips, {});
        const QList<GridRow> closed = ClipGridView::rows(clips, {QStringLiteral("/card/A")});
        // Thirteen open clips make rows of 6, 6 and 1, and collapsed they make one row.
        QCOMPARE(open.size(), 3);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().id, open.first().id);
        QCOMPARE(closed.first().id, clips.first().id);
    }

    void findRowID_data()
    {
        QTest::addColumn<QString>("clips");
        QTest::addColumn<QStringList>("collapsed");
        // Index of the target clip (-1: none, -2: an id no clip has) and of the clip whose id
        // the found row carries (-1: none).
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("rowOf");
        // Row two holds clips 6 to 11, so clip 8 gives clip 6's id.
        QTest::newRow("ninth of thirteen is on the second row") << "A:13" << QStringList() << 8 << 6;
        QTest::newRow("first clip") << "A:13" << QStringList() << 0 << 0;
        QTest::newRow("thirteenth on the third row") << "A:13" << QStringList() << 12 << 12;
        // Every clip of a collapsed folder maps to that folder's one row, which carries clip 0's
        // id.
        QTest::newRow("clip of a collapsed folder") << "A:13 B:2" << QStringList{"/card/A"} << 8 << 0;
        // Clip 14, B15, lies in B's row, which begins with clip 13.
        QTest::newRow("other folder beside a collapsed one") << "A:13 B:2" << QStringList{"/card/A"} << 14 << 13;
        QTest::newRow("unknown id") << "A:3" << QStringList() << -2 << -1;
        QTest::newRow("none") << "A:3" << QStringList() << -1 << -1;
        QTest::newRow("empty list") << QString() << QStringList() << -2 << -1;
    }

    void findRowID()
    {
        QFETCH(QString, clips);
        QFETCH(QStringList, collapsed);
        QFETCH(int, target);
        QFETCH(int, rowOf);
        const QList<ClipFile> list = makeClips(clips);
        std::optional<QUuid> id;
        // -1 leaves the id empty; -2 gives a fresh id that no clip has.
        if (target >= 0)
            id = list[target].id;
        else if (target == -2)
            id = QUuid::createUuid();
        const std::optional<QUuid> found
            = ClipGridView::findRowID(list, QSet<QString>(collapsed.begin(), collapsed.end()), id);
        if (rowOf < 0)
            QVERIFY(!found.has_value());
        else
            QCOMPARE(found, std::optional<QUuid>(list[rowOf].id));
    }

    void folderLabel_data()
    {
        QTest::addColumn<QString>("dropRoot");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        // A folder inside the drop root is labelled from the root's last name on, one under home
        // starts with ~, and any other keeps its full path.
        const QString home = QDir::homePath();
        QTest::newRow("the dropped folder") << "/Volumes/CARD/DCIM" << "/Volumes/CARD/DCIM" << "DCIM";
        QTest::newRow("one level below") << "/Volumes/CARD/DCIM" << "/Volumes/CARD/DCIM/100CANON" << "DCIM/100CANON";
        QTest::newRow("two levels below")
            << "/Volumes/CARD/DCIM" << "/Volumes/CARD/DCIM/100CANON/CLIPS" << "DCIM/100CANON/CLIPS";
        // Containment goes by whole path segments, so DCIMX is not inside DCIM.
        QTest::newRow("sibling that only begins like the root")
            << "/Volumes/CARD/DCIM" << "/Volumes/CARD/DCIMX" << "/Volumes/CARD/DCIMX";
        QTest::newRow("dot segments are resolved")
            << "/Volumes/CARD/./DCIM" << "/Volumes/CARD/DCIM/x/../100CANON" << "DCIM/100CANON";
        QTest::newRow("outside, in the home folder") << "/Volumes/CARD/DCIM" << home + "/Moved/Day1" << "~/Moved/Day1";
        QTest::newRow("the home folder itself") << "/Volumes/CARD/DCIM" << home << "~";
        QTest::newRow("a folder that only begins like home")
            << "/Volumes/CARD/DCIM" << home + "X/clips" << home + "X/clips";
        // Decomposed and composed spellings of one name are the same folder.
        QTest::newRow("canonically equivalent names")
            << QString::fromUtf8("/Volumes/CARD/Cafe\xCC\x81") << QString::fromUtf8("/Volumes/CARD/Caf\xC3\xA9/A001")
            << QString::fromUtf8("Cafe\xCC\x81/A001");
    }

    void folderLabel()
    {
        QFETCH(QString, dropRoot);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        GridRow row;
        row.dropRoot = dropRoot;
        row.folder = folder;
        // In the last data row the expected label keeps the drop root's spelling, not the
        // folder's.
        QCOMPARE(::folderLabel(row), expected);
    }

    void selectionRect_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("current");
        QTest::addColumn<QRectF>("expected");
        // The box is normalised: from (100, 50) to (40, 80) gives left 40, top 50, width 60,
        // height 30, the same as the drag the other way.
        QTest::newRow("dragged up and left") << QPointF(100, 50) << QPointF(40, 80) << QRectF(40, 50, 60, 30);
        QTest::newRow("dragged down and right") << QPointF(40, 50) << QPointF(100, 80) << QRectF(40, 50, 60, 30);
        // With no movement the box is a zero-size one at the point.
        QTest::newRow("no movement") << QPointF(7, 9) << QPointF(7, 9) << QRectF(7, 9, 0, 0);
    }

    void selectionRect()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, current);
        QFETCH(QRectF, expected);
        QCOMPARE(ClipGridView::selectionRect(start, current), expected);
    }

    void anchorAndFrameStoreStartEmpty()
    {
        const ScrollAnchor anchor;
        // A new anchor has every optional empty and neither ready flag set.
        QVERIFY(!anchor.clipID && !anchor.gridTopRow && !anchor.listTopID);
        QVERIFY(!anchor.gridReady && !anchor.listReady);
        const FrameStore frames;
        QVERIFY(!frames.draggingClipID);
        // The drag start is a valid time before the Unix epoch, not an invalid QDateTime.
        QVERIFY(frames.dragStartedAt.isValid());
        QVERIFY(frames.dragStartedAt < QDateTime::fromSecsSinceEpoch(0));
    }
};

// No QApplication is created, since no widget is shown here.
QTEST_APPLESS_MAIN(GridRowsTest)
#include "tst_GridRows.moc"
