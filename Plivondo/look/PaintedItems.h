#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHash>

#include <functional>

// The painted items a view's interface has handed out, one per key, made when first asked for
// and deleted with the view's interface. Only what a client asked for is ever made, so a view of
// thousands of items costs nothing until it is read.
template <typename Key>
class PaintedItems
{
public:
    PaintedItems() = default;
    PaintedItems(const PaintedItems &) = delete;
    PaintedItems &operator=(const PaintedItems &) = delete;
    ~PaintedItems()
    {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface *item(const Key &key, const std::function<QAccessibleInterface *()> &make)
    {
        const auto found = m_ids.constFind(key);
        if (found != m_ids.cend()) {
            if (QAccessibleInterface *known = QAccessible::accessibleInterface(*found))
                return known;
        }
        QAccessibleInterface *made = make();
        m_ids.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // Whether the interface is the one handed out for key.
    bool isItemOf(const Key &key, const QAccessibleInterface *item) const
    {
        const auto found = m_ids.constFind(key);
        return found != m_ids.cend() && QAccessible::accessibleInterface(*found) == item;
    }

    // Deletes the items whose key the view no longer shows: they would only ever answer invalid.
    void prune(const std::function<bool(const Key &)> &shown)
    {
        for (auto it = m_ids.begin(); it != m_ids.end();) {
            if (shown(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(*it);
            it = m_ids.erase(it);
        }
    }

    // Tells assistive technology of every handed-out item whose selection differs from before.
    void notifySelection(const std::function<bool(const Key &)> &wasSelected,
                         const std::function<bool(const Key &)> &isSelected) const
    {
        for (auto it = m_ids.cbegin(); it != m_ids.cend(); ++it) {
            const bool now = isSelected(it.key());
            if (now == wasSelected(it.key()))
                continue;
            QAccessibleInterface *item = QAccessible::accessibleInterface(*it);
            if (item && item->isValid()) {
                QAccessibleEvent event(item, now ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
                QAccessible::updateAccessibility(&event);
            }
        }
    }

    qsizetype size() const { return m_ids.size(); }

private:
    QHash<Key, QAccessible::Id> m_ids;
};
