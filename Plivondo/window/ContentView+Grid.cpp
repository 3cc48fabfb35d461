#include "ContentView.h"

#include "ClipGridView.h"
#include "ClipStore.h"

#include <QImage>

// Puts the grid into its slot and wires its gestures to the store.
void ContentView::buildGrid()
{
    m_clipGrid = static_cast<ClipGridView *>(m_gridModeView);
    m_clipGrid->setObjectName(QStringLiteral("gridModeView"));
    m_clipGrid->setAnchor(&m_scrollAnchor);
    m_clipGrid->setThumbnails(&m_store->thumbnails());
    m_clipGrid->onTap = [this](const QUuid &id) { handleGridTap(id); };
    m_clipGrid->onShiftSelect = [this](const QSet<QUuid> &ids) { addShiftSelection(ids); };
    m_clipGrid->onHoverImage = [this](const QUuid &id, const QImage &image) { storeHoverImage(id, image); };
    m_clipGrid->onMoveClips = [this](const QSet<QUuid> &ids, const QString &folder) { handleGridMove(ids, folder); };
    m_clipGrid->onCollapsedFoldersChange = [this](const QSet<QString> &folders) { setCollapsedFolders(folders); };
    // Files dropped between the headers are an import, as on the rest of the clip panel.
    m_clipGrid->onImportDrop = [this](const QMimeData *mime) { handleDrop(mime); };
    // The grid is shown from inside refresh, before the values of this change reach it.
    m_clipGrid->onAboutToShow = [this] { refreshGrid(); };
}

void ContentView::refreshGrid()
{
    // Every value is shared with the store's own: an unchanged one is recognised at once.
    m_clipGrid->setClips(m_store->clips());
    m_clipGrid->setSelectedIDs(m_store->selectedIDs());
    m_clipGrid->setHoverImages(m_store->hoverImages());
    m_clipGrid->setCollapsedFolders(m_collapsedFolders);
}

void ContentView::handleGridTap(const QUuid &id)
{
    m_store->toggleSelection(id);
}

void ContentView::addShiftSelection(const QSet<QUuid> &ids)
{
    QSet<QUuid> selection = m_store->selectedIDs();
    const qsizetype before = selection.size();
    selection.unite(ids);
    if (selection.size() != before)
        m_store->setSelectedIDs(selection);
}

void ContentView::storeHoverImage(const QUuid &id, const QImage &image)
{
    QHash<QUuid, QImage> images = m_store->hoverImages();
    images.insert(id, image);
    m_store->setHoverImages(images);
}

void ContentView::handleGridMove(const QSet<QUuid> &ids, const QString &folder)
{
    m_store->moveClips(ids, folder);
}
