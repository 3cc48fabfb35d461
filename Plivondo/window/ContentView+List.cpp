#include "ContentView.h"

#include "AutoModeGridView.h"
#include "ClipGridView.h"
#include "ClipListHeaderView.h"
#include "ClipStore.h"
#include "ListColumnFitting.h"
#include "ListColumnWidths.h"
#include "ListModeView.h"
#include "ListRowsView.h"
#include "ListViewToggle.h"
#include "SplitterHandle.h"

#include <QEasingCurve>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr int listResizeDelayMs = 100;
constexpr int secondListScrollDelayMs = 400;
constexpr int panelHeightAnimationMs = 250;
constexpr qreal contentHeightWithoutWindow = 1100;
constexpr qreal listRowPanelPitch = 66;
constexpr int listRowsThatSizeThePanel = 20;

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// --- the slots ---

QWidget *ContentView::makeListModeView(QWidget *parent)
{
    m_listMode = new ListModeView(parent);
    m_listMode->setObjectName(QStringLiteral("listModeView"));
    return m_listMode;
}

QWidget *ContentView::makeAutoModeGrid(QWidget *parent)
{
    m_autoModeGridView = new AutoModeGridView(parent);
    m_autoModeGridView->setObjectName(QStringLiteral("autoModeGrid"));
    return m_autoModeGridView;
}

QWidget *ContentView::makeListViewToggle(QWidget *parent)
{
    m_listViewSwitch = new ListViewToggle(parent);
    m_listViewSwitch->setObjectName(QStringLiteral("listViewToggle"));
    return m_listViewSwitch;
}

QWidget *ContentView::makeSplitterHandle(QWidget *parent)
{
    m_splitter = new SplitterHandle(parent);
    m_splitter->setObjectName(QStringLiteral("splitterHandle"));
    return m_splitter;
}

void ContentView::buildList()
{
    ListRowsView *rows = m_listMode->rows();
    rows->setThumbnails(&m_store->thumbnails());
    m_listMode->setWidths(listColumnWidths());
    connect(m_listMode->header(), &ClipListHeaderView::widthChanged, this, &ContentView::setColumnWidth);
    connect(rows, &ListRowsView::rowTapped, this, &ContentView::handleListRowTap);
    connect(rows, &ListRowsView::bandMoved, this, &ContentView::handleListDrag);
    connect(rows, &ListRowsView::bandEnded, this, [this] { m_isListDragging = false; });
    connect(rows, &ListRowsView::shown, this, &ContentView::restoreListScroll);
    connect(rows, &ListRowsView::topClipChanged, this, [this](const std::optional<QUuid> &top) {
        // Row ids are clip ids: once the list has restored its position, the clip at the top is
        // the clip to come back to, in either mode.
        m_scrollAnchor.listTopID = top;
        if (m_scrollAnchor.listReady && top)
            m_scrollAnchor.clipID = top;
    });

    connect(m_listViewSwitch, &ListViewToggle::toggled, this, &ContentView::setIsListView);
    m_listViewSeen = m_isListView;

    connect(m_splitter, &SplitterHandle::dragStarted, this, &ContentView::stopPreviewHeightAnimation);
    connect(m_splitter, &SplitterHandle::dragMoved, this, &ContentView::handleSplitterMove);
    connect(m_splitter, &SplitterHandle::dragEnded, this, &ContentView::handleSplitterEnd);
    m_splitter->setRange(minimumPanelHeight, maximumPanelHeight);
    connect(m_splitter, &SplitterHandle::valueRequested, this, &ContentView::applySplitterHeight);

    m_panelHeightAnimation = new QVariantAnimation(this);
    m_panelHeightAnimation->setDuration(panelHeightAnimationMs);
    m_panelHeightAnimation->setEasingCurve(easeOut());
    connect(m_panelHeightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // A height set while the animation runs (the switch, the splitter, anyone) stands.
        if (m_previewHeight != m_animatedPreviewHeight) {
            m_panelHeightAnimation->stop();
            return;
        }
        // Each frame moves only the panel; nothing else depends on the height.
        m_previewHeight = m_animatedPreviewHeight = value.toReal();
        updatePanelHeight();
    });
}

void ContentView::refreshList()
{
    if (m_isListView != m_listViewSeen) {
        m_listViewSeen = m_isListView;
        handleListViewChange(m_isListView);
    }
    m_listViewSwitch->setOn(m_isListView);
    // A width set through its own setter reaches the header and the rows here.
    m_listMode->setWidths(listColumnWidths());
    ListRowsView *rows = m_listMode->rows();
    rows->setClips(m_store->clips());
    rows->setSelectedIDs(m_store->selectedIDs());
    // The folders are worked out only while their grid is what the clip area shows.
    if (m_browser->isVisibleTo(this) && m_browser->currentWidget() == m_autoModeGrid) {
        const QStringList folders = autoModeFolders();
        m_autoModeGridView->setFolders(folders, autoModeClipCounts(folders));
    }
}

// --- column widths ---

ListColumnWidths ContentView::listColumnWidths() const
{
    ListColumnWidths widths;
    widths.widths = {m_colThumb, m_colName,  m_colFolder,    m_colSize,   m_colRes,  m_colFps, m_colDur,
                     m_colTc,    m_colColor, m_colPrimaries, m_colCamera, m_colLens, m_colExt};
    return widths;
}

void ContentView::setListColumnWidths(const ListColumnWidths &widths)
{
    qreal *const fields[] = {&m_colThumb, &m_colName,  &m_colFolder,    &m_colSize,   &m_colRes,  &m_colFps, &m_colDur,
                             &m_colTc,    &m_colColor, &m_colPrimaries, &m_colCamera, &m_colLens, &m_colExt};
    for (int column = 0; column < ListColumnWidths::count; ++column)
        *fields[column] = widths[column];
    m_listMode->setWidths(widths);
}

void ContentView::setColumnWidth(int column, qreal width)
{
    ListColumnWidths widths = listColumnWidths();
    widths[column] = width;
    setListColumnWidths(widths);
}

void ContentView::autoFitColumns()
{
    setListColumnWidths(ListColumnFitting::fitted(m_store->clips(), listColumnWidths()));
}

// --- the list switch and the window ---

qreal ContentView::listPanelHeight(qsizetype clipCount)
{
    return std::max<qreal>(400, qreal(std::min<qsizetype>(clipCount, listRowsThatSizeThePanel)) * listRowPanelPitch + 40);
}

qreal ContentView::listWindowWidth(const ListColumnWidths &widths)
{
    return widths.total() + 10 + 60;
}

QWidget *ContentView::shownAppWindow() const
{
    QWidget *window = findAppWindow();
    return window && window->isVisible() ? window : nullptr;
}

void ContentView::setAppWindowWidth(QWidget *window, qreal width)
{
    // A maximized or full-screen window belongs to the desktop's layout.
    if (window->isMaximized() || window->isFullScreen())
        return;
    // resize keeps the client area's top-left corner where it is.
    window->resize(int(std::lround(width)), window->height());
}

void ContentView::handleListViewChange(bool on)
{
    if (!on) {
        if (QWidget *window = shownAppWindow())
            setAppWindowWidth(window, std::max<qreal>(listWindowMinimumWidth, m_preListViewWidth.value_or(0)));
        return;
    }
    QWidget *window = shownAppWindow();
    m_preListViewWidth = window ? std::optional<qreal>(window->width()) : std::nullopt;
    autoFitColumns();
    stopPreviewHeightAnimation();
    m_previewHeight = listPanelHeight(m_store->clips().size());
    updatePanelHeight();
    QTimer::singleShot(listResizeDelayMs, this, [this] {
        // Switched off again in the meantime: the window keeps the width switching off gave it.
        if (m_isListView)
            resizeWindowForList();
    });
}

void ContentView::resizeWindowForList()
{
    const ListColumnWidths widths = listColumnWidths();
    if (QWidget *window = shownAppWindow())
        setAppWindowWidth(window, std::max<qreal>(listWindowMinimumWidth, listWindowWidth(widths)));
}

// --- taps and the rubber band ---

void ContentView::handleListRowTap(const QUuid &id)
{
    m_store->toggleSelection(id);
}

QRectF ContentView::listSelectionRect() const
{
    return ClipGridView::selectionRect(m_listDragStart, m_listDragCurrent);
}

QHash<QUuid, QRectF> ContentView::filterIntersectingRowFrames(const QHash<QUuid, QRectF> &frames, const QRectF &band)
{
    QHash<QUuid, QRectF> hits;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        if (ClipGridView::selectionMeets(band, it.value()))
            hits.insert(it.key(), it.value());
    }
    return hits;
}

void ContentView::handleListDrag(const QPointF &start, const QPointF &current)
{
    m_isListDragging = true;
    m_listDragStart = start;
    m_listDragCurrent = current;
    // The rows as they are laid out now and in view: a row that left the list mid-drag, or lies
    // out of sight, cannot be hit.
    m_listRowFrames = m_listMode->rows()->rowFramesInView();
    const QHash<QUuid, QRectF> hits = filterIntersectingRowFrames(m_listRowFrames, listSelectionRect());
    QSet<QUuid> selection = m_store->selectedIDs();
    const qsizetype before = selection.size();
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        selection.insert(it.key());
    // The band only ever adds, and tells the store only when it did.
    if (selection.size() != before)
        m_store->setSelectedIDs(selection);
}

// --- scroll restoration ---

void ContentView::restoreListScroll()
{
    ++m_listShowings;
    m_scrollAnchor.listReady = false;
    m_scrollAnchor.listTopID.reset();
    const std::optional<QUuid> target = m_scrollAnchor.clipID;
    if (!target) {
        m_scrollAnchor.listReady = true;
        return;
    }
    // Both scrolls belong to this showing: hidden and shown again meanwhile, a newer one rules.
    const int showing = m_listShowings;
    QTimer::singleShot(0, this, [this, id = *target, showing] {
        if (showing == m_listShowings)
            scrollListToAnchor(id, 0);
    });
    QTimer::singleShot(secondListScrollDelayMs, this, [this, id = *target, showing] {
        if (showing == m_listShowings)
            scrollListToAnchor(id, secondListScrollDelayMs);
    });
}

void ContentView::scrollListToAnchor(const QUuid &clipID, int delayMs)
{
    m_listMode->rows()->scrollToClip(clipID);
    if (delayMs > 0)
        m_scrollAnchor.listReady = true;
}

// --- the splitter and the panel height ---

void ContentView::animatePreviewHeight(qreal height)
{
    m_panelHeightAnimation->stop();
    m_animatedPreviewHeight = m_previewHeight;
    m_panelHeightAnimation->setStartValue(m_previewHeight);
    m_panelHeightAnimation->setEndValue(height);
    m_panelHeightAnimation->start();
}

void ContentView::stopPreviewHeightAnimation()
{
    m_panelHeightAnimation->stop();
}

void ContentView::handleSplitterMove(qreal translation)
{
    m_dragOffset = translation;
    updatePanelHeight();
}

void ContentView::handleSplitterEnd(qreal translation)
{
    m_dragOffset = 0;
    applySplitterHeight(m_previewHeight + translation);
}

void ContentView::applySplitterHeight(qreal height)
{
    stopPreviewHeightAnimation();
    setPreviewHeight(std::clamp(height, minimumPanelHeight, maximumPanelHeight));
    updatePanelHeight();
}

// --- the end of a load ---

qreal ContentView::loadEndPanelHeight(std::optional<qreal> contentHeight)
{
    const qreal height = contentHeight.value_or(contentHeightWithoutWindow) * 0.61;
    return std::max<qreal>(400, std::min<qreal>(1500, height));
}

void ContentView::handleLoadingChange(bool isLoading)
{
    if (isLoading) {
        m_loadStartedEmpty = m_store->clips().isEmpty();
        return;
    }
    if (m_loadStartedEmpty && !m_store->clips().isEmpty()) {
        QWidget *window = shownAppWindow();
        animatePreviewHeight(loadEndPanelHeight(window ? std::optional<qreal>(window->height()) : std::nullopt));
    }
    autoFitColumns();
    if (m_isListView)
        resizeWindowForList();
    if (!m_store->autoModeBatches().isEmpty())
        applyAutoModeBatches();
}

void ContentView::applyAutoModeBatches()
{
    const QList<AutoModeBatch> batches = m_store->autoModeBatches();
    if (batches.isEmpty())
        return;
    QHash<QString, QList<qsizetype>> batchesOfFolder;
    for (qsizetype i = 0; i < batches.size(); ++i)
        batchesOfFolder[batches[i].folder].append(i);
    QHash<QUuid, QString> prefixes = m_store->prefixes();
    QHash<QUuid, QString> suffixes = m_store->suffixes();
    // Every clip shown under a batch's folder, earlier imports included, takes its tags; later
    // batches of the same folder win, an empty tag leaves the clip's own.
    for (const ClipFile &clip : m_store->clips()) {
        const auto found = batchesOfFolder.constFind(clip.displayFolder);
        if (found == batchesOfFolder.cend())
            continue;
        for (qsizetype i : *found) {
            if (!batches[i].prefix.isEmpty())
                prefixes.insert(clip.id, batches[i].prefix);
            if (!batches[i].suffix.isEmpty())
                suffixes.insert(clip.id, batches[i].suffix);
        }
    }
    {
        // One change for both tags: the window refreshes once, with every clip's prefix and
        // suffix together (its output rows of thousands of clips built once, not twice).
        const QSignalBlocker quiet(m_store);
        m_store->setPrefixes(prefixes);
    }
    m_store->setSuffixes(suffixes);
    setPrefixText(batches.last().prefix);
    setSuffixText(batches.last().suffix);
    m_store->setAutoModeBatches({});
    startCountdown();
}
