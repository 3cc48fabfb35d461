#pragma once

#include <QAccessibleWidget>

class DropPanel;

// What assistive technology sees of the clip panel: a panel named by the window (the empty hint's
// text, or "Drop files" while clips are shown), described as the drop target it is, with a press
// that does what a click does. Its contents stay its children.
class DropPanelAccessible : public QAccessibleWidget
{
public:
    explicit DropPanelAccessible(DropPanel *panel);

    // Makes clip panels answer with this interface.
    static void install();

    QStringList actionNames() const override;
    void doAction(const QString &name) override;
};
