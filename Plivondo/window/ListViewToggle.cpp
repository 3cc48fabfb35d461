/*
 * Lays the label and switch out at the right end of the row and recolours the label through
 * showState on every change of the switch, whether flipped by the user or set by setOn.
 */
#include "ListViewToggle.h"

#include "Fonts.h"
#include "Palette.h"
#include "SwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

ListViewToggle::ListViewToggle(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_label = new QLabel(QStringLiteral("List View"), this);
    m_label->setFont(Fonts::system(11, QFont::Medium));
    row->addWidget(m_label);
    m_switch = new SwitchToggle(QStringLiteral("List View"), Palette::cyan(), this);
    m_switch->setObjectName(QStringLiteral("listViewSwitch"));
    row->addWidget(m_switch);
    showState(false);
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        showState(on);
        emit toggled(on);
    });
}

bool ListViewToggle::isOn() const
{
    return m_switch->isChecked();
}

void ListViewToggle::setOn(bool on)
{
    if (on == m_switch->isChecked())
        return;
    // The blocker keeps the switch's toggled from reaching the lambda, so a state set by the
    // window is never reported back to it as a user's flip.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
    showState(on);
    m_switch->update();
}

void ListViewToggle::showState(bool on)
{
    Palette::setTextColor(m_label, on ? Palette::cyan() : Palette::grey(0.25));
}
