/*
 * Keeps the single preview coordinator and its list. shared creates it on first GUI-thread use and
 * has destroyShared delete it, and the window with it, during teardown. show stores the list and
 * clamps the index, making the window once and wiring its arrow keys to page.
 */
#include "QuickLookPreviewCoordinator.h"

#include "PreviewWindow.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {
QuickLookPreviewCoordinator *instance = nullptr;
} // namespace

QuickLookPreviewCoordinator &QuickLookPreviewCoordinator::shared()
{
    Q_ASSERT_X(QThread::currentThread() == QCoreApplication::instance()->thread(), "QuickLookPreviewCoordinator",
               "used off the GUI thread");
    if (!instance) {
        instance = new QuickLookPreviewCoordinator;
        // A window must go while the application still stands: a child of the application object
        // would be deleted after the widgets' machinery is gone.
        qAddPostRoutine(&QuickLookPreviewCoordinator::destroyShared);
    }
    return *instance;
}

void QuickLookPreviewCoordinator::destroyShared()
{
    delete instance;
    instance = nullptr;
}

QuickLookPreviewCoordinator::QuickLookPreviewCoordinator(QObject *parent) : QObject(parent) {}

QuickLookPreviewCoordinator::~QuickLookPreviewCoordinator()
{
    // The window has no parent, so only this deletes it; a window already destroyed leaves the
    // QPointer null and the delete does nothing.
    delete m_panel;
}

void QuickLookPreviewCoordinator::show(const QStringList &paths, int index)
{
    if (paths.isEmpty())
        return;
    m_previewURLs = paths;
    // With three paths, an index of 7 becomes 2 and -1 becomes 0.
    m_currentIndex = std::clamp(index, 0, int(paths.size()) - 1);
    if (!m_panel) {
        m_panel = new PreviewWindow;
        connect(m_panel, &PreviewWindow::pageRequested, this, &QuickLookPreviewCoordinator::page);
    }
    m_panel->showItem(m_previewURLs[m_currentIndex]);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

std::optional<QString> QuickLookPreviewCoordinator::previewItemAt(int index) const
{
    if (index < 0 || index >= m_previewURLs.size())
        return std::nullopt;
    return m_previewURLs[index];
}

void QuickLookPreviewCoordinator::page(int step)
{
    // At either end the clamp leaves the index as it was, so paging past the last file stops there
    // and does not wrap.
    const int next = std::clamp(m_currentIndex + step, 0, int(m_previewURLs.size()) - 1);
    if (next == m_currentIndex || !m_panel)
        return;
    m_currentIndex = next;
    m_panel->showItem(m_previewURLs[m_currentIndex]);
}
