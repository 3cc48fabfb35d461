#include "ContentView.h"

#include "ClipStore.h"
#include "LocalFileDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

void ContentView::openPanelIfEmpty()
{
    if (m_store->clips().isEmpty())
        showOpenPanel();
}

void ContentView::showOpenPanel()
{
    const QStringList chosen = m_openPanelRunner(findAppWindow());
    if (chosen.isEmpty())
        return;
    // Whatever Auto-Mode says: a deliberate pick of files is an ordinary import.
    m_store->importURLs(chosen, false);
}

bool ContentView::handleDrop(const QMimeData *mime)
{
    // Files of this machine only, whatever else the drop carries.
    const QStringList urls = LocalFileDrop::paths(mime);
    // The drop returns first; the import starts from the event loop.
    QTimer::singleShot(0, this, [this, urls] { finishDrop(urls); });
    return true;
}

void ContentView::finishDrop(const QStringList &urls)
{
    if (m_autoModeEnabled) {
        for (const QString &url : urls) {
            const QFileInfo info(url);
            if (!info.exists() || !info.isDir()) {
                setShowAutoModeWarning(true);
                return;
            }
        }
    }
    m_store->importURLs(urls, m_autoModeEnabled);
}
