#pragma once

#include "ClipFile.h"
#include "ScrollAnchor.h"
#include "WindowAlert.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ClipStore;
class StoreDialogs;
class DropPanel;
class EmptyDropHintView;
class LoadingStateView;
class QMimeData;
class QStackedWidget;
class QTimer;

// The panels of ContentView+Panels.cpp.
class ClipToolbar;
class FooterBar;
class OutputPanel;
class RenameBar;
class TagPanel;

// The one window's content: it owns the store, the scroll anchor and all window state, lays
// out the window's sections and is the only place that calls the store. Nothing of its state is
// saved; every window starts from the values below.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    // Runs the open panel; returns the chosen paths, empty when cancelled.
    using OpenPanelRunner = std::function<QStringList(QWidget *parent)>;

    static constexpr int minimumWidth = 1240;
    static constexpr int minimumHeight = 700;
    static constexpr int idealWidth = 1240;
    static constexpr int idealHeight = 1100;
    static constexpr qreal minimumPanelHeight = 150;
    static constexpr qreal maximumPanelHeight = 1500;

    explicit ContentView(QWidget *parent = nullptr);
    ~ContentView() override;

    // --- window state ---
    ClipStore *store() const { return m_store; }
    const QString &prefixText() const { return m_prefixText; }
    const QString &suffixText() const { return m_suffixText; }
    bool isTargeted() const { return m_isTargeted; }
    bool showRestoreWarning() const { return m_showRestoreWarning; }
    bool showRemovePrefixWarning() const { return m_showRemovePrefixWarning; }
    bool showRemoveSuffixWarning() const { return m_showRemoveSuffixWarning; }
    bool queueEnabled() const { return m_queueEnabled; }
    bool autoModeEnabled() const { return m_autoModeEnabled; }
    bool showAutoModeWarning() const { return m_showAutoModeWarning; }
    bool showNoSelectionWarning() const { return m_showNoSelectionWarning; }
    bool isListView() const { return m_isListView; }
    std::optional<qreal> preListViewWidth() const { return m_preListViewWidth; }
    ScrollAnchor *scrollAnchor() { return &m_scrollAnchor; }
    const QSet<QString> &collapsedFolders() const { return m_collapsedFolders; }
    const QHash<QUuid, QRectF> &listRowFrames() const { return m_listRowFrames; }
    QPointF listDragStart() const { return m_listDragStart; }
    QPointF listDragCurrent() const { return m_listDragCurrent; }
    bool isListDragging() const { return m_isListDragging; }
    qreal colThumb() const { return m_colThumb; }
    qreal colName() const { return m_colName; }
    qreal colFolder() const { return m_colFolder; }
    qreal colSize() const { return m_colSize; }
    qreal colRes() const { return m_colRes; }
    qreal colFps() const { return m_colFps; }
    qreal colDur() const { return m_colDur; }
    qreal colTc() const { return m_colTc; }
    qreal colColor() const { return m_colColor; }
    qreal colPrimaries() const { return m_colPrimaries; }
    qreal colCamera() const { return m_colCamera; }
    qreal colLens() const { return m_colLens; }
    qreal colExt() const { return m_colExt; }
    int countdownSeconds() const { return m_countdownSeconds; }
    QTimer *countdownTimer() const { return m_countdownTimer; }
    qreal previewHeight() const { return m_previewHeight; }
    bool loadStartedEmpty() const { return m_loadStartedEmpty; }
    qreal dragOffset() const { return m_dragOffset; }

    void setPrefixText(const QString &text);
    void setSuffixText(const QString &text);
    void setIsTargeted(bool targeted);
    void setShowRestoreWarning(bool show);
    void setShowRemovePrefixWarning(bool show);
    void setShowRemoveSuffixWarning(bool show);
    void setQueueEnabled(bool enabled);
    void setAutoModeEnabled(bool enabled);
    // Raising either warning presents its alert; dismissing the alert clears the flag.
    void setShowAutoModeWarning(bool show);
    void setShowNoSelectionWarning(bool show);
    void setIsListView(bool listView);
    void setPreListViewWidth(std::optional<qreal> width);
    void setCollapsedFolders(const QSet<QString> &folders);
    void setListRowFrames(const QHash<QUuid, QRectF> &frames);
    void setListDragStart(QPointF point);
    void setListDragCurrent(QPointF point);
    void setIsListDragging(bool dragging);
    void setColThumb(qreal width);
    void setColName(qreal width);
    void setColFolder(qreal width);
    void setColSize(qreal width);
    void setColRes(qreal width);
    void setColFps(qreal width);
    void setColDur(qreal width);
    void setColTc(qreal width);
    void setColColor(qreal width);
    void setColPrimaries(qreal width);
    void setColCamera(qreal width);
    void setColLens(qreal width);
    void setColExt(qreal width);
    void setCountdownSeconds(int seconds);
    void setCountdownTimer(QTimer *timer);
    void setPreviewHeight(qreal height);
    void setLoadStartedEmpty(bool startedEmpty);
    void setDragOffset(qreal offset);

    // --- import controls ---
    // A tap on the clip panel opens the open panel while nothing is loaded.
    void openPanelIfEmpty();
    // Imports what the open panel chose, never as an Auto-Mode import.
    void showOpenPanel();
    // Always accepts; the local files it carries reach finishDrop from the event loop.
    bool handleDrop(const QMimeData *mime);
    // In Auto-Mode only folders are taken: one file or missing path refuses the whole drop.
    void finishDrop(const QStringList &urls);

    // --- countdown ---
    // (Re)starts the five-second countdown that ends in a rename of every pending clip.
    void startCountdown();
    // Stops it and shows no count.
    void stopCountdown();
    void tickCountdown();

    // --- layout ---
    // The distinct display folders of the clips, in order of first appearance.
    QStringList autoModeFolders() const;
    // How many clips each of those folders shows, in the same order.
    QList<int> autoModeClipCounts(const QStringList &folders) const;
    // The window to measure and resize: always this view's own, never an alert, a dialog or
    // the preview panel that happens to be active.
    QWidget *findAppWindow() const;
    // The clip panel's nominal frame: previewHeight plus a live splitter drag, within 150..1500.
    static qreal dropPanelFrameHeight(qreal previewHeight, qreal dragOffset);
    // What the clip panel is laid out at: its frame, but never so tall that the sections below
    // leave the window, and never below 150.
    static int dropPanelLayoutHeight(qreal frameHeight, int windowHeight, int otherSectionsMinimum);
    int otherSectionsMinimumHeight() const;

    // --- sections and slots (later panels fill the slots) ---
    QWidget *mainColumn() const { return m_mainColumn; }
    QWidget *headerBar() const { return m_headerBar; }
    QWidget *dropPanelSection() const { return m_dropPanelSection; }
    DropPanel *dropPanel() const { return m_dropPanel; }
    QWidget *clipToolbar() const { return m_clipToolbar; }
    LoadingStateView *loadingState() const { return m_loadingState; }
    EmptyDropHintView *emptyDropHint() const { return m_emptyDropHint; }
    QStackedWidget *browser() const { return m_browser; }
    QWidget *gridModeView() const { return m_gridModeView; }
    QWidget *listModeView() const { return m_listModeView; }
    QWidget *autoModeGrid() const { return m_autoModeGrid; }
    QWidget *footerBar() const { return m_footerBar; }
    QWidget *listViewToggle() const { return m_listViewToggle; }
    QWidget *splitterHandle() const { return m_splitterHandle; }
    QWidget *tagPanel() const { return m_tagPanel; }
    QWidget *outputPanel() const { return m_outputPanel; }
    QWidget *renameBar() const { return m_renameBar; }

    // --- seams for tests ---
    void setOpenPanelRunner(OpenPanelRunner runner);
    void setAlertRunner(WindowAlert::Runner runner);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The window is the last chance to leave a record of renames that already happened.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void buildClipArea();
    // Brings every section up to date with the state; runs after each change.
    void refresh();
    void updatePanelHeight();
    void scheduleAlerts();
    void presentAlerts();
    // The change action on the store's loading flag (not run for its initial value).
    void handleLoadingChange(bool isLoading);

    // --- tag panel, output panel, rename bar, footer and clip toolbar (ContentView+Panels.cpp) ---
public:
    // Tag panel. An apply with nothing selected raises "No Clips Selected" and changes nothing;
    // else the selection gets the typed text as is, and with Queue on the countdown (re)starts.
    void applyPrefix();
    void applySuffix();
    void applyBoth();
    // Only the fields: tags already applied stay.
    void clearPrefixText();
    void clearSuffixText();
    void clearBothTexts();
    // Queue switched off stops any countdown, also one an Auto-Mode load started.
    void handleQueueChange(bool enabled);

    // Output panel and rename bar. The clips with a pending prefix or suffix entry (an empty
    // one counts), most recently imported first.
    QList<ClipFile> pendingClips() const;
    void restoreAll();
    void restoreRow(const QUuid &clipID);
    // Stops the running rename (never an import started after it) and drops the Auto-Mode tags
    // a later load would apply.
    void cancelRename();

    // Clip toolbar.
    void deselectAll();
    // Restores the name of every selected clip that is listed; other ids are skipped.
    void restoreSelected();

    TagPanel *tagPanelView() const;
    OutputPanel *outputPanelView() const;
    RenameBar *renameBarView() const;
    FooterBar *footerBarView() const;
    ClipToolbar *clipToolbarView() const;

private:
    void buildPanels();
    void refreshPanels();
    void refreshCountdown();
    void refreshOutput();
    void applyTags(const std::function<void()> &assign);
    void runToolbarAction(int action);
    // Presents the first raised confirmation and runs its action when confirmed; false when
    // none is raised.
    bool presentConfirmation();
    bool confirmationRaised() const;
    // The countdown's rename, from the event loop and never under an open modal dialog.
    void startOwedRename();
    // The one timer behind the countdown; countdownTimer() points at it only while it runs.
    QTimer *m_countdownClock = nullptr;
    // The countdown has ended and its rename has not started yet.
    bool m_renameOwed = false;
    // Queue as last drawn, so that only its changes reach handleQueueChange.
    bool m_queueSeen = false;
    // What the output rows were made from: while the store still shares these, they stand.
    QList<ClipFile> m_outputClips;
    QHash<QUuid, QString> m_outputPrefixes;
    QHash<QUuid, QString> m_outputSuffixes;
    qsizetype m_pendingCount = 0;

    // --- grid mode (ContentView+Grid.cpp) ---
    void buildGrid();
    // Hands the grid the store's values; costs next to nothing when they did not change.
    void refreshGrid();
    // The grid in its slot (the types are named here, where they are first needed).
    class ClipGridView *m_clipGrid = nullptr;

public:
    class ClipGridView *clipGrid() const { return m_clipGrid; }
    // What the grid's gestures ask of the store.
    void handleGridTap(const QUuid &id);
    // Adds the ids to the selection in one assignment.
    void addShiftSelection(const QSet<QUuid> &ids);
    void storeHoverImage(const QUuid &id, const class QImage &image);
    void handleGridMove(const QSet<QUuid> &ids, const QString &folder);

private:

    // --- list mode, list switch, splitter, Auto-Mode grid (ContentView+List.cpp) ---
    void buildList();
    void refreshList();

public:
    static constexpr int listWindowMinimumWidth = 1240;
    // The thirteen column widths as one value, and all of them set at once; setting them
    // redraws only the header and the rows.
    struct ListColumnWidths listColumnWidths() const;
    void setListColumnWidths(const struct ListColumnWidths &widths);
    // The clip panel's height when list mode comes on with this many clips.
    static qreal listPanelHeight(qsizetype clipCount);
    // The clip panel's height after a load that filled an empty list, for the height of the
    // window's content (none without a window): 61 % of it within 400..1500.
    static qreal loadEndPanelHeight(std::optional<qreal> contentHeight);
    // The window width that shows every column of the list.
    static qreal listWindowWidth(const struct ListColumnWidths &widths);
    // The rows whose frames meet the band, by the grid marquee's rule.
    static QHash<QUuid, QRectF> filterIntersectingRowFrames(const QHash<QUuid, QRectF> &frames, const QRectF &band);

    void handleListViewChange(bool on);
    void autoFitColumns();
    void resizeWindowForList();
    void handleListRowTap(const QUuid &id);
    // One step of the rubber band: adds the rows in view that the band touches to the selection.
    void handleListDrag(const QPointF &start, const QPointF &current);
    QRectF listSelectionRect() const;
    void restoreListScroll();
    void scrollListToAnchor(const QUuid &clipID, int delayMs);
    void applyAutoModeBatches();

    class ListModeView *listMode() const { return m_listMode; }
    class AutoModeGridView *autoModeGridView() const { return m_autoModeGridView; }
    class ListViewToggle *listViewSwitch() const { return m_listViewSwitch; }
    class SplitterHandle *splitter() const { return m_splitter; }
    // The running animation of the panel height after a load, or null.
    class QVariantAnimation *panelHeightAnimation() const { return m_panelHeightAnimation; }

private:
    QWidget *makeListModeView(QWidget *parent);
    QWidget *makeAutoModeGrid(QWidget *parent);
    QWidget *makeListViewToggle(QWidget *parent);
    QWidget *makeSplitterHandle(QWidget *parent);
    // The window to measure and resize, when it is on screen.
    QWidget *shownAppWindow() const;
    // Sets the window's width, keeping its top-left corner and its height; left alone while
    // maximized or full screen.
    void setAppWindowWidth(QWidget *window, qreal width);
    void animatePreviewHeight(qreal height);
    void stopPreviewHeightAnimation();
    void handleSplitterMove(qreal translation);
    void handleSplitterEnd(qreal translation);
    // The end of a drag, or a height asked through assistive technology: kept within 150..1500.
    void applySplitterHeight(qreal height);
    void setColumnWidth(int column, qreal width);

    class ListModeView *m_listMode = nullptr;
    class AutoModeGridView *m_autoModeGridView = nullptr;
    class ListViewToggle *m_listViewSwitch = nullptr;
    class SplitterHandle *m_splitter = nullptr;
    class QVariantAnimation *m_panelHeightAnimation = nullptr;
    // The height the animation wrote last: anyone else's write since then stops it.
    qreal m_animatedPreviewHeight = 0;
    // The switch's state as last acted on, so that only its changes run handleListViewChange.
    bool m_listViewSeen = false;
    // Counts the list's showings, so that a delayed scroll of an earlier one does nothing.
    int m_listShowings = 0;

    // Fields in the order the window's state is described; see the getters above.
    ClipStore *m_store = nullptr;
    QString m_prefixText;
    QString m_suffixText;
    bool m_isTargeted = false;
    bool m_showRestoreWarning = false;
    bool m_showRemovePrefixWarning = false;
    bool m_showRemoveSuffixWarning = false;
    bool m_queueEnabled = false;
    bool m_autoModeEnabled = false;
    bool m_showAutoModeWarning = false;
    bool m_showNoSelectionWarning = false;
    bool m_isListView = false;
    std::optional<qreal> m_preListViewWidth;
    ScrollAnchor m_scrollAnchor;
    QSet<QString> m_collapsedFolders;
    QHash<QUuid, QRectF> m_listRowFrames;
    QPointF m_listDragStart;
    QPointF m_listDragCurrent;
    bool m_isListDragging = false;
    qreal m_colThumb = 96;
    qreal m_colName = 200;
    qreal m_colFolder = 150;
    qreal m_colSize = 80;
    qreal m_colRes = 100;
    qreal m_colFps = 60;
    qreal m_colDur = 80;
    qreal m_colTc = 110;
    qreal m_colColor = 120;
    qreal m_colPrimaries = 120;
    qreal m_colCamera = 120;
    qreal m_colLens = 150;
    qreal m_colExt = 50;
    int m_countdownSeconds = 0;
    QTimer *m_countdownTimer = nullptr;
    qreal m_previewHeight = 400;
    bool m_loadStartedEmpty = false;
    qreal m_dragOffset = 0;

    // The loading flag as last seen, so that only its changes reach handleLoadingChange.
    bool m_wasLoading = false;
    bool m_alertScheduled = false;
    bool m_alertShowing = false;
    OpenPanelRunner m_openPanelRunner;
    WindowAlert::Runner m_alertRunner;
    std::unique_ptr<StoreDialogs> m_storeDialogs;

    QWidget *m_mainColumn = nullptr;
    QWidget *m_headerBar = nullptr;
    QWidget *m_dropPanelSection = nullptr;
    DropPanel *m_dropPanel = nullptr;
    QWidget *m_clipToolbar = nullptr;
    QWidget *m_loadingContainer = nullptr;
    LoadingStateView *m_loadingState = nullptr;
    QWidget *m_emptyHintContainer = nullptr;
    EmptyDropHintView *m_emptyDropHint = nullptr;
    QStackedWidget *m_browser = nullptr;
    QWidget *m_gridModeView = nullptr;
    QWidget *m_listModeView = nullptr;
    QWidget *m_autoModeGrid = nullptr;
    QWidget *m_footerRow = nullptr;
    QWidget *m_footerBar = nullptr;
    QWidget *m_clipAreaFiller = nullptr;
    QWidget *m_listViewToggle = nullptr;
    QWidget *m_splitterHandle = nullptr;
    QWidget *m_tagPanel = nullptr;
    QWidget *m_outputPanel = nullptr;
    QWidget *m_renameBar = nullptr;
    QList<QWidget *> m_otherSections;
};
