#include "OpenPanel.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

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

    // The stock Open button greys out while only folders are selected; ours does not.
    if (auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))) {
        if (QPushButton *stock = box->button(QDialogButtonBox::Open))
            stock->hide();
        auto *open = box->addButton(tr("Open"), QDialogButtonBox::AcceptRole);
        open->setObjectName(QStringLiteral("openPanelOpenButton"));
        open->setDefault(true);
    }
    if (auto *view = qobject_cast<QListView *>(entryView()))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QAbstractItemView *OpenPanel::entryView() const
{
    return findChild<QListView *>(QStringLiteral("listView"));
}

QStringList OpenPanel::selectedEntries() const
{
    const QAbstractItemView *view = entryView();
    if (!view || !view->selectionModel())
        return {};
    QModelIndexList rows = view->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList paths;
    for (const QModelIndex &index : rows) {
        const QString path = index.data(QFileSystemModel::FilePathRole).toString();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

void OpenPanel::accept()
{
    const QStringList selected = selectedEntries();
    if (selected.isEmpty()) {
        // Nothing selected: a typed name is read as the stock dialog reads it (a folder is
        // entered, a file is chosen).
        QFileDialog::accept();
        if (result() == QDialog::Accepted)
            m_chosen = selectedFiles();
        return;
    }
    m_chosen = selected;
    QDialog::accept();
}

QStringList OpenPanel::choose(QWidget *parent)
{
    OpenPanel panel(parent);
    if (panel.exec() != QDialog::Accepted)
        return {};
    return panel.chosenPaths();
}
