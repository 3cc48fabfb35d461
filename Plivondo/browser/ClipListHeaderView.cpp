/*
 * Draws the header row of column titles and turns drags on the small handles at the right end of
 * the resizable cells into width requests. Widths arrive only through setWidths. contentHeight
 * wraps every title inside its cell, minus the handle's room, to find the header's height, which
 * feeds sizeHint and the layout. A left press on a handle records the column, the global press
 * point and the starting width. Moves past the threshold emit widthChanged with that width plus
 * the horizontal travel, and the release ends the drag.
 */
#include "ClipListHeaderView.h"

#include "Fonts.h"
#include "Palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Height measurement and painting share these flags so they agree; TextWrapAnywhere breaks a title
// mid-word when the cell is narrower than the word.
constexpr int titleFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;

QFont titleFont()
{
    return Fonts::system(11, QFont::DemiBold, 1);
}

} // namespace

ClipListHeaderView::ClipListHeaderView(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(titleFont());
}

void ClipListHeaderView::setWidths(const ListColumnWidths &widths)
{
    if (widths == m_widths)
        return;
    // Measured before the assignment because contentHeight reads m_widths.
    const qreal before = contentHeight();
    m_widths = widths;
    // A narrower cell can wrap its title onto more lines and make the header taller.
    if (contentHeight() != before)
        updateGeometry();
    update();
}

const QStringList &ClipListHeaderView::titles()
{
    static const QStringList all = {QStringLiteral("NAME"),  QStringLiteral("FOLDER"),    QStringLiteral("SIZE"),
                                    QStringLiteral("RES"),   QStringLiteral("FPS"),       QStringLiteral("DUR"),
                                    QStringLiteral("TC"),    QStringLiteral("COLOR"),     QStringLiteral("PRIMARIES"),
                                    QStringLiteral("CAMERA"), QStringLiteral("LENS"),     QStringLiteral("EXT")};
    return all;
}

QString ClipListHeaderView::title(int column)
{
    // Columns outside name..ext, such as the thumbnail column, get an empty title; the rest index
    // the list relative to name.
    if (column < ListColumnWidths::name || column > ListColumnWidths::ext)
        return {};
    return titles().at(column - ListColumnWidths::name);
}

bool ClipListHeaderView::hasHandle(int column)
{
    return column >= ListColumnWidths::name && column <= ListColumnWidths::lens;
}

qreal ClipListHeaderView::contentHeight() const
{
    const QFontMetricsF metrics(titleFont());
    // Starting at blockHeight (28) keeps the header at least that tall even when every title fits
    // on one line.
    qreal tallest = blockHeight;
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column) {
        // Room is at least 1 so a zero or negative cell still gives a valid rect, and the 1e6
        // height leaves wrapping unconstrained. For example, a 40-wide column with a handle leaves
        // 36 for its title.
        const qreal room = std::max<qreal>(1, m_widths[column] - (hasHandle(column) ? handleWidth : 0));
        tallest = std::max(tallest, metrics.boundingRect(QRectF(0, 0, room, 1e6), titleFlags, title(column)).height());
    }
    return tallest;
}

QSize ClipListHeaderView::sizeHint() const
{
    // Height is the tallest wrapped title plus 6 above and 6 below: 28 gives 40. ceil rounds
    // fractional sums up.
    return QSize(int(std::ceil(m_widths.total())), int(std::ceil(contentHeight() + 2 * verticalPadding)));
}

QSize ClipListHeaderView::minimumSizeHint() const
{
    // A zero minimum width lets the layout squeeze the header sideways while its height stays
    // fixed.
    return QSize(0, sizeHint().height());
}

QRectF ClipListHeaderView::titleRect(int column) const
{
    // The same room formula as contentHeight, but clamped to 0, since an empty rect just draws
    // nothing. The height follows the widget's actual height.
    const qreal room = m_widths[column] - (hasHandle(column) ? handleWidth : 0);
    return QRectF(m_widths.left(column), verticalPadding, std::max<qreal>(0, room), height() - 2 * verticalPadding);
}

QRectF ClipListHeaderView::handleRect(int column) const
{
    if (!hasHandle(column))
        return {};
    const qreal right = m_widths.left(column) + m_widths[column];
    // The handle sits flush with the cell's right edge, centred vertically: at height 40 its top
    // is 20 - 10 = 10.
    return QRectF(right - handleWidth, height() / 2.0 - handleHeight / 2, handleWidth, handleHeight);
}

int ClipListHeaderView::handleAt(const QPointF &point) const
{
    // Only columns that have handles are tested, in column order, so the first hit wins.
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::lens; ++column) {
        if (handleRect(column).contains(point))
            return column;
    }
    return -1;
}

void ClipListHeaderView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::grey(0.04));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont());
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column) {
        // The pen is set again for each column because drawing a handle leaves it at NoPen.
        painter.setPen(Palette::accentBlue());
        painter.drawText(titleRect(column), titleFlags, title(column));
        if (hasHandle(column)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::withOpacity(Palette::accentBlue(), 0.3));
            painter.drawRoundedRect(handleRect(column), 2, 2);
        }
    }
}

void ClipListHeaderView::mousePressEvent(QMouseEvent *event)
{
    const int column = event->button() == Qt::LeftButton ? handleAt(event->position()) : -1;
    if (column < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragColumn = column;
    // Dragging stays false until the threshold is passed, so a click on a handle without moving
    // emits nothing.
    m_dragging = false;
    m_pressGlobal = event->globalPosition();
    // Each move computes from this starting width rather than from the last width.
    m_widthAtStart = m_widths[column];
    event->accept();
}

void ClipListHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragColumn < 0) {
        updateCursor(event->position());
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF travel = event->globalPosition() - m_pressGlobal;
    // Distance counts vertical travel too: (6, 8) gives 10, which is not below 10, so the drag
    // starts. Once started, it stays started even if the pointer comes back.
    if (!m_dragging && std::hypot(travel.x(), travel.y()) < dragThreshold)
        return;
    m_dragging = true;
    // The width the drag began with plus the distance moved: the edge stays under the pointer
    // however many move events arrive.
    const qreal width = std::max(minimumColumnWidth, m_widthAtStart + travel.x());
    // This compares against the width currently shown, so further moves while held at the minimum
    // emit nothing.
    if (width != m_widths[m_dragColumn])
        emit widthChanged(m_dragColumn, width);
}

void ClipListHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release of another button during a drag is passed on, and the drag continues.
    if (m_dragColumn < 0 || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragColumn = -1;
    m_dragging = false;
    event->accept();
    // The pointer may have left the handle during the drag, so the cursor is worked out again
    // where it was released.
    updateCursor(event->position());
}

void ClipListHeaderView::leaveEvent(QEvent *event)
{
    // During a drag the resize cursor is kept even after the pointer leaves the widget.
    if (m_dragColumn < 0)
        setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void ClipListHeaderView::updateCursor(const QPointF &point)
{
    setCursor(handleAt(point) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
}
