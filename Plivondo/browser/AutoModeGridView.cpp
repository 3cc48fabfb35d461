/*
 * Lays out and paints folder tiles in a fixed six-column grid inside a vertically scrolling area.
 * Cell width follows the viewport width and row height keeps a 16:9 ratio, so the scroll range is
 * recomputed on each resize and each folder change. Painting shifts the painter by the scroll
 * value, draws frames in content coordinates, and visits only the rows crossing the damaged rect.
 */
#include "AutoModeGridView.h"

#include "AccessibleNotice.h"
#include "AutoModeGridAccessible.h"
#include "FolderTile.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

AutoModeGridView::AutoModeGridView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMinimumHeight(minimumViewHeight);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    AutoModeGridAccessible::install();
}

void AutoModeGridView::setFolders(const QStringList &folders, const QList<int> &clipCounts)
{
    if (folders == m_folders && clipCounts == m_clipCounts)
        return;
    m_clipCounts = clipCounts;
    // New counts for the same folders need no repaint, since the counts are only read by the
    // accessible items.
    if (folders == m_folders)
        return;
    // Only a change in the number of folders resets the scroll; a reordering or renaming of the
    // same length keeps the position.
    const bool fresh = folders.size() != m_folders.size();
    m_folders = folders;
    // Accessible clients are told the children changed, so they ask for the tiles again.
    AccessibleNotice::childrenChanged(this);
    updateScrollRange();
    if (fresh)
        verticalScrollBar()->setValue(0);
    viewport()->update();
}

qreal AutoModeGridView::cellWidth() const
{
    // Five gaps of 4 between six cells: a 640-wide viewport gives (640 - 20) / 6 ≈ 103.3 per cell;
    // a narrower viewport than the gaps gives 0, not a negative width.
    return std::max<qreal>(0, (viewport()->width() - (tilesPerRow - 1) * spacing) / tilesPerRow);
}

qreal AutoModeGridView::rowHeight() const
{
    // 16:9, so a 103.3 cell is about 58.1 high.
    return cellWidth() * 9.0 / 16.0;
}

int AutoModeGridView::rowCount() const
{
    // Rounds up: 7 folders make 2 rows.
    return int((m_folders.size() + tilesPerRow - 1) / tilesPerRow);
}

QRectF AutoModeGridView::tileFrame(int index) const
{
    const int row = index / tilesPerRow;
    const int column = index % tilesPerRow;
    const qreal width = cellWidth();
    return QRectF(column * (width + spacing), row * (rowHeight() + spacing), width, rowHeight());
}

void AutoModeGridView::updateScrollRange()
{
    const int rows = rowCount();
    // Gaps stand only between rows: 2 rows of 58.1 give 2 × 58.1 + 4 = 120.2.
    const qreal content = rows == 0 ? 0 : rows * rowHeight() + (rows - 1) * spacing;
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // Content shorter than the viewport gives a range of 0, so there is nothing to scroll.
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
}

void AutoModeGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void AutoModeGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const qreal offset = verticalScrollBar()->value();
    const QRectF visible = QRectF(event->rect()).translated(0, offset);
    const qreal pitch = rowHeight() + spacing;
    if (pitch <= 0)
        return;
    // Rows that cross the damaged rect, in content coordinates: with a pitch of 62.1, a visible
    // top of 130 starts at row 2.
    const int firstRow = std::max(0, int(visible.top() / pitch));
    // With no folders rowCount() is 0, lastRow is -1 and nothing is painted.
    const int lastRow = std::min(rowCount() - 1, int(visible.bottom() / pitch));
    painter.translate(0, -offset);
    for (int row = firstRow; row <= lastRow; ++row) {
        // A short last row stops at the last folder.
        for (int index = row * tilesPerRow; index < std::min<int>(int(m_folders.size()), (row + 1) * tilesPerRow); ++index)
            FolderTile(m_folders[index]).paint(painter, tileFrame(index));
    }
}
