/*
 * Lists a view's children with its painted items first and the widget's own children after them.
 * child and indexOfChild offset the widget children's indexes by the painted count. widgetChildAt
 * hit-tests only the widget children.
 */
#include "PaintedViewAccessible.h"

int PaintedViewAccessible::childCount() const
{
    return paintedCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface *PaintedViewAccessible::child(int index) const
{
    if (index < 0)
        return nullptr;
    const int painted = paintedCount();
    // For example, with 3 painted items, index 4 is the widget's own child 1.
    return index < painted ? paintedChild(index) : QAccessibleWidget::child(index - painted);
}

int PaintedViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (const std::optional<int> painted = paintedIndexOf(child))
        return *painted;
    const int other = QAccessibleWidget::indexOfChild(child);
    // A painted item that is no longer shown already returned -1 above, so only children that are
    // not painted items get here.
    return other < 0 ? -1 : paintedCount() + other;
}

QAccessibleInterface *PaintedViewAccessible::widgetChildAt(int x, int y) const
{
    // Only the widget's own children: asking every painted item would make them all.
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface *other = QAccessibleWidget::child(i);
        if (other && other->rect().contains(x, y))
            return other;
    }
    return nullptr;
}
