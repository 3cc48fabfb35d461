#include "ContentView.h"

#include "ClipStore.h"

#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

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
    QStringList urls;
    if (mime) {
        for (const QUrl &url : mime->urls()) {
            if (!url.isLocalFile())
                continue;
            QString path = url.toLocalFile();
            // A folder's URL may end in "/"; the path of the folder does not.
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            if (!path.isEmpty())
                urls.append(path);
        }
    }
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
