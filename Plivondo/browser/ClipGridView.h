#pragma once

#include "ClipFile.h"
#include "FolderHeaderView.h"
#include "FrameStore.h"
#include "GridLayout.h"
#include "GridRow.h"
#include "LateThumbnails.h"
#include "ScrollAnchor.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class ClipScrubber;
class QDrag;
class QHelpEvent;
class QMimeData;
class ThumbnailBank;

// Grid mode of the clip browser: the clips as cards in rows of six under one header per source
// folder. One persistent widget that paints only the rows in view; the rows and their places are
// kept until the clips, the collapsed folders or the width change. It holds no model state: the
// window hands it the store's values and hears through the callbacks what the user did.
class ClipGridView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int cardsPerRow = GridLayout::cardsPerRow;
    static constexpr int spacing = 4;
    // Less than this, in a straight line from the press, is a click, not a marquee.
    static constexpr qreal marqueeMinimumDistance = 4;
    static constexpr int restoreDelayMs = 400;

    // --- the row model ---
    // One group per source folder in first-seen order, six cards to a row; a collapsed
    // folder is one card-less row.
    static QList<GridRow> rows(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders);
    // The row that shows the clip, or the header row of its collapsed folder; none for none or
    // an unknown clip.
    static std::optional<QUuid> findRowID(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders,
                                          const std::optional<QUuid> &target);
    // The marquee between the drag's start and its current point, never of negative size.
    static QRectF selectionRect(const QPointF &dragStart, const QPointF &dragCurrent);
    // Whether a marquee or rubber band takes the item in frame: their insides overlap, so edges
    // that only touch do not meet, and a band of no width or no height meets what it crosses.
    static bool selectionMeets(const QRectF &selection, const QRectF &frame);

    // What follows the pointer while a card is dragged: the selection's size when the card is
    // one of several selected clips, else the card's name.
    struct DragLabel
    {
        QString text;
        bool isStack = false;
    };
    static DragLabel dragPreviewLabel(const ClipFile &clip, bool clipSelected, int selectedClipCount);
    static QPixmap dragPreview(const DragLabel &label, qreal devicePixelRatio);

    explicit ClipGridView(QWidget *parent = nullptr);
    ~ClipGridView() override;

    // --- what the window gives ---
    void setClips(const QList<ClipFile> &clips);
    void setSelectedIDs(const QSet<QUuid> &ids);
    // Read when cards are painted; the bank must outlive the grid. A card whose picture is not
    // decoded within a paint's budget shows the placeholder until the bank has it.
    void setThumbnails(const ThumbnailBank *thumbnails);
    void setHoverImages(const QHash<QUuid, QImage> &images);
    void setCollapsedFolders(const QSet<QString> &folders);
    void setAnchor(ScrollAnchor *anchor);

    // --- what the grid reports ---
    std::function<void(const QUuid &)> onTap;
    // Ids to add to the selection: a Shift-click range or a marquee, never empty.
    std::function<void(const QSet<QUuid> &)> onShiftSelect;
    std::function<void(const QUuid &, const QImage &)> onHoverImage;
    std::function<void(const QSet<QUuid> &, const QString &)> onMoveClips;
    // A header's button asks for this set of collapsed folders.
    std::function<void(const QSet<QString> &)> onCollapsedFoldersChange;
    // Local files dropped between the headers: an import, as on the clip panel.
    std::function<void(const QMimeData *)> onImportDrop;
    // Called when the grid is about to be shown, before it restores its position: the moment
    // for the window to hand it current values.
    std::function<void()> onAboutToShow;
    // "Reveal in Finder" of a card's menu; the desktop's file manager unless replaced.
    std::function<void(const QString &path)> onReveal;
    // Runs a card's drag offering the actions; the platform's drag unless a test stands in.
    std::function<Qt::DropAction(QDrag *, Qt::DropActions)> dragRunner;

    // --- its own state ---
    // The list as handed over: the grid reads it without copying it, so that the next list
    // from the window is recognised as the same one.
    const QList<ClipFile> &clips() const { return m_clips; }
    std::optional<QString> dropTargetFolder() const { return m_dropTargetFolder; }
    std::optional<QUuid> lastSelectedID() const { return m_lastSelectedID; }
    bool isDragging() const { return m_isDragging; }
    QRectF marqueeRect() const { return selectionRect(m_dragStart, m_dragCurrent); }
    std::optional<QUuid> hoveredClipID() const { return m_hovered; }
    const FrameStore &frameStore() const { return m_frameStore; }
    // True while a card shows the placeholder for a picture the bank is still decoding.
    bool awaitsThumbnails() const { return !m_thumbnails.isEmpty(); }

    // --- geometry, in the coordinates of the whole content (as laid out now) ---
    std::optional<QRect> cardRect(const QUuid &clipID);
    std::optional<QRect> headerRect(const QString &folder);
    std::optional<QRect> collapseButtonRect(const QString &folder);
    int contentHeight();
    // Content to viewport coordinates and back.
    QRect toViewport(const QRect &content) const;
    QPoint toContent(const QPoint &viewportPoint) const;
    // --- the folder headers, as assistive technology reads them ---
    struct HeaderState
    {
        QString label;
        QString counts;  // the texts after the label: clip count, selected count, "Move here"
        bool isCollapsed = false;
    };
    QStringList headerFolders();
    std::optional<HeaderState> headerState(const QString &folder);
    // What a header's button does: collapse the folder, or expand it again.
    void toggleCollapsed(const QString &folder);
    // --- the cards, as assistive technology reads and works them (ClipGridView+Accessible.cpp) ---
    const QSet<QUuid> &selectedIDs() const { return m_selectedIDs; }
    // The groups and cards as laid out now.
    const GridLayout &gridLayout() { return layout(); }
    // What a click on the card does, what a double click on its picture does, and its menu's
    // "Reveal in Finder"; nothing for a clip the grid does not show.
    void clickCard(const QUuid &clipID);
    void previewCard(const QUuid &clipID);
    void revealCard(const QUuid &clipID);

    // The id of the row at the top edge of the view; none without rows.
    std::optional<QUuid> topRowID();
    void scrollToRow(const QUuid &rowID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Hit
    {
        enum Kind { none, card, header } kind = none;
        int row = -1;
        int clip = -1;      // clip index, for a card: valid only until the clips change
        QUuid clipID;       // what a press remembers instead
        QString folder;     // a header's
        bool onPicture = false;
        bool onButton = false;
    };
    struct Press
    {
        bool active = false;
        Hit hit;
        QPoint at;          // viewport
        QPoint contentAt;
        bool shift = false;
    };
    enum class DragKind { none, ownCard, files };

    // The layout, brought up to date with the clips, the collapsed folders and the width.
    GridLayout &layout();
    void invalidateRows();
    void invalidatePlaces();
    void updateScrollRange();
    Hit hitAt(const QPoint &viewportPoint);
    std::optional<QUuid> findRowIDOf(const std::optional<QUuid> &clipID);
    // The folder's path over its header.
    bool toolTipEvent(QHelpEvent *event);
    int selectedCountOf(int group);
    int groupOf(const QString &folder);
    FolderHeaderView::Values headerValues(int group);
    QImage pictureFor(const ClipFile &clip, const QSize &pixelSize, const QDeadlineTimer &deadline);
    void thumbnailsReady(const QList<QUuid> &ids);

    // --- showing: a reset and the scroll restoration (ClipGridView.cpp) ---
    void resetForShow();
    void restoreScrollPosition();
    void scrollPositionChanged();

    // --- gestures (ClipGridView+Mouse.cpp) ---
    void plainClick(int clip);
    void shiftClick(int clip);
    void finishMarquee();
    void updateHover(const QPoint &viewportPoint);
    void endHover();
    void takeScrubFrame(const QUuid &clip, const QString &path, const QImage &frame);
    void showPreview(int clip);

    // --- drag out and drops (ClipGridView+Drag.cpp) ---
    void startCardDrag(const QUuid &clipID);
    DragKind dragKindOf(const QMimeData *mime) const;
    void setDropTarget(const std::optional<QString> &folder);
    void dropOnHeader(const QMimeData *mime, const QString &folder);
    int clipIndexOfPath(const QString &standardizedPath);

    // Given.
    QList<ClipFile> m_clips;
    QSet<QUuid> m_selectedIDs;
    LateThumbnails m_thumbnails;
    QHash<QUuid, QImage> m_hoverImages;
    QSet<QString> m_collapsedFolders;
    ScrollAnchor *m_anchor = nullptr;

    // Derived and cached.
    GridLayout m_layout;
    bool m_rowsValid = false;
    bool m_placesValid = false;
    QList<int> m_selectedPerGroup;
    bool m_selectedPerGroupValid = false;
    QHash<QString, int> m_indexOfPath;
    bool m_indexOfPathValid = false;
    // Hover pictures at card size, so that a repaint scales none of them again.
    QCache<QString, QImage> m_scaledHoverImages;

    // Own state.
    std::optional<QString> m_dropTargetFolder;
    DragKind m_dragKind = DragKind::none;
    QPoint m_dragStart;
    QPoint m_dragCurrent;
    bool m_isDragging = false;
    Press m_press;
    FrameStore m_frameStore;
    std::optional<QUuid> m_lastSelectedID;
    // Each show (and each hide) starts a new one; the delayed steps of a restoration check it.
    quint64 m_showGeneration = 0;

    // The hover scrub.
    ClipScrubber *m_scrubber = nullptr;
    std::optional<QUuid> m_hovered;
    // Where the pointer was last seen over the viewport.
    QPoint m_pointerAt;
    bool m_pointerInside = false;
    // The frame this grid scrubbed last, shown until the window's copy comes back.
    QUuid m_scrubbedClip;
    QImage m_scrubbedFrame;
};
