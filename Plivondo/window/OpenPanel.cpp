#include "OpenPanel.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

OpenPanel::OpenPanel(QWidget *parent) : QFileDialog(parent)
{
    // Only the widget-based dialog lets a selection hold folders and files at once.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The import keeps what it supports; any file may be picked.
    setNameFilter(tr("All files (*)"));
    setWindowTitle(tr("Open"));

    // The stock Open button greys out while only folders are selected; ours does not. The stock
    // one goes altogether: hidden, the box would show it again whenever it lays out its buttons.
    if (auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
        if (QPushButton *stock = box->button(QDialogButtonBox::Open)) {
            box->removeButton(stock);
            delete stock;
        }
        auto *open = box->addButton(tr("Open"), QDialogButtonBox::AcceptRole);
        open->setObjectName(QStringLiteral("openPanelOpenButton"));
        open->setDefault(true);
    }
    if (auto *view = qobject_cast<QListView *>(entryView()))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Return is ours where it is pressed: in the name field and on the rows of either view.
    for (QWidget *watched : {static_cast<QWidget *>(nameField()), static_cast<QWidget *>(entryView()),
                             static_cast<QWidget *>(findChild<QTreeView *>(QStringLiteral("treeView")))}) {
        if (watched)
            watched->installEventFilter(this);
    }
}

QAbstractItemView *OpenPanel::entryView() const
{
    return findChild<QListView *>(QStringLiteral("listView"));
}

QLineEdit *OpenPanel::nameField() const
{
    return findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

QStringList OpenPanel::shownSelection() const
{
    const QAbstractItemView *view = entryView();
    if (!view || !view->selectionModel())
        return {};
    const QModelIndex shown = view->rootIndex();
    QModelIndexList rows = view->selectionModel()->selectedRows();
    rows.removeIf([&](const QModelIndex &index) { return index.parent() != shown; });
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &index : std::as_const(rows)) {
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void OpenPanel::take(const QStringList &paths)
{
    m_chosen = paths;
    QDialog::accept();
}

void OpenPanel::accept()
{
    // The field's Return can still arrive as a call, through its completer.
    if (sender() && sender() == nameField()) {
        acceptName();
        return;
    }
    const QStringList shown = shownSelection();
    if (!shown.isEmpty())
        take(shown);
    else
        readTypedName();
}

void OpenPanel::acceptName()
{
    if (nameField() && !nameField()->text().isEmpty()) {
        readTypedName();
        return;
    }
    const QStringList shown = shownSelection();
    if (!shown.isEmpty())
        take(shown);
}

void OpenPanel::readTypedName()
{
    if (!nameField() || nameField()->text().isEmpty())
        return;
    // The stock dialog reads selected rows before the typed name; with none it reads the name.
    if (QAbstractItemView *view = entryView())
        view->clearSelection();
    QFileDialog::accept();
    if (result() == QDialog::Accepted)
        m_chosen = selectedFiles();
}

bool OpenPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Handled here, so that the default button does not take the same Return again.
            if (watched == nameField()) {
                acceptName();
                return true;
            }
            const QStringList shown = shownSelection();
            if (!shown.isEmpty()) {
                take(shown);
                return true;
            }
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

QStringList OpenPanel::choose(QWidget *parent)
{
    OpenPanel panel(parent);
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.chosenPaths();
}
