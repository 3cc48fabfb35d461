// The fixed texts the window shows, read off the window as it is on screen: what each label and
// button reads, and what the painted views draw. Each text must be exactly these characters.

#include "ClipDragData.h"
#include "ClipGridView.h"
#include "ClipListHeaderView.h"
#include "ListColumnWidths.h"
#include "ListModeView.h"
#include "SwitchToggle.h"
#include "support/PanelFixture.h"
#include "support/RenameGate.h"
#include "support/WindowTestMain.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include <memory>

namespace {

// What the labels and buttons shown in the window read, in the order of the widget tree
// (a button's "&" is no character of its text; a switch's text is only its name for assistive
// technology, never drawn).
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!WidgetHelpers::isShownIn(widget, root))
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts.append(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !qobject_cast<SwitchToggle *>(widget))
            texts.append(button->text().remove(QLatin1Char('&')));
    }
    return texts;
}

// The titles the list header draws, left to right.
QStringList listTitles(ClipListHeaderView *header)
{
    QStringList titles;
    for (int column = ListColumnWidths::thumb; column <= ListColumnWidths::ext; ++column) {
        const QString title = ClipListHeaderView::title(column);
        if (!title.isEmpty() && !header->titleRect(column).isEmpty())
            titles.append(title);
    }
    return titles;
}

} // namespace

class WindowTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void fixedTexts_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("times"); // how often the window shows it
        const auto row = [](const char *state, const QString &text, int times = 1) {
            QTest::addRow("%s: %s", state, qPrintable(text)) << QString::fromLatin1(state) << text << times;
        };
        // The header.
        row("empty", QStringLiteral("Plivondo"));
        row("empty", QStringLiteral("v1.1"));
        // The clip panel and the row under it.
        row("empty", QStringLiteral("Drop files or folder \u2014 .mov .mp4 .mxf .braw .jpg .png .raw .wav"));
        row("clips", QStringLiteral("Drop more files to add"));
        row("empty", QStringLiteral("List View"));
        // The tag panel, row by row.
        row("empty", QStringLiteral("Rename"));
        row("empty", QStringLiteral("\u2212 Prefix"));
        row("empty", QStringLiteral("\u2212 Suffix"));
        row("empty", QStringLiteral("Clear Both"));
        row("empty", QStringLiteral("Prefix"), 2); // the row's title, and the pattern while the field is empty
        row("empty", QStringLiteral("Apply Tag"), 2);
        row("empty", QStringLiteral("Suffix"), 2);
        row("empty", QStringLiteral("--"));
        row("empty", QStringLiteral("Cancel"));
        row("empty", QStringLiteral("Auto-Mode"));
        row("empty", QStringLiteral("Queue"));
        row("empty", QStringLiteral("Apply Both"));
        row("empty", QStringLiteral("_OriginalName_"));
        row("empty", QStringLiteral(".mov"));
        // The output panel and the rename bar.
        row("empty", QStringLiteral("Output"));
        row("empty", QStringLiteral("Restore all"));
        row("empty", QStringLiteral("Select clips then apply a prefix, suffix, or both"));
        row("empty", QStringLiteral("Rename Files on Disk"));
        row("renaming", QStringLiteral("Cancel"));
        // Painted: a folder header under a dragged card, and the list's titles in their order.
        row("card over a header", QStringLiteral("Move here"));
        row("list", QStringLiteral("NAME FOLDER SIZE RES FPS DUR TC COLOR PRIMARIES CAMERA LENS EXT"));
    }
    void fixedTexts()
    {
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(int, times);
        RenameGate gate(0);
        PanelFixture fx;
        if (state == QLatin1String("empty")) {
            QCOMPARE(shownTexts(&fx.view).count(text), times);
            return;
        }
        const QList<ClipFile> clips = fx.addClips({QStringLiteral("Card/A/A001.mov"), QStringLiteral("Card/B/B001.mov")});
        if (state == QLatin1String("clips")) {
            QCOMPARE(shownTexts(&fx.view).count(text), times);
        } else if (state == QLatin1String("renaming")) {
            // Only the rename bar's own Cancel: the tag panel's is there all along.
            QVERIFY(!WidgetHelpers::isShownIn(WidgetHelpers::findButtonByText(fx.find(QStringLiteral("renameBarSection")), text),
                                              &fx.view));
            fx.store().setPrefixes({{clips[0].id, QStringLiteral("P")}});
            QVERIFY(fx.click(QStringLiteral("renameButton")));
            QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), Waits::hangMs);
            QCOMPARE(shownTexts(fx.find(QStringLiteral("renameBarSection"))).count(text), times);
            gate.open();
            QTRY_VERIFY_WITH_TIMEOUT(!fx.store().isProcessing(), Waits::hangMs);
        } else if (state == QLatin1String("card over a header")) {
            ClipGridView *grid = fx.view.clipGrid();
            QVERIFY(WidgetHelpers::isShownIn(grid, &fx.view));
            const QString folder = clips[1].sourceFolder;
            const QString before = grid->headerState(folder)->counts;
            QVERIFY(!before.endsWith(text));
            std::unique_ptr<QMimeData> card(ClipDragData::make(clips[0].id, clips[0].url));
            const QRect header = grid->toViewport(*grid->headerRect(folder));
            const QPoint at(header.right() - 20, header.bottom() - 6);
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, card.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, card.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &move);
            QCOMPARE(grid->headerState(folder)->counts, before + QLatin1Char(' ') + text);
            QDragLeaveEvent leave;
            QApplication::sendEvent(grid->viewport(), &leave);
        } else if (state == QLatin1String("list")) {
            fx.view.setIsListView(true);
            ClipListHeaderView *header = fx.view.listMode()->header();
            QTRY_VERIFY_WITH_TIMEOUT(WidgetHelpers::isShownIn(header, &fx.view), Waits::hangMs);
            QCOMPARE(listTitles(header).join(QLatin1Char(' ')), text);
        } else {
            QFAIL("unknown state");
        }
    }
};

PLIVONDO_WINDOW_TEST_MAIN(WindowTextsTest)
#include "tst_WindowTexts.moc"
