/*
 * Builds the clip panel's first row from a fixed table: an eliding title, then one ghost button
 * per table entry, each click re-emitted as triggered() with that entry's action. setClipCount
 * drives the title text and shows the button group only while at least one clip is loaded.
 * button() finds a button by the action's integer value, so the table must list the actions in the
 * enum's order.
 */
#include "ClipToolbar.h"

#include "ElidedLabel.h"
#include "Fonts.h"
#include "GhostButtonStyle.h"
#include "Palette.h"

#include <QHBoxLayout>

namespace {

// A spacer at its least length, as the row is laid out at its own width.
constexpr int spacerMinimum = 8;

struct ButtonSpec
{
    ClipToolbar::Action action;
    const char *title;
    GhostButtonStyle::GhostColor colour;
    const char *name;
};

// Entry i becomes slot i of m_buttonList, and button() indexes that list by int(action), so
// reordering rows here without reordering Action returns the wrong button.
constexpr ButtonSpec buttonSpecs[] = {
    {ClipToolbar::Action::selectAll, "Select all", GhostButtonStyle::GhostColor::red, "selectAllButton"},
    {ClipToolbar::Action::deselectAll, "Deselect all", GhostButtonStyle::GhostColor::amber, "deselectAllButton"},
    {ClipToolbar::Action::removeSelected, "Remove selected", GhostButtonStyle::GhostColor::amber,
     "removeSelectedButton"},
    {ClipToolbar::Action::clearAll, "Clear all", GhostButtonStyle::GhostColor::amber, "clearAllButton"},
    {ClipToolbar::Action::removePrefix, "Remove Prefix", GhostButtonStyle::GhostColor::red, "removePrefixButton"},
    {ClipToolbar::Action::removeSuffix, "Remove Suffix", GhostButtonStyle::GhostColor::red, "removeSuffixButton"},
    {ClipToolbar::Action::restoreOriginalName, "Restore Original Name", GhostButtonStyle::GhostColor::red,
     "restoreOriginalNameButton"},
};

} // namespace

ClipToolbar::ClipToolbar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_title = new ElidedLabel(Fonts::system(17, QFont::Medium, 2), Palette::amber(), this);
    m_title->setObjectName(QStringLiteral("toolbarTitle"));
    layout->addWidget(m_title);
    layout->addSpacing(spacerMinimum);

    m_buttons = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (const ButtonSpec &spec : buttonSpecs) {
        auto *button = new GhostButtonStyle(spec.colour, QString::fromUtf8(spec.title), m_buttons);
        button->setObjectName(QString::fromLatin1(spec.name));
        // The action is captured by value, so each button keeps its own entry's action after the
        // loop ends.
        connect(button, &QAbstractButton::clicked, this, [this, action = spec.action] { emit triggered(action); });
        buttons->addWidget(button);
        m_buttonList.append(button);
    }
    layout->addWidget(m_buttons);
    // m_count starts at -1, so this first call gets past the equality check: it sets "Import" and
    // hides the buttons.
    setClipCount(0);
}

QString ClipToolbar::titleText(qsizetype count)
{
    // For example, a count of 3 gives "Preview — 3 clips loaded".
    return count == 0 ? QStringLiteral("Import")
                      : QStringLiteral("Preview \u2014 ") + QString::number(count) + QStringLiteral(" clips loaded");
}

GhostButtonStyle *ClipToolbar::button(Action action) const
{
    // QList::value returns nullptr for an index outside the list.
    return m_buttonList.value(int(action));
}

void ClipToolbar::setClipCount(qsizetype count)
{
    if (count == m_count)
        return;
    m_count = count;
    m_title->setText(titleText(count));
    m_buttons->setVisible(count > 0);
}
