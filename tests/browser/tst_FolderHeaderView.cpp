/*
 * Tests the header drawn above each folder's cards in the clip grid: its count texts, the layout
 * and painting of its parts, and, through a shown grid, its accessible buttons, tooltip, collapse
 * button and the drops it takes. The grid tests build a GridFixture from a spec such as "A:4 B:2",
 * folders A and B with four and two clips numbered in order across them, show it and send
 * synthetic events to its viewport. dropAt runs the enter, move and drop sequence of a real drag
 * and records what the grid accepted; the moves and imports the grid then asks for are read from
 * f.moves and f.imports and compared with the expected clip indexes.
 */
#include "ClipDragData.h"
#include "FolderHeaderView.h"
#include "Palette.h"
#include "TextLine.h"
#include "support/GridFixture.h"
#include "support/PostedWork.h"
#include "support/Waits.h"

#include <QAccessible>
#include <QDrag>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace {

// How the drops rows pick their point: header is folder B's header, betweenHeaders the labels of
// card 1; the data table stores it as an int.
enum class Target { header, otherHeader, betweenHeaders };

// Hovers the data over the point and drops it there; whether the drop was taken, and as what.
struct DropResult
{
    // Whether the viewport accepted the drag enter; when false, the other fields keep their
    // defaults.
    bool entered = false;
    // The grid's drop target folder, read after the move and before the drop, which the drop is
    // expected to clear.
    std::optional<QString> targetWhileHovering;
    bool dropped = false;
    // The action the drop ended with; stays IgnoreAction when the enter was refused.
    Qt::DropAction action = Qt::IgnoreAction;
};

// Sends enter, move and drop to the viewport at the one point, in that order, as a platform drag
// would; a refused enter ends the sequence, since Qt delivers no move or drop to a widget that
// refused the enter.
DropResult dropAt(GridFixture &f, const QPoint &at, const QMimeData *mime,
                  Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    DropResult result;
    QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.viewport(), &enter);
    result.entered = enter.isAccepted();
    if (!result.entered)
        return result;
    QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.viewport(), &move);
    result.targetWhileHovering = f.grid.dropTargetFolder();
    QDropEvent drop(QPointF(at), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.viewport(), &drop);
    result.dropped = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

QMimeData *filesMime(const QStringList &paths)
{
    // The caller owns the returned data; each path becomes a local file URL, as data dragged from
    // a file manager carries.
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime->setUrls(urls);
    return mime;
}

// The data a card of another running copy of the program would carry: its own token.
QMimeData *foreignCardMime(const ClipFile &clip)
{
    QMimeData *mime = filesMime({clip.url});
    // Next to the file URL it sets the card format with a token, a space and the clip's id without
    // braces, the token not being this process's own.
    mime->setData(ClipDragData::mimeType(), "another-process " + clip.id.toByteArray(QUuid::WithoutBraces));
    return mime;
}

// What holds the grid in the window: a panel that takes dropped files too, where the grid
// leaves them.
class DropTakingPanel : public QWidget
{
public:
    DropTakingPanel() { setAcceptDrops(true); }
    // Counts the drops the panel took, so a test can show a drop went to the grid and not here.
    int dropsTaken = 0;

protected:
    // Accepts every drag, so a drag the grid refuses is taken here, as by the panel behind the
    // grid in the window.
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        ++dropsTaken;
        event->acceptProposedAction();
    }
};

// A drag over the window as the platform delivers it: to the window, which finds the widget
// under the pointer; the points are in the panel's coordinates.
template <typename Event>
bool sendToWindow(QWidget *window, const QPoint &at, const QMimeData *mime)
{
    Event event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Sent to the QWindow rather than a widget, so Qt's own routing finds the widget under the
    // point; the result tells whether that widget accepted.
    QApplication::sendEvent(window->windowHandle(), &event);
    return event.isAccepted();
}

} // namespace

class FolderHeaderViewTest : public QObject
{
    Q_OBJECT

private slots:
    // The count text is singular only for one, the selected text has one form for any number, and
    // 1200 has no group separator; both start with the same separator, written as UTF-8 bytes.
    void countTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("clips");
        QTest::addColumn<QString>("selected");
        QTest::newRow("one") << 1 << QString::fromUtf8("\xC2\xB7 1 clip") << QString::fromUtf8("\xC2\xB7 1 selected");
        QTest::newRow("two") << 2 << QString::fromUtf8("\xC2\xB7 2 clips") << QString::fromUtf8("\xC2\xB7 2 selected");
        QTest::newRow("many") << 1200 << QString::fromUtf8("\xC2\xB7 1200 clips")
                              << QString::fromUtf8("\xC2\xB7 1200 selected");
    }
    void countTexts()
    {
        QFETCH(int, count);
        QFETCH(QString, clips);
        QFETCH(QString, selected);
        QCOMPARE(FolderHeaderView::countText(count), clips);
        QCOMPARE(FolderHeaderView::selectedText(count), selected);
    }

    // At 900 pixels the long label fits whole; at 420, with a selected count and "Move here" as
    // well, the label is the part cut short.
    void partsOfTheHeader_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("selectedCount");
        QTest::addColumn<bool>("targeted");
        QTest::newRow("plain") << 900 << 0 << false;
        QTest::newRow("with selected clips") << 900 << 3 << false;
        QTest::newRow("targeted") << 900 << 0 << true;
        QTest::newRow("narrow: the label gives way") << 420 << 3 << true;
    }
    void partsOfTheHeader()
    {
        QFETCH(int, width);
        QFETCH(int, selectedCount);
        QFETCH(bool, targeted);
        const QString label = QStringLiteral("DCIM/100CANON/A_VERY_LONG_FOLDER_NAME_THAT_GOES_ON");
        const QRect header(0, 0, width, FolderHeaderView::height());
        // Twelve clips; the selected count and the targeted flag come from the row.
        const FolderHeaderView::Values values{label, 12, selectedCount, false, targeted};
        const FolderHeaderView::Geometry g = FolderHeaderView::geometry(header, values);
        const QFont font = FolderHeaderView::font();
        QCOMPARE(g.body.top(), FolderHeaderView::topPadding);
        // The count, the selected count and "Move here" keep their whole width, in that order.
        QVERIFY(g.count.width() >= int(TextLine::width(FolderHeaderView::countText(12), font)));
        // The selected part is empty exactly when no clip is selected, and "Move here" exactly
        // when the header is not targeted.
        QCOMPARE(g.selected.isEmpty(), selectedCount == 0);
        QCOMPARE(g.moveHere.isEmpty(), !targeted);
        // Walks the shown parts from the count rightwards: QRect's right is its last pixel, so
        // each part starts 1 plus spacing after it, and the last must end inside the header.
        int x = g.count.right();
        for (const QRect &part : {g.selected, g.moveHere}) {
            if (part.isEmpty())
                continue;
            QCOMPARE(part.left(), x + 1 + FolderHeaderView::spacing);
            x = part.right();
        }
        QVERIFY(x <= header.right());
        // The button runs from the chevron to the end of the label; the label takes what is left.
        QCOMPARE(g.button.left(), g.chevron.left());
        QCOMPARE(g.button.right(), g.label.right());
        // Text widths are fractional, so the label's full width is rounded up before comparing;
        // the label is narrower than that only in the 420 row.
        const int natural = int(std::ceil(TextLine::width(label, font)));
        QCOMPARE(g.label.width() < natural, width < 900);
    }

    void narrowHeaderKeepsTheEndOfTheLabel()
    {
        const QRect header(0, 0, 420, FolderHeaderView::height());
        // A label longer than 420 pixels can hold, three clips, none selected, not targeted.
        const FolderHeaderView::Values values{QStringLiteral("DCIM/100CANON/XXXXXXXXXXXXXXXXXXXXXXXXXXXXX/CLIPS_END"), 3, 0,
                                              false, false};
        QImage image(header.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        FolderHeaderView::paint(painter, header, values);
        // Ended before the pixels are read, so all drawing has reached the image.
        painter.end();
        // Cut at its head: amber text reaches the label's end, where "CLIPS_END" is.
        const FolderHeaderView::Geometry g = FolderHeaderView::geometry(header, values);
        // Looks over the label's last 13 columns, at its full height, for any pixel with red above
        // 100, which the black backdrop never has.
        bool inkNearEnd = false;
        for (int y = g.label.top(); y <= g.label.bottom(); ++y)
            for (int x = g.label.right() - 12; x <= g.label.right(); ++x)
                inkNearEnd |= image.pixelColor(x, y).red() > 100;
        QVERIFY(inkNearEnd);
    }

    void selectedCountFollowsTheSourceFolder()
    {
        // Clips 0 to 2 start in A and 3 and 4 in B; moving clip 0 makes A count 2 and B 3, and
        // selecting 0, 1 and 3 then puts one selected clip in A and two in B.
        QList<ClipFile> clips = GridFixture::makeClips(QStringLiteral("A:3 B:2"));
        // A clip moved into B is counted there, by where it is, not where it was dropped from.
        clips[0].sourceFolder = QStringLiteral("/card/B");
        GridFixture f(clips);
        f.select({0, 1, 3});
        QVERIFY(f.show());
        const QString dot = QString::fromUtf8("\xC2\xB7");
        QCOMPARE(f.grid.headerState(QStringLiteral("/card/A"))->counts, dot + " 2 clips " + dot + " 1 selected");
        QCOMPARE(f.grid.headerState(QStringLiteral("/card/B"))->counts, dot + " 3 clips " + dot + " 2 selected");
        // A folder without selected clips shows no selected count.
        f.select({0});
        QCOMPARE(f.grid.headerState(QStringLiteral("/card/A"))->counts, dot + " 2 clips");
        QCOMPARE(f.grid.headerState(QStringLiteral("/card/B"))->counts, dot + " 3 clips " + dot + " 1 selected");
    }

    // The painted buttons reach assistive technology as buttons with their label and an action.
    void headersAreAccessibleButtons()
    {
        // Folders under /Volumes/CARD/DCIM, so the expected names are DCIM/A and DCIM/B, the
        // parent folder and the folder.
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:2 B:1"), QStringLiteral("/Volumes/CARD/DCIM")));
        QVERIFY(f.show());
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&f.grid);
        QVERIFY(grid);
        QList<QAccessibleInterface *> buttons;
        // Every child must round-trip through indexOfChild; only buttons are kept, the cards
        // having other roles.
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface *child = grid->child(i);
            QVERIFY(child);
            QCOMPARE(grid->indexOfChild(child), i);
            if (child->role() == QAccessible::Button)
                buttons.append(child);
        }
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons[0]->text(QAccessible::Name), QStringLiteral("DCIM/A"));
        QCOMPARE(buttons[1]->text(QAccessible::Name), QStringLiteral("DCIM/B"));
        QCOMPARE(buttons[1]->text(QAccessible::Description), QString::fromUtf8("\xC2\xB7 1 clip"));
        QVERIFY(buttons[0]->state().expanded);
        // The button's rect is in screen coordinates: the collapse button's grid rect, moved into
        // the viewport and then mapped to global.
        QCOMPARE(buttons[0]->rect().topLeft(),
                 f.viewport()->mapToGlobal(f.grid.toViewport(*f.grid.collapseButtonRect("/Volumes/CARD/DCIM/A")).topLeft()));
        QAccessibleActionInterface *press = buttons[0]->actionInterface();
        QVERIFY(press);
        QCOMPARE(press->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // The press is posted: the card is still laid out until PostedWork::deliver runs the
        // queued work, after which A is collapsed.
        press->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(f.grid.cardRect(f.clips[0].id));
        QVERIFY(PostedWork::deliver());
        QVERIFY(!f.grid.cardRect(f.clips[0].id));
        QVERIFY(buttons[0]->state().collapsed);
        // A folder that leaves the grid leaves its button behind invalid.
        f.setClips(f.clips.mid(2));
        QVERIFY(!buttons[0]->isValid());
        int left = 0;
        for (int i = 0; i < grid->childCount(); ++i)
            left += grid->child(i)->role() == QAccessible::Button;
        QCOMPARE(left, 1);
    }

    void headerTooltipShowsThePathAsWritten()
    {
        QList<ClipFile> clips = GridFixture::makeClips(QStringLiteral("A:1"));
        // A folder name holding markup characters; the tooltip text is parsed as HTML below, so
        // they must come back as written, not as formatting.
        clips[0].sourceFolder = QStringLiteral("/card/<b>Day 1</b> & more");
        GridFixture f(clips);
        QVERIFY(f.show());
        const QPoint at = f.onHeader(clips[0].sourceFolder);
        QHelpEvent help(QEvent::ToolTip, at, f.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.viewport(), &help);
        // Tooltips show and hide from the event loop, so both checks wait up to the hang limit.
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), Waits::hangMs);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), clips[0].sourceFolder);
        // Over a card there is none.
        QHelpEvent overCard(QEvent::ToolTip, f.onLabels(0), f.viewport()->mapToGlobal(f.onLabels(0)));
        QApplication::sendEvent(f.viewport(), &overCard);
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), Waits::hangMs);
    }

    void headerButtonCollapsesTheFolder()
    {
        // Clips 0 to 12 are in A and 13 starts B, so 12 is A's last card and 13 must stay shown.
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:13 B:2")));
        QVERIFY(f.show());
        // The count beside the button is no part of it.
        const QRect button = f.grid.toViewport(*f.grid.collapseButtonRect(QStringLiteral("/card/A")));
        // Thirty pixels past the button's end is where the count text is; a click there leaves A
        // open.
        f.click(QPoint(button.right() + 30, button.center().y()));
        QVERIFY(f.grid.cardRect(f.clips[0].id));
        // The gap between the chevron and the folder symbol is.
        f.click(QPoint(button.left() + 14, button.center().y()));
        QVERIFY(!f.grid.cardRect(f.clips[0].id));
        QVERIFY(!f.grid.cardRect(f.clips[12].id));
        QVERIFY(f.grid.cardRect(f.clips[13].id));
        // A second click on the button opens A again, and no click on the header counts as a tap
        // on a card.
        f.click(f.onCollapseButton(QStringLiteral("/card/A")));
        QVERIFY(f.grid.cardRect(f.clips[12].id));
        QVERIFY(f.taps.isEmpty());
        // A press on the button that is let go elsewhere does nothing.
        QTest::mousePress(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.onCollapseButton(QStringLiteral("/card/A")));
        QTest::mouseRelease(f.viewport(), Qt::LeftButton, Qt::NoModifier, f.onLabels(1));
        QVERIFY(f.grid.cardRect(f.clips[0].id));
    }

    void dragOverAHeaderTargetsIt()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:2 B:2")));
        QVERIFY(f.show());
        std::unique_ptr<QMimeData> mime(filesMime({f.clips[0].url}));
        const QPoint a = f.onHeader(QStringLiteral("/card/A"));
        const QPoint b = f.onHeader(QStringLiteral("/card/B"));
        // Entering over A sets A as the target; moving over B moves it there, and over a card
        // clears it.
        QDragEnterEvent enter(a, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &enter);
        QCOMPARE(f.grid.dropTargetFolder(), std::optional<QString>(QStringLiteral("/card/A")));
        QDragMoveEvent toB(b, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &toB);
        QCOMPARE(f.grid.dropTargetFolder(), std::optional<QString>(QStringLiteral("/card/B")));
        QDragMoveEvent toCard(f.onLabels(0), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.viewport(), &toCard);
        QVERIFY(!f.grid.dropTargetFolder());
        // Back onto B first, so the leave is seen to clear a target that is set.
        QApplication::sendEvent(f.viewport(), &toB);
        QDragLeaveEvent leave;
        QApplication::sendEvent(f.viewport(), &leave);
        QVERIFY(!f.grid.dropTargetFolder());
    }

    // Drops on the header of folder B, or between the headers, of the grid "A:4 B:2".
    void drops_data()
    {
        QTest::addColumn<QString>("what");      // own:<i>, foreign:<i>, files:<i,i,..>, text
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("target");        // Target
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QList<int>>("moved");  // one request with these clips; empty: none
        QTest::addColumn<int>("imports");
        const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
        const int header = int(Target::header), between = int(Target::betweenHeaders);
        // A card inside the selection carries the whole selection with it; a card outside it goes
        // alone.
        QTest::newRow("own card, part of the selection") << "own:1" << QList<int>{0, 1, 2} << header << copyOrMove << true
                                                         << QList<int>{0, 1, 2} << 0;
        QTest::newRow("own card, outside the selection") << "own:3" << QList<int>{0, 1, 2} << header << copyOrMove << true
                                                         << QList<int>{3} << 0;
        // Card 4 is already in B; the move is still requested.
        QTest::newRow("own card on its own folder's header") << "own:4" << QList<int>() << header << copyOrMove << true
                                                             << QList<int>{4} << 0;
        // Several files from elsewhere: one request for all they stand for.
        QTest::newRow("files, two selected and one not")
            << "files:0,1,3" << QList<int>{0, 1, 2} << header << copyOrMove << true << QList<int>{0, 1, 2, 3} << 0;
        // The path /card/B/../A/./ plus clip 3's name resolves to clip 3's place in A, so the file
        // is recognised as that clip.
        QTest::newRow("file named another way") << "dotted:3" << QList<int>() << header << copyOrMove << true
                                                << QList<int>{3} << 0;
        // A path that is no clip of the grid is taken but asks for nothing.
        QTest::newRow("files that are no clips") << "files:-1" << QList<int>{0} << header << copyOrMove << true
                                                 << QList<int>() << 0;
        QTest::newRow("card of another running copy") << "foreign:2" << QList<int>() << header << copyOrMove << true
                                                      << QList<int>{2} << 0;
        // A drag offering only a move is refused.
        QTest::newRow("move only") << "files:0" << QList<int>() << header << int(Qt::MoveAction) << false
                                   << QList<int>() << 0;
        QTest::newRow("text") << "text" << QList<int>() << header << copyOrMove << false << QList<int>() << 0;
        // Files let go over a card's labels are imported once and set no target folder; a card of
        // the grid dropped there is refused.
        QTest::newRow("files between the headers") << "files:-1" << QList<int>() << between << copyOrMove << true
                                                   << QList<int>() << 1;
        QTest::newRow("own card between the headers") << "own:1" << QList<int>() << between << copyOrMove << false
                                                      << QList<int>() << 0;
    }
    void drops()
    {
        QFETCH(QString, what);
        QFETCH(QList<int>, selected);
        QFETCH(int, target);
        QFETCH(int, actions);
        QFETCH(bool, taken);
        QFETCH(QList<int>, moved);
        QFETCH(int, imports);
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:4 B:2")));
        QVERIFY(f.show());
        f.select(selected);

        std::unique_ptr<QMimeData> mime;
        // "files:0,1,3" gives indexes 0, 1 and 3; "text" has no colon and so no indexes; -1 stands
        // for a path outside the card.
        const QStringList parts = what.split(QLatin1Char(':'));
        QList<int> indexes;
        if (parts.size() > 1)
            for (const QString &i : parts[1].split(QLatin1Char(',')))
                indexes.append(i.toInt());
        QStringList paths;
        for (int i : indexes)
            paths.append(i < 0 ? QStringLiteral("/elsewhere/Z9.mov") : f.clips[i].url);
        if (parts[0] == QLatin1String("own")) {
            mime.reset(ClipDragData::make(f.clips[indexes[0]].id, f.clips[indexes[0]].url));
        } else if (parts[0] == QLatin1String("foreign")) {
            mime.reset(foreignCardMime(f.clips[indexes[0]]));
        } else if (parts[0] == QLatin1String("dotted")) {
            // The clip's name behind a path that goes through B and back into A.
            mime.reset(filesMime({QStringLiteral("/card/B/../A/./") + f.clips[indexes[0]].originalName}));
        } else if (parts[0] == QLatin1String("files")) {
            mime.reset(filesMime(paths));
        } else {
            // Any other kind, here "text", is plain text with no URLs.
            mime.reset(new QMimeData);
            mime->setText(QStringLiteral("A1.mov"));
        }
        // Folder B's header, unless the row lets go between the headers, over card 1's labels.
        QPoint at = f.onHeader(QStringLiteral("/card/B"));
        if (target == int(Target::betweenHeaders))
            at = f.onLabels(1);

        const DropResult result = dropAt(f, at, mime.get(), Qt::DropActions(actions));
        QCOMPARE(result.dropped, taken);
        if (taken) {
            // Copy is reported even when a move was offered with it.
            QCOMPARE(result.action, Qt::CopyAction);
            QCOMPARE(result.targetWhileHovering.has_value(), target == int(Target::header));
        }
        // Whatever the drop, the target is cleared once it is over.
        QVERIFY(!f.grid.dropTargetFolder());
        if (moved.isEmpty()) {
            QVERIFY(f.moves.isEmpty());
        } else {
            // At most one request, with exactly the expected clips, and always to folder B.
            QCOMPARE(f.moves.size(), 1);
            QCOMPARE(f.moves.first().ids, f.ids(moved));
            QCOMPARE(f.moves.first().folder, QStringLiteral("/card/B"));
        }
        QCOMPARE(int(f.imports.size()), imports);
        // An import receives the dropped paths as they were given.
        if (imports)
            QCOMPARE(f.imports.first(), paths);
    }

    // A card's drag first enters the grid over the card it left from; the grid keeps the drag
    // there, so that the header it is let go on moves the clips instead of the panel behind
    // taking the drop.
    void aCardDragCrossingCardsReachesTheHeader()
    {
        DropTakingPanel panel;
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:4 B:2")));
        // The grid becomes the panel's child, so drags reach it through the panel's window.
        f.grid.setParent(&panel);
        panel.resize(f.grid.size());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel, Waits::hangMs));
        f.select({0, 1});
        std::unique_ptr<QMimeData> mime(ClipDragData::make(f.clips[0].id, f.clips[0].url));
        // Events go to the window in panel coordinates, so viewport points are mapped into the
        // panel.
        const auto inPanel = [&](const QPoint &viewportPoint) { return f.viewport()->mapTo(&panel, viewportPoint); };

        sendToWindow<QDragEnterEvent>(&panel, inPanel(f.onPicture(0)), mime.get());
        // Over another card the drag is refused, yet kept by the grid: the panel behind does not
        // take it.
        QVERIFY(!sendToWindow<QDragMoveEvent>(&panel, inPanel(f.onPicture(1)), mime.get()));
        QVERIFY(sendToWindow<QDragMoveEvent>(&panel, inPanel(f.onHeader(QStringLiteral("/card/B"))), mime.get()));
        QCOMPARE(f.grid.dropTargetFolder(), std::optional<QString>(QStringLiteral("/card/B")));
        // Accepted at B's header, with no drop counted by the panel and the selection of clips 0
        // and 1 moved, since clip 0 is part of it.
        QVERIFY(sendToWindow<QDropEvent>(&panel, inPanel(f.onHeader(QStringLiteral("/card/B"))), mime.get()));
        QCOMPARE(panel.dropsTaken, 0);
        QCOMPARE(f.moves.size(), 1);
        QCOMPARE(f.moves.first().ids, f.ids({0, 1}));
        QCOMPARE(f.moves.first().folder, QStringLiteral("/card/B"));
    }

    // A card dragged and let go anywhere but a header leaves no trace that a later drop of other
    // files could be taken for.
    void anAbandonedCardDragIsForgotten()
    {
        GridFixture f(GridFixture::makeClips(QStringLiteral("A:4 B:2")));
        QVERIFY(f.show());
        f.select({0, 1});
        // No platform drag runs: the runner returns IgnoreAction at once, as for a drag let go
        // where nothing takes it.
        f.grid.dragRunner = [](QDrag *, Qt::DropActions) { return Qt::IgnoreAction; };
        f.drag(f.onPicture(0), f.onPicture(0) + QPoint(0, 40));
        QVERIFY(!f.grid.frameStore().draggingClipID);
        // Seconds later a file from a file manager lands on B's header: only it is asked to move.
        std::unique_ptr<QMimeData> files(filesMime({f.clips[3].url}));
        // Clip 3 is outside the selection, so seeing only it moved shows that nothing of the
        // earlier card drag was kept.
        QVERIFY(dropAt(f, f.onHeader(QStringLiteral("/card/B")), files.get()).dropped);
        QCOMPARE(f.moves.size(), 1);
        QCOMPARE(f.moves.first().ids, f.ids({3}));
    }
};

QTEST_MAIN(FolderHeaderViewTest)
#include "tst_FolderHeaderView.moc"
