/*
 * Runs the clip toolbar's actions and the confirmations that three of them need. Selecting,
 * deselecting, removing and clearing go straight to the store. Prefix removal, suffix removal and
 * name restoring only raise a flag. The window's alert loop then calls presentConfirmation, which
 * takes the first raised flag, shows its alert through the alert runner, clears the flag and runs
 * the action only on answer 1. restoreSelected looks up each selected id among the listed clips
 * before asking the store to restore that clip.
 */
#include "ContentView.h"

#include "ClipStore.h"
#include "ClipToolbar.h"

#include <QHash>

void ContentView::runToolbarAction(int action)
{
    // The int is cast back to the enum; a value that matches none of these cases does nothing.
    switch (ClipToolbar::Action(action)) {
    case ClipToolbar::Action::selectAll: m_store->selectAll(); break;
    case ClipToolbar::Action::deselectAll: deselectAll(); break;
    case ClipToolbar::Action::removeSelected: m_store->removeClips(QSet<QUuid>(m_store->selectedIDs())); break;
    case ClipToolbar::Action::clearAll: m_store->clearAll(); break;
    // These three only raise a flag. The setter's refresh sees confirmationRaised() and schedules
    // the alerts, and the store is changed later, in presentConfirmation.
    case ClipToolbar::Action::removePrefix: setShowRemovePrefixWarning(true); break;
    case ClipToolbar::Action::removeSuffix: setShowRemoveSuffixWarning(true); break;
    case ClipToolbar::Action::restoreOriginalName: setShowRestoreWarning(true); break;
    }
}

void ContentView::deselectAll()
{
    m_store->setSelectedIDs({});
}

bool ContentView::confirmationRaised() const
{
    return m_showRemovePrefixWarning || m_showRemoveSuffixWarning || m_showRestoreWarning;
}

bool ContentView::presentConfirmation()
{
    bool *flag = nullptr;
    const WindowAlert *alert = nullptr;
    std::function<void()> confirmed;
    // This order decides which alert comes first when several flags are up; the others stay raised
    // for the next pass of presentAlerts.
    if (m_showRemovePrefixWarning) {
        flag = &m_showRemovePrefixWarning;
        alert = &WindowAlert::removePrefixConfirmation();
        confirmed = [this] { m_store->removePrefix(QSet<QUuid>(m_store->selectedIDs())); };
    } else if (m_showRemoveSuffixWarning) {
        flag = &m_showRemoveSuffixWarning;
        alert = &WindowAlert::removeSuffixConfirmation();
        confirmed = [this] { m_store->removeSuffix(QSet<QUuid>(m_store->selectedIDs())); };
    } else if (m_showRestoreWarning) {
        flag = &m_showRestoreWarning;
        alert = &WindowAlert::restoreConfirmation();
        confirmed = [this] { restoreSelected(); };
    } else {
        return false;
    }
    const int answer = m_alertRunner(findAppWindow(), *alert);
    // Either answer dismisses the alert; only the button after "Cancel" acts, and it reads the
    // selection of that moment.
    *flag = false;
    if (answer == 1)
        confirmed();
    // True makes presentAlerts loop again, so any other raised confirmation is shown next.
    return true;
}

void ContentView::restoreSelected()
{
    // One pass over the list, then one look-up per selected id.
    const QList<ClipFile> clips = m_store->clips();
    QHash<QUuid, qsizetype> indexOf;
    indexOf.reserve(clips.size());
    // From the end, so that the first clip bearing an id is the one kept.
    for (qsizetype i = clips.size() - 1; i >= 0; --i)
        indexOf.insert(clips.at(i).id, i);
    // The indices point into the local list taken above, so they stay valid even if a restore
    // changes the store's own list. Selected ids with no listed clip are skipped.
    const QSet<QUuid> selected = m_store->selectedIDs();
    for (const QUuid &id : selected) {
        const auto found = indexOf.constFind(id);
        if (found != indexOf.cend())
            m_store->restoreOriginalName(clips.at(*found));
    }
}
