#pragma once

#include "ClipFile.h"
#include "LateThumbnails.h"
#include "ListColumnWidths.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <optional>

class ThumbnailBank;

// The scrolling rows of list mode: one row per clip in list order, 2 apart, with 4 of padding
// above the first and below the last, only the rows in view painted. It reports what the pointer
// does (a tap on a row, a rubber band in the coordinates of the whole list content) and what
// row is at the top; the window decides what that changes.
class ListRowsView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr qreal padding = 4;
    static constexpr qreal rowSpacing = 2;
    // A press that moves this far is a rubber band, anything less a tap.
    static constexpr qreal bandThreshold = 4;

    explicit ListRowsView(QWidget *parent = nullptr);

    void setClips(const QList<ClipFile> &clips);
    void setSelectedIDs(const QSet<QUuid> &ids);
    // Not owned; may be null. A row whose thumbnail is not decoded within a paint's budget
    // shows the placeholder until the bank has it.
    void setThumbnails(const ThumbnailBank *thumbnails);
    void setWidths(const ListColumnWidths &widths);

    const QList<ClipFile> &clips() const { return m_clips; }
    const QSet<QUuid> &selectedIDs() const { return m_selectedIDs; }
    const ListColumnWidths &widths() const { return m_widths; }
    // The row of the clip, or -1.
    int rowOf(const QUuid &id) const;
    // Counts the clip lists given: what was derived from the rows holds while it stays the same.
    quint64 clipsGeneration() const { return m_clipsGeneration; }
    // What a click on the clip's row does: it reports a tap; nothing for a clip not listed.
    void tapRow(const QUuid &id);
    static qreal rowPitch();
    // A row's frame in the coordinates of the whole list content.
    QRectF rowFrame(int index) const;
    // The rows now in view, by clip id, with their frames in content coordinates.
    QHash<QUuid, QRectF> rowFramesInView() const;
    // The row under a point of the content, or -1 (between rows, in the padding, past the end).
    int rowAt(const QPointF &contentPoint) const;
    // The clip whose row holds the top edge of the view (the first below it when the edge falls
    // between rows); none when there are no rows.
    std::optional<QUuid> topClipID() const;
    // Scrolls the clip's row to the top edge, as far as the list goes; false when no row shows
    // that clip.
    bool scrollToClip(const QUuid &id);
    qreal scrollOffset() const;
    QPointF contentPoint(const QPointF &viewportPoint) const;
    // True while a row shows the placeholder for a thumbnail the bank is still decoding.
    bool awaitsThumbnails() const { return !m_thumbnails.isEmpty(); }

signals:
    void rowTapped(const QUuid &id);
    // Start and current point of a rubber band, in content coordinates, on every move.
    void bandMoved(const QPointF &start, const QPointF &current);
    void bandEnded();
    void topClipChanged(const std::optional<QUuid> &id);
    // The view has come on screen (not a window being restored by the desktop).
    void shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // The second press of a quick pair arrives as a double click; it is a press like any other.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateScrollRange();
    void reportTopClip();
    void thumbnailsReady(const QList<QUuid> &ids);
    // Starts decoding the pictures of the rows just outside the view, at ratio pixels a point.
    void lookAround(qreal ratio);
    // The first and last row that meet the span [top, bottom] of the content, or an empty range.
    std::pair<int, int> rowsBetween(qreal top, qreal bottom) const;

    QList<ClipFile> m_clips;
    quint64 m_clipsGeneration = 0;
    // Made on first use after each new clip list.
    mutable QHash<QUuid, int> m_rowOf;
    QSet<QUuid> m_selectedIDs;
    LateThumbnails m_thumbnails;
    ListColumnWidths m_widths;
    bool m_onScreen = false;
    std::optional<QUuid> m_reportedTop;
    bool m_topReported = false;

    bool m_pressed = false;
    bool m_banding = false;
    QPointF m_pressViewport;
    QPointF m_pressContent;
    // The clip under the press: the rows may move before the release, the clip does not.
    QUuid m_pressedID;
};
