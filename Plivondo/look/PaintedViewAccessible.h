#pragma once

#include <QAccessibleWidget>

#include <optional>

// What assistive technology sees of a view that paints its items instead of holding widgets for
// them: the items a subclass hands out come first among its children, in the order painted, and
// the widget's own children (its scroll bars) after them.
class PaintedViewAccessible : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

protected:
    virtual int paintedCount() const = 0;
    // index is below paintedCount().
    virtual QAccessibleInterface *paintedChild(int index) const = 0;
    // Where one of the painted items stands now (-1 once it is no longer shown); none for a
    // child that is not a painted item of this view. Found from the item's own key, never by
    // looking along the children: a client may ask this of every child.
    virtual std::optional<int> paintedIndexOf(const QAccessibleInterface *child) const = 0;
    // The widget's own child under a point of the screen, or null.
    QAccessibleInterface *widgetChildAt(int x, int y) const;
};
