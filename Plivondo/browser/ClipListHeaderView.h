#pragma once

#include "ListColumnWidths.h"

#include <QPoint>
#include <QRectF>
#include <QStringList>
#include <QWidget>

// The column titles over the list rows. Eleven titles, "NAME" to "LENS", end in a small handle
// that resizes their column when dragged; "EXT" has none and the thumbnail column has no title.
// The widths are the window's: the header shows what it is given and reports a drag as the
// width it asks for, which the window writes back.
class ClipListHeaderView : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal verticalPadding = 6;
    static constexpr qreal blockHeight = 28;
    static constexpr qreal handleWidth = 4;
    static constexpr qreal handleHeight = 20;
    static constexpr qreal minimumColumnWidth = 40;
    // A handle drag starts only once the pointer has moved this far from where it was pressed.
    static constexpr qreal dragThreshold = 10;

    explicit ClipListHeaderView(QWidget *parent = nullptr);

    const ListColumnWidths &widths() const { return m_widths; }
    void setWidths(const ListColumnWidths &widths);

    // The titles of the twelve text columns, "NAME" to "EXT".
    static const QStringList &titles();
    static QString title(int column);
    // Whether column carries a resize handle: the eleven from "NAME" to "LENS".
    static bool hasHandle(int column);
    QRectF handleRect(int column) const;
    QRectF titleRect(int column) const;
    // The column whose handle lies under point, or -1.
    int handleAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A handle drag asks for this width of the column (never below 40).
    void widthChanged(int column, qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The height of the tallest title as it wraps in its cell, at least the thumbnail block's.
    qreal contentHeight() const;
    void updateCursor(const QPointF &point);

    ListColumnWidths m_widths;
    int m_dragColumn = -1;
    bool m_dragging = false;
    // Travel is measured on the screen: the handle itself moves with the width it changes.
    QPointF m_pressGlobal;
    qreal m_widthAtStart = 0;
};
