#include "ContentView.h"

#include "ClipStore.h"
#include "ClipToolbar.h"
#include "FileName.h"
#include "FooterBar.h"
#include "OutputPanel.h"
#include "RenameBar.h"
#include "TagPanel.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int countdownStart = 5;
// How often a rename the countdown owes looks again whether the dialog over the window is gone.
constexpr int modalPollMs = 50;

// Walks the clips from the last to the first and calls take(clip, prefix entry, suffix entry)
// for each clip that has an entry in either table (an empty text counts).
template <typename Take>
void forEachPending(const ClipStore &store, Take take)
{
    const QHash<QUuid, QString> &prefixes = store.prefixes();
    const QHash<QUuid, QString> &suffixes = store.suffixes();
    if (prefixes.isEmpty() && suffixes.isEmpty())
        return;
    const QList<ClipFile> &clips = store.clips();
    for (auto it = clips.crbegin(); it != clips.crend(); ++it) {
        const auto prefix = prefixes.constFind(it->id);
        const auto suffix = suffixes.constFind(it->id);
        if (prefix == prefixes.cend() && suffix == suffixes.cend())
            continue;
        take(*it, prefix == prefixes.cend() ? QString() : *prefix, suffix == suffixes.cend() ? QString() : *suffix);
    }
}
} // namespace

TagPanel *ContentView::tagPanelView() const
{
    return static_cast<TagPanel *>(m_tagPanel);
}

OutputPanel *ContentView::outputPanelView() const
{
    return static_cast<OutputPanel *>(m_outputPanel);
}

RenameBar *ContentView::renameBarView() const
{
    return static_cast<RenameBar *>(m_renameBar);
}

FooterBar *ContentView::footerBarView() const
{
    return static_cast<FooterBar *>(m_footerBar);
}

ClipToolbar *ContentView::clipToolbarView() const
{
    return static_cast<ClipToolbar *>(m_clipToolbar);
}

// The tag panel, the output panel, the rename bar, the footer and the clip toolbar sit in their
// slots already; here they are wired to the window's state and the store.
void ContentView::buildPanels()
{
    m_tagPanel->setObjectName(QStringLiteral("tagPanel"));
    m_outputPanel->setObjectName(QStringLiteral("outputPanel"));
    m_renameBar->setObjectName(QStringLiteral("renameBar"));
    m_footerBar->setObjectName(QStringLiteral("footerBar"));
    m_clipToolbar->setObjectName(QStringLiteral("clipToolbar"));

    m_countdownClock = new QTimer(this);
    m_countdownClock->setObjectName(QStringLiteral("countdownClock"));
    m_countdownClock->setTimerType(Qt::PreciseTimer);
    m_countdownClock->setInterval(1000);
    connect(m_countdownClock, &QTimer::timeout, this, &ContentView::tickCountdown);

    TagPanel *tags = tagPanelView();
    connect(tags, &TagPanel::triggered, this, [this](TagPanel::Action action) {
        switch (action) {
        case TagPanel::Action::clearPrefix: clearPrefixText(); break;
        case TagPanel::Action::clearSuffix: clearSuffixText(); break;
        case TagPanel::Action::clearBoth: clearBothTexts(); break;
        case TagPanel::Action::applyPrefix: applyPrefix(); break;
        case TagPanel::Action::applySuffix: applySuffix(); break;
        case TagPanel::Action::applyBoth: applyBoth(); break;
        case TagPanel::Action::cancelCountdown: stopCountdown(); break;
        }
    });
    // Typing moves only the field and its preview, not the whole window.
    connect(tags, &TagPanel::prefixEdited, this, [this, tags](const QString &text) {
        m_prefixText = text;
        tags->setPrefixText(text);
    });
    connect(tags, &TagPanel::suffixEdited, this, [this, tags](const QString &text) {
        m_suffixText = text;
        tags->setSuffixText(text);
    });
    connect(tags, &TagPanel::autoModeToggled, this, &ContentView::setAutoModeEnabled);
    connect(tags, &TagPanel::queueToggled, this, &ContentView::setQueueEnabled);

    connect(outputPanelView(), &OutputPanel::restoreAllClicked, this, &ContentView::restoreAll);
    connect(outputPanelView(), &OutputPanel::restoreClicked, this, &ContentView::restoreRow);
    connect(renameBarView(), &RenameBar::renameClicked, m_store, &ClipStore::renameFilesOnDisk);
    connect(renameBarView(), &RenameBar::cancelClicked, this, &ContentView::cancelRename);
    connect(footerBarView(), &FooterBar::undoClicked, m_store, &ClipStore::undoLastMove);
    connect(clipToolbarView(), &ClipToolbar::triggered, this,
            [this](ClipToolbar::Action action) { runToolbarAction(int(action)); });
}

void ContentView::refreshPanels()
{
    const ClipStore &store = *m_store;
    clipToolbarView()->setClipCount(store.clips().size());

    TagPanel *tags = tagPanelView();
    tags->setPrefixText(m_prefixText);
    tags->setSuffixText(m_suffixText);
    tags->setAutoModeEnabled(m_autoModeEnabled);
    tags->setQueueEnabled(m_queueEnabled);
    refreshCountdown();

    refreshOutput();
    RenameBar *bar = renameBarView();
    bar->setRenaming(store.isRenaming());
    bar->setProgress(store.isRenaming() ? store.processingProgress() : 0);
    bar->setCanRename(m_pendingCount > 0);

    FooterBar *footer = footerBarView();
    footer->setCounts(store.selectedIDs().size(), store.clips().size());
    const QList<ClipStore::MoveBatch> &moves = store.moveUndoStack();
    footer->setUndoOffer(moves.isEmpty() ? std::nullopt
                                         : std::optional<FooterBar::UndoOffer>(FooterBar::UndoOffer{
                                               moves.last().records.size(), FileName::lastComponent(moves.last().toFolder)}));
    footer->setUndoEnabled(!store.isProcessing());

    if (m_queueEnabled != m_queueSeen) {
        m_queueSeen = m_queueEnabled;
        handleQueueChange(m_queueEnabled);
    }
}

// --- tag panel ---

void ContentView::applyTags(const std::function<void()> &assign)
{
    if (m_store->selectedIDs().isEmpty()) {
        setShowNoSelectionWarning(true);
        return;
    }
    assign();
    if (m_queueEnabled)
        startCountdown();
}

void ContentView::applyPrefix()
{
    applyTags([this] { m_store->setPrefixForSelection(m_prefixText); });
}

void ContentView::applySuffix()
{
    applyTags([this] { m_store->setSuffixForSelection(m_suffixText); });
}

void ContentView::applyBoth()
{
    applyTags([this] { m_store->setPrefixAndSuffixForSelection(m_prefixText, m_suffixText); });
}

void ContentView::clearPrefixText()
{
    setPrefixText({});
}

void ContentView::clearSuffixText()
{
    setSuffixText({});
}

void ContentView::clearBothTexts()
{
    setPrefixText({});
    setSuffixText({});
}

void ContentView::handleQueueChange(bool enabled)
{
    if (!enabled)
        stopCountdown();
}

// --- countdown: a tick redraws the count and nothing else ---

void ContentView::refreshCountdown()
{
    tagPanelView()->setCountdownSeconds(m_countdownSeconds);
}

void ContentView::startCountdown()
{
    stopCountdown();
    m_countdownSeconds = countdownStart;
    m_countdownClock->start();
    m_countdownTimer = m_countdownClock;
    refreshCountdown();
}

void ContentView::stopCountdown()
{
    m_countdownClock->stop();
    m_countdownTimer = nullptr;
    m_countdownSeconds = 0;
    m_renameOwed = false;
    refreshCountdown();
}

void ContentView::tickCountdown()
{
    if (m_countdownSeconds >= 2) {
        --m_countdownSeconds;
        refreshCountdown();
        return;
    }
    stopCountdown();
    m_renameOwed = true;
    // From the event loop, not from inside the timer's own signal.
    QTimer::singleShot(0, this, &ContentView::startOwedRename);
}

void ContentView::startOwedRename()
{
    if (!m_renameOwed)
        return;
    // A dialog over the window (a report prompt, a failed move) is in the middle of the store's
    // work: the rename waits until it has been answered.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(modalPollMs, this, &ContentView::startOwedRename);
        return;
    }
    m_renameOwed = false;
    m_store->renameFilesOnDisk();
}

// --- output panel and rename bar ---

QList<ClipFile> ContentView::pendingClips() const
{
    QList<ClipFile> pending;
    forEachPending(*m_store, [&](const ClipFile &clip, const QString &, const QString &) { pending.append(clip); });
    return pending;
}

void ContentView::refreshOutput()
{
    const ClipStore &store = *m_store;
    // Most refreshes change neither the clips nor the tags: then the rows stand as they are.
    if (store.clips().isSharedWith(m_outputClips) && store.prefixes().isSharedWith(m_outputPrefixes)
        && store.suffixes().isSharedWith(m_outputSuffixes))
        return;
    m_outputClips = store.clips();
    m_outputPrefixes = store.prefixes();
    m_outputSuffixes = store.suffixes();
    QList<OutputRowView> rows;
    rows.reserve(std::min(store.clips().size(), store.prefixes().size() + store.suffixes().size()));
    forEachPending(store, [&](const ClipFile &clip, const QString &prefix, const QString &suffix) {
        rows.append({clip, prefix, suffix});
    });
    m_pendingCount = rows.size();
    outputPanelView()->setRows(rows);
}

void ContentView::restoreAll()
{
    m_store->setPrefixes({});
    m_store->setSuffixes({});
}

void ContentView::restoreRow(const QUuid &clipID)
{
    QHash<QUuid, QString> prefixes = m_store->prefixes();
    if (prefixes.remove(clipID))
        m_store->setPrefixes(prefixes);
    QHash<QUuid, QString> suffixes = m_store->suffixes();
    if (suffixes.remove(clipID))
        m_store->setSuffixes(suffixes);
}

void ContentView::cancelRename()
{
    // Only a running rename: with none, the store's task is an import, which this never stops.
    if (m_store->isRenaming())
        m_store->cancelProcessingTask();
    m_store->setAutoModeBatches({});
}
