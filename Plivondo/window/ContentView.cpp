/*
 * Builds the window's content widget, holds its state and redraws after every change. The
 * constructor creates the store, gives it the dialogs, sizes the window to the primary screen,
 * builds the sections and connects store and drop-panel signals. Each macro-made setter calls
 * refresh only when its value really changed. refresh picks the loading, empty or browsing
 * sections, updates panels, grid and list, schedules raised alerts and passes on changes of the
 * store's loading flag. Alerts run later from the event loop, in one loop that ends when no flag
 * is raised.
 */
#include "ContentView.h"

#include "ClipStore.h"
#include "DropPanel.h"
#include "EmptyDropHintView.h"
#include "LoadingStateView.h"
#include "OpenPanel.h"
#include "QtStoreDialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace {
// A window decoration's height, so that the first window fits a small screen whole.
constexpr int assumedFrameHeight = 40;

// True means the field was changed, so setters skip the redraw for an equal value: setting
// m_isTargeted to false while it is false returns false.
template <typename T>
bool assignIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

ContentView::ContentView(QWidget *parent)
    : QWidget(parent),
      m_store(new ClipStore(this)),
      m_openPanelRunner(&OpenPanel::choose),
      m_alertRunner(&WindowAlert::runModal),
      m_storeDialogs(std::make_unique<QtStoreDialogs>(this))
{
    // The store keeps only this raw pointer, which the destructor sets back to null.
    m_store->setDialogs(m_storeDialogs.get());
    setWindowTitle(QStringLiteral("Plivondo"));
    setMinimumSize(minimumWidth, minimumHeight);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The primary screen's free height less a frame, clamped to 700..1100. For example, 900 free
    // pixels give 860, 600 give 700 and 2000 give 1100. Without a screen the ideal height is used.
    const int available = screen ? screen->availableGeometry().height() - assumedFrameHeight : idealHeight;
    resize(idealWidth, std::clamp(available, int(minimumHeight), int(idealHeight)));

    // These run before the connections and the first refresh, because refresh uses the section
    // widgets, which start as null.
    buildLayout();
    buildPanels();
    buildGrid();
    buildList();
    connect(m_store, &ClipStore::changed, this, &ContentView::refresh);
    connect(m_dropPanel, &DropPanel::tapped, this, &ContentView::openPanelIfEmpty);
    connect(m_dropPanel, &DropPanel::targetedChanged, this, &ContentView::setIsTargeted);
    connect(m_dropPanel, &DropPanel::dropped, this, [this](const QMimeData *mime) { handleDrop(mime); });
    // Seeded with the store's current flag, so the first refresh does not run handleLoadingChange
    // for the initial value.
    m_wasLoading = m_store->isLoading();
    refresh();
}

// Members such as m_storeDialogs are destroyed before the QWidget base deletes its child, the
// store.
ContentView::~ContentView()
{
    // The store outlives nothing of the window; it must not ask dialogs that are gone.
    m_store->setDialogs(nullptr);
}

void ContentView::closeEvent(QCloseEvent *event)
{
    // No countdown may start a rename once the last reports are written.
    stopCountdown();
    // The base handler runs last; it accepts the event.
    m_store->writeAllRemainingReports();
    QWidget::closeEvent(event);
}

// --- state: every change redraws ---

#define PLIVONDO_SETTER(Setter, Type, field)                                                                          \
    void ContentView::Setter(Type value)                                                                               \
    {                                                                                                                  \
        if (assignIfChanged(field, value))                                                                             \
            refresh();                                                                                                 \
    }

// Each line defines one setter: compare, assign, refresh. Calling setPrefixText with the same text
// twice redraws once.
PLIVONDO_SETTER(setPrefixText, const QString &, m_prefixText)
PLIVONDO_SETTER(setSuffixText, const QString &, m_suffixText)
PLIVONDO_SETTER(setIsTargeted, bool, m_isTargeted)
PLIVONDO_SETTER(setShowRestoreWarning, bool, m_showRestoreWarning)
PLIVONDO_SETTER(setShowRemovePrefixWarning, bool, m_showRemovePrefixWarning)
PLIVONDO_SETTER(setShowRemoveSuffixWarning, bool, m_showRemoveSuffixWarning)
PLIVONDO_SETTER(setQueueEnabled, bool, m_queueEnabled)
PLIVONDO_SETTER(setAutoModeEnabled, bool, m_autoModeEnabled)
PLIVONDO_SETTER(setShowAutoModeWarning, bool, m_showAutoModeWarning)
PLIVONDO_SETTER(setShowNoSelectionWarning, bool, m_showNoSelectionWarning)
PLIVONDO_SETTER(setIsListView, bool, m_isListView)
PLIVONDO_SETTER(setPreListViewWidth, std::optional<qreal>, m_preListViewWidth)
PLIVONDO_SETTER(setCollapsedFolders, const QSet<QString> &, m_collapsedFolders)
using RowFrames = QHash<QUuid, QRectF>;
// The alias is needed because the comma in QHash<QUuid, QRectF> would split the macro's arguments.
PLIVONDO_SETTER(setListRowFrames, const RowFrames &, m_listRowFrames)
PLIVONDO_SETTER(setListDragStart, QPointF, m_listDragStart)
PLIVONDO_SETTER(setListDragCurrent, QPointF, m_listDragCurrent)
PLIVONDO_SETTER(setIsListDragging, bool, m_isListDragging)
PLIVONDO_SETTER(setColThumb, qreal, m_colThumb)
PLIVONDO_SETTER(setColName, qreal, m_colName)
PLIVONDO_SETTER(setColFolder, qreal, m_colFolder)
PLIVONDO_SETTER(setColSize, qreal, m_colSize)
PLIVONDO_SETTER(setColRes, qreal, m_colRes)
PLIVONDO_SETTER(setColFps, qreal, m_colFps)
PLIVONDO_SETTER(setColDur, qreal, m_colDur)
PLIVONDO_SETTER(setColTc, qreal, m_colTc)
PLIVONDO_SETTER(setColColor, qreal, m_colColor)
PLIVONDO_SETTER(setColPrimaries, qreal, m_colPrimaries)
PLIVONDO_SETTER(setColCamera, qreal, m_colCamera)
PLIVONDO_SETTER(setColLens, qreal, m_colLens)
PLIVONDO_SETTER(setColExt, qreal, m_colExt)
PLIVONDO_SETTER(setCountdownSeconds, int, m_countdownSeconds)
PLIVONDO_SETTER(setCountdownTimer, QTimer *, m_countdownTimer)
PLIVONDO_SETTER(setPreviewHeight, qreal, m_previewHeight)
PLIVONDO_SETTER(setLoadStartedEmpty, bool, m_loadStartedEmpty)
PLIVONDO_SETTER(setDragOffset, qreal, m_dragOffset)

#undef PLIVONDO_SETTER

void ContentView::setOpenPanelRunner(OpenPanelRunner runner)
{
    // Replacing a runner does not redraw.
    m_openPanelRunner = std::move(runner);
}

void ContentView::setAlertRunner(WindowAlert::Runner runner)
{
    m_alertRunner = std::move(runner);
}

// --- what the window shows ---

void ContentView::refresh()
{
    const bool loading = m_store->isLoading();
    const bool hasClips = !m_store->clips().isEmpty();
    // Lit while a drag is over the panel or once clips are loaded.
    m_dropPanel->setLit(m_isTargeted || hasClips);
    // Named for assistive technology by what it invites: the hint while empty.
    const QString panelName = hasClips ? QStringLiteral("Drop files") : m_emptyDropHint->label()->text();
    if (m_dropPanel->accessibleName() != panelName)
        m_dropPanel->setAccessibleName(panelName);

    // Loading first, then whether there are clips; the toolbar stays in every case.
    const bool browsing = !loading && hasClips;
    m_loadingContainer->setVisible(loading);
    m_browser->setVisible(browsing);
    m_footerRow->setVisible(browsing);
    m_emptyHintContainer->setVisible(!loading && !hasClips);
    m_clipAreaFiller->setVisible(!browsing);
    if (browsing)
        m_browser->setCurrentWidget(m_autoModeEnabled ? m_autoModeGrid : m_isListView ? m_listModeView : m_gridModeView);
    m_loadingState->setProgress(m_store->processingProgress());
    refreshPanels();
    refreshGrid();
    refreshList();
    updatePanelHeight();

    if (m_showAutoModeWarning || m_showNoSelectionWarning || confirmationRaised())
        scheduleAlerts();
    // The flag is updated before the call, so a refresh started from inside handleLoadingChange
    // sees no change and does not rerun it.
    if (loading != m_wasLoading) {
        m_wasLoading = loading;
        handleLoadingChange(loading);
    }
}

// --- alerts ---

void ContentView::scheduleAlerts()
{
    // Shown from the event loop, not from inside whatever raised the flag.
    if (m_alertScheduled || m_alertShowing)
        return;
    // While an alert is up, a refresh does not start a second loop; the running loop picks up any
    // newly raised flag.
    m_alertScheduled = true;
    // With this as context, the call is dropped if the view is deleted first.
    QTimer::singleShot(0, this, [this] {
        m_alertScheduled = false;
        presentAlerts();
    });
}

void ContentView::presentAlerts()
{
    m_alertShowing = true;
    // Confirmations come first, then "No Clips Selected", then the Auto-Mode alert.
    while (m_showNoSelectionWarning || m_showAutoModeWarning || confirmationRaised()) {
        if (presentConfirmation())
            continue;
        const bool noSelection = m_showNoSelectionWarning;
        // The answer is ignored; either button only dismisses.
        m_alertRunner(findAppWindow(), noSelection ? WindowAlert::noClipsSelected() : WindowAlert::autoModeActive());
        // Dismissing an alert clears the flag that raised it.
        if (noSelection)
            m_showNoSelectionWarning = false;
        else
            m_showAutoModeWarning = false;
    }
    m_alertShowing = false;
    // The flags were cleared directly rather than through the setters, so this redraw is the only
    // one that shows them down.
    refresh();
}

QWidget *ContentView::findAppWindow() const
{
    // window() is the top-level ancestor, or this view itself when it has no parent.
    return window();
}
