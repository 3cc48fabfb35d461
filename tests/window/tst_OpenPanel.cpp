// The open panel as a user drives it: one Open button, a typed folder entered by Return, and
// exactly the rows the user sees selected chosen, in the panel's order.

#include "OpenPanel.h"
#include "support/TempTree.h"
#include "support/WindowTestMain.h"
#include "support/Waits.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The push buttons on screen that read "Open", mnemonic or not.
QList<QPushButton *> shownOpenButtons(QWidget *panel)
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("Open"))
            buttons.append(button);
    }
    return buttons;
}

QLineEdit *nameField(OpenPanel &panel)
{
    return panel.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QPushButton *openButton(OpenPanel &panel)
{
    return panel.findChild<QPushButton *>(QStringLiteral("openPanelOpenButton"));
}

// The panel shown on the folder, once the folder's rows are listed.
bool showOn(OpenPanel &panel, const QString &folder, int rows)
{
    panel.setDirectory(folder);
    panel.show();
    panel.activateWindow();
    if (!QTest::qWaitForWindowActive(&panel, Waits::hangMs))
        return false;
    QAbstractItemView *entries = panel.entryView();
    return QTest::qWaitFor([&] { return entries->model()->rowCount(entries->rootIndex()) == rows; }, Waits::hangMs);
}

bool listsFolder(OpenPanel &panel, const QString &folder, int rows)
{
    QAbstractItemView *entries = panel.entryView();
    return QTest::qWaitFor(
        [&] {
            return QDir::cleanPath(panel.directory().absolutePath()) == folder
                && entries->rootIndex().data(QFileSystemModel::FilePathRole).toString() == folder
                && entries->model()->rowCount(entries->rootIndex()) == rows;
        },
        Waits::hangMs);
}

// The names the panel lists, in its order.
QStringList rowNames(OpenPanel &panel)
{
    QAbstractItemView *entries = panel.entryView();
    QStringList names;
    for (int row = 0; row < entries->model()->rowCount(entries->rootIndex()); ++row)
        names.append(entries->model()->index(row, 0, entries->rootIndex()).data(QFileSystemModel::FileNameRole).toString());
    return names;
}

// Selects the shown rows of these names, one after the other as Ctrl-clicks would.
void selectRows(OpenPanel &panel, const QStringList &names)
{
    QAbstractItemView *entries = panel.entryView();
    const QModelIndex root = entries->rootIndex();
    for (const QString &name : names) {
        for (int row = 0; row < entries->model()->rowCount(root); ++row) {
            const QModelIndex index = entries->model()->index(row, 0, root);
            if (index.data(QFileSystemModel::FileNameRole).toString() == name)
                entries->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

} // namespace

class OpenPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void oneOpenButton()
    {
        TempTree tree;
        tree.write(QStringLiteral("A001/clip.mov"), "x");
        tree.write(QStringLiteral("b.mov"), "x");
        OpenPanel panel;
        QVERIFY(showOn(panel, tree.root(), 2));
        QCOMPARE(shownOpenButtons(&panel), QList<QPushButton *>{openButton(panel)});
        QVERIFY(openButton(panel)->isDefault());
        // A folder alone selected still leaves it pressable, and still alone.
        selectRows(panel, {QStringLiteral("A001")});
        QCOMPARE(shownOpenButtons(&panel), QList<QPushButton *>{openButton(panel)});
        QVERIFY(openButton(panel)->isEnabled());
    }

    // Return in "File name" reads the typed name: a folder is entered, a file is chosen. The Open
    // button, or Return on the rows, chooses what is selected.
    void keysAndButton_data()
    {
        QTest::addColumn<QString>("typed");      // "%1" is the tree's root
        QTest::addColumn<QStringList>("selected"); // rows of the root selected after typing
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("chosen");  // relative to the root; empty: the panel stays open
        QTest::addColumn<QString>("shownAfter");  // the folder listed afterwards, relative

        QTest::newRow("a folder's path with a slash") << "%1/card/" << QStringList() << "return in name"
                                                      << QStringList() << "card";
        QTest::newRow("a folder's path") << "%1/card" << QStringList() << "return in name" << QStringList() << "card";
        QTest::newRow("a folder's name") << "card" << QStringList() << "return in name" << QStringList() << "card";
        QTest::newRow("a folder's name while a file is selected")
            << "card" << QStringList{"loose.mov"} << "return in name" << QStringList() << "card";
        QTest::newRow("a folder picked from the completion list") << "%1/ca" << QStringList() << "return in completion"
                                                                  << QStringList() << "card";
        QTest::newRow("a file's name") << "loose.mov" << QStringList() << "return in name"
                                       << QStringList{"loose.mov"} << "";
        QTest::newRow("Return on a selected folder") << "" << QStringList{"card"} << "return in rows"
                                                     << QStringList{"card"} << "";
        QTest::newRow("Return on a folder and a file") << "" << QStringList{"loose.mov", "card"} << "return in rows"
                                                       << QStringList{"card", "loose.mov"} << "";
        QTest::newRow("Open on a selected folder") << "" << QStringList{"card"} << "open button"
                                                   << QStringList{"card"} << "";
        QTest::newRow("Open on a typed folder that is shown") << "card" << QStringList() << "open button"
                                                              << QStringList{"card"} << "";
        QTest::newRow("Open on a typed folder elsewhere") << "%1/card/A001" << QStringList() << "open button"
                                                          << QStringList() << "card/A001";
    }
    void keysAndButton()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, selected);
        QFETCH(QString, how);
        QFETCH(QStringList, chosen);
        QFETCH(QString, shownAfter);
        TempTree tree;
        tree.write(QStringLiteral("card/A001/clip.mov"), "x");
        tree.write(QStringLiteral("card/b.mov"), "x");
        tree.write(QStringLiteral("loose.mov"), "x");
        OpenPanel panel;
        QVERIFY(showOn(panel, tree.root(), 2));
        // Folders first, then by name, once the panel has sorted what it read.
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(panel), (QStringList{"card", "loose.mov"}), Waits::hangMs);
        QLineEdit *name = nameField(panel);
        QVERIFY(name);
        if (!typed.isEmpty()) {
            name->setFocus();
            QTest::keyClicks(name, typed.contains(QLatin1String("%1")) ? typed.arg(tree.root()) : typed);
        }
        if (!selected.isEmpty()) {
            panel.entryView()->clearSelection();
            selectRows(panel, selected);
        }

        if (how == QLatin1String("return in name")) {
            QTest::keyClick(name, Qt::Key_Return);
        } else if (how == QLatin1String("return in completion")) {
            // The list of completions takes the keys while it is open.
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), Waits::hangMs);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
            QCOMPARE(name->text(), QStringLiteral("card"));
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        } else if (how == QLatin1String("return in rows")) {
            panel.entryView()->setFocus();
            QTest::keyClick(panel.entryView(), Qt::Key_Return);
        } else {
            QTest::mouseClick(openButton(panel), Qt::LeftButton);
        }

        QStringList expected;
        for (const QString &relative : chosen)
            expected.append(tree.path(relative));
        if (!expected.isEmpty()) {
            QCOMPARE(panel.result(), int(QDialog::Accepted));
            QCOMPARE(panel.chosenPaths(), expected);
            return;
        }
        QVERIFY(panel.isVisible());
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QVERIFY(panel.chosenPaths().isEmpty());
        const QString folder = tree.path(shownAfter);
        QVERIFY(listsFolder(panel, folder, folder.endsWith(QLatin1String("A001")) ? 1 : 2));
    }

    // What was selected before a folder was entered, and no longer shows, is not chosen.
    void choosesOnlyTheRowsShown()
    {
        TempTree tree;
        tree.write(QStringLiteral("card/A001/a.mov"), "x");
        tree.write(QStringLiteral("card/A002/b.mov"), "x");
        tree.write(QStringLiteral("card/B001/c.mov"), "x");
        tree.write(QStringLiteral("loose.mov"), "x");
        OpenPanel panel;
        QVERIFY(showOn(panel, tree.root(), 2));
        QLineEdit *name = nameField(panel);
        name->setFocus();
        QTest::keyClicks(name, tree.path(QStringLiteral("card")));
        panel.entryView()->clearSelection();
        // Nothing selected: Open reads the typed folder and enters it.
        QTest::mouseClick(openButton(panel), Qt::LeftButton);
        QVERIFY(listsFolder(panel, tree.path(QStringLiteral("card")), 3));
        QCOMPARE(panel.result(), int(QDialog::Rejected));
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(panel), (QStringList{"A001", "A002", "B001"}), Waits::hangMs);

        // Picked in the other order, chosen in the panel's.
        selectRows(panel, {QStringLiteral("B001"), QStringLiteral("A001")});
        QTest::mouseClick(openButton(panel), Qt::LeftButton);
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QCOMPARE(panel.chosenPaths(),
                 (QStringList{tree.path(QStringLiteral("card/A001")), tree.path(QStringLiteral("card/B001"))}));
    }

    void picksFilesAndFoldersTogether()
    {
        TempTree tree;
        tree.write(QStringLiteral("A001/clip.mov"), "x");
        const QString file = tree.write(QStringLiteral("b.mov"), "x");
        OpenPanel panel;
        panel.setDirectory(tree.root());
        QAbstractItemView *entries = panel.entryView();
        QVERIFY(entries);
        QTRY_COMPARE_WITH_TIMEOUT(rowNames(panel), (QStringList{"A001", "b.mov"}), Waits::hangMs);
        entries->selectAll();
        QCOMPARE(entries->selectionModel()->selectedRows().size(), 2);
        panel.accept();
        QCOMPARE(panel.result(), int(QDialog::Accepted));
        QCOMPARE(panel.chosenPaths(), (QStringList{tree.path(QStringLiteral("A001")), file}));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(OpenPanelTest)
#include "tst_OpenPanel.moc"
