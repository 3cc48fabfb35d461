#pragma once

#include <QWidget>

class QLabel;
class SwitchToggle;

// The switch row's content: "List View" and its switch at the right end of the row, the label
// cyan while the switch is on.
class ListViewToggle : public QWidget
{
    Q_OBJECT

public:
    explicit ListViewToggle(QWidget *parent = nullptr);

    bool isOn() const;
    // Shows the window's state; reports nothing.
    void setOn(bool on);
    QLabel *label() const { return m_label; }
    SwitchToggle *toggle() const { return m_switch; }

signals:
    // The user flipped the switch.
    void toggled(bool on);

private:
    void showState(bool on);

    QLabel *m_label = nullptr;
    SwitchToggle *m_switch = nullptr;
};
