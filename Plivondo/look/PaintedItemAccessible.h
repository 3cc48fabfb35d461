#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>
#include <QWidget>

// What assistive technology sees of one thing a view paints instead of holding a widget for it
// (a card, a row's cell, a tile, a header): an object without children whose texts, geometry,
// state and actions the view answers for. The actions are those a subclass names; an action is
// done after its call has returned, and only if the item is then still shown.
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit PaintedItemAccessible(QWidget *view) : m_view(view) {}

    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

    void *interface_cast(QAccessible::InterfaceType type) override;
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // A rectangle of the view's viewport in screen coordinates, as assistive technology wants it.
    static QRect onScreen(const QWidget *viewport, const QRect &shown);

protected:
    QWidget *view() const { return m_view.data(); }
    // Runs one of actionNames(); called only while the item is valid.
    virtual void perform(const QString &) {}

private:
    QPointer<QWidget> m_view;
};
