#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

// What assistive technology sees of a button that a view paints instead of holding a widget for
// it: a button with its text and a press action, whose geometry and state the view answers for.
class PaintedButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit PaintedButtonAccessible(QWidget *view) : m_view(view) {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }

    void *interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QWidget *view() const { return m_view.data(); }
    // A rectangle of the view's viewport in screen coordinates, as assistive technology wants it.
    static QRect onScreen(const QWidget *viewport, const QRect &shown);
    virtual void press() = 0;

private:
    QPointer<QWidget> m_view;
};

// The painted buttons a view's interface has handed out, one per key, made when first asked
// for and deleted with the view's interface.
template <typename Key>
class PaintedButtons
{
public:
    PaintedButtons() = default;
    PaintedButtons(const PaintedButtons &) = delete;
    PaintedButtons &operator=(const PaintedButtons &) = delete;
    ~PaintedButtons()
    {
        for (const QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface *button(const Key &key, const std::function<QAccessibleInterface *()> &make)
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
    bool isButtonOf(const Key &key, const QAccessibleInterface *button) const
    {
        const auto found = m_ids.constFind(key);
        return found != m_ids.cend() && QAccessible::accessibleInterface(*found) == button;
    }

private:
    QHash<Key, QAccessible::Id> m_ids;
};

// Makes widgets of class View answer assistive technology with Interface, made from the widget.
// Install before the first widget is asked for its interface: Qt keeps the one it hands out.
template <typename View, typename Interface>
void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            if (className == QLatin1String(View::staticMetaObject.className()) && object && object->isWidgetType())
                return new Interface(static_cast<View *>(object));
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}
