/*
 * Builds the tag panel as a column of five rows: rename, prefix, suffix, countdown with its
 * switches, and the name preview. The constructor must build the rows before calling any setter,
 * since the setters use the fields, labels and switches that the row builders assign through their
 * reference parameters. Every button goes through actionButton, which turns its click into
 * triggered with a fixed Action. Field edits and switch flips are passed on as the panel's own
 * signals. The setters only push values from outside into the widgets, and the calls at the end of
 * the constructor give the panel its idle look.
 */
#include "TagPanel.h"

#include "AmberButtonStyle.h"
#include "Fonts.h"
#include "GhostButtonStyle.h"
#include "PVTextFieldStyle.h"
#include "Palette.h"
#include "RedButtonStyle.h"
#include "SwitchToggle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont titleFont()
{
    return Fonts::system(17, QFont::Medium, 2);
}

// Texts here may hold what the user typed: shown as typed, never as markup.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    Palette::setTextColor(label, colour);
    return label;
}

// Zero margins so each row's edges line up with the panel's own; only the spacing between widgets
// differs from row to row.
QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A button in the platform's own style whose text takes one colour whatever its state.
void setButtonTextColour(QPushButton *button, const QColor &colour)
{
    // All three colour groups get the same colour, so the disabled look of the button shows this
    // colour too instead of the style's own disabled grey.
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

// Both "Apply Tag" buttons read alike; their rows tell them apart on screen, this does for the ear.
QPushButton *described(QPushButton *button, const QString &description)
{
    button->setAccessibleDescription(description);
    return button;
}

void setFieldText(PVTextFieldStyle *field, const QString &text)
{
    // When the window answers prefixEdited by handing the same text back, the comparison leaves
    // the field untouched.
    if (field->text() != text)
        field->setText(text);
}

} // namespace

TagPanel::TagPanel(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeRenameRow());
    // These buttons are made without a parent; makeTagRow reparents them into their row.
    column->addWidget(makeTagRow(QStringLiteral("Prefix"), Palette::accentBlue(), m_prefixField,
                                 described(actionButton(new RedButtonStyle(QStringLiteral("Apply Tag")),
                                                        Action::applyPrefix, QStringLiteral("applyPrefixButton")),
                                           QStringLiteral("Apply the prefix to the selected clips"))));
    column->addWidget(makeTagRow(QStringLiteral("Suffix"), Palette::amber(), m_suffixField,
                                 described(actionButton(new AmberButtonStyle(QStringLiteral("Apply Tag")),
                                                        Action::applySuffix, QStringLiteral("applySuffixButton")),
                                           QStringLiteral("Apply the suffix to the selected clips"))));
    column->addWidget(makeCountdownRow());
    column->addWidget(makePreviewRow());

    // Object names are set here because the fields exist only after makeTagRow has assigned them.
    m_prefixField->setObjectName(QStringLiteral("prefixField"));
    m_suffixField->setObjectName(QStringLiteral("suffixField"));
    // Every change of a field's text, also its own undo and redo (which send no edit signal).
    connect(m_prefixField, &QLineEdit::textChanged, this, &TagPanel::prefixEdited);
    connect(m_suffixField, &QLineEdit::textChanged, this, &TagPanel::suffixEdited);
    // Gives the preview its "Prefix" and "Suffix" placeholders. m_seconds starts at -1, so
    // setCountdownSeconds(0) passes its equality guard and shows "--" in grey with Cancel
    // disabled.
    setPrefixText({});
    setSuffixText({});
    setCountdownSeconds(0);
    setAutoModeEnabled(false);
    setQueueEnabled(false);
}

QPushButton *TagPanel::actionButton(QPushButton *button, Action action, const QString &name)
{
    button->setObjectName(name);
    // The action is captured by value and the panel is the connection's context, so the connection
    // ends when the panel is destroyed.
    connect(button, &QPushButton::clicked, this, [this, action] { emit triggered(action); });
    return button;
}

QWidget *TagPanel::makeRenameRow()
{
    auto *owner = new QWidget(this);
    QHBoxLayout *layout = row(owner, 14);
    layout->addWidget(plainLabel(QStringLiteral("Rename"), titleFont(), Palette::amber(), owner));
    const auto amber = GhostButtonStyle::GhostColor::amber;
    layout->addWidget(actionButton(new GhostButtonStyle(amber, QStringLiteral("\u2212 Prefix"), owner),
                                   Action::clearPrefix, QStringLiteral("clearPrefixButton")));
    layout->addWidget(actionButton(new GhostButtonStyle(amber, QStringLiteral("\u2212 Suffix"), owner),
                                   Action::clearSuffix, QStringLiteral("clearSuffixButton")));
    layout->addWidget(actionButton(new GhostButtonStyle(amber, QStringLiteral("Clear Both"), owner),
                                   Action::clearBoth, QStringLiteral("clearBothButton")));
    // The stretch keeps the three ghost buttons packed beside the title instead of spread across
    // the row.
    layout->addStretch(1);
    return owner;
}

// field is a reference to one of the panel's member pointers, so the new field is stored straight
// into m_prefixField or m_suffixField.
QWidget *TagPanel::makeTagRow(const QString &title, const QColor &colour, PVTextFieldStyle *&field,
                              QPushButton *apply)
{
    auto *owner = new QWidget(this);
    QHBoxLayout *layout = row(owner, 8);
    QLabel *titleLabel = plainLabel(title, titleFont(), colour, owner);
    // Both tag rows use the same fixed title width, so the prefix and suffix fields start at the
    // same x whatever the title text.
    titleLabel->setFixedWidth(titleWidth);
    layout->addWidget(titleLabel);
    field = new PVTextFieldStyle(owner);
    // The field's accessible name is the row title, telling the two fields apart for the ear.
    field->setAccessibleName(title);
    layout->addWidget(field, 1);
    apply->setParent(owner);
    layout->addWidget(apply);
    return owner;
}

QWidget *TagPanel::makeSwitchGroup(const QString &title, bool italic, const QColor &tint, QLabel *&label,
                                   SwitchToggle *&toggle)
{
    auto *owner = new QWidget(this);
    QHBoxLayout *layout = row(owner, 7);
    QFont font = Fonts::system(14, QFont::Medium);
    font.setItalic(italic);
    label = plainLabel(title, font, Palette::grey(0.25), owner);
    layout->addWidget(label);
    toggle = new SwitchToggle(title, tint, owner);
    layout->addWidget(toggle);
    return owner;
}

QWidget *TagPanel::makeCountdownRow()
{
    auto *owner = new QWidget(this);
    QHBoxLayout *layout = row(owner, 12);
    // The leading stretch pushes the countdown, Cancel, both switch groups and Apply Both to the
    // right edge.
    layout->addStretch(1);

    m_count = plainLabel({}, Fonts::monospaced(17, QFont::Bold), Palette::grey(0.2), owner);
    m_count->setObjectName(QStringLiteral("countdownLabel"));
    // A fixed width keeps the row from shifting as the text changes, for example from "9s" to
    // "10s".
    m_count->setFixedWidth(countWidth);
    m_count->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_count);

    m_cancel = actionButton(new QPushButton(QStringLiteral("Cancel"), owner), Action::cancelCountdown,
                            QStringLiteral("countdownCancelButton"));
    m_cancel->setFont(Fonts::system(14, QFont::Medium));
    layout->addWidget(m_cancel);

    layout->addWidget(makeSwitchGroup(QStringLiteral("Auto-Mode"), true, Palette::cyan(), m_autoModeLabel,
                                      m_autoModeSwitch));
    layout->addWidget(makeSwitchGroup(QStringLiteral("Queue"), false, Palette::amber(), m_queueLabel, m_queueSwitch));
    m_autoModeSwitch->setObjectName(QStringLiteral("autoModeSwitch"));
    m_queueSwitch->setObjectName(QStringLiteral("queueSwitch"));
    // The switches' toggled signals pass straight out; setAutoModeEnabled and setQueueEnabled are
    // the way back in.
    connect(m_autoModeSwitch, &SwitchToggle::toggled, this, &TagPanel::autoModeToggled);
    connect(m_queueSwitch, &SwitchToggle::toggled, this, &TagPanel::queueToggled);

    layout->addWidget(actionButton(new AmberButtonStyle(QStringLiteral("Apply Both"), owner), Action::applyBoth,
                                   QStringLiteral("applyBothButton")));
    return owner;
}

QWidget *TagPanel::makePreviewRow()
{
    auto *owner = new QWidget(this);
    owner->setObjectName(QStringLiteral("namePreview"));
    QHBoxLayout *layout = row(owner, 0);
    // The left margin sets the pattern in from the panel's edge.
    layout->setContentsMargins(previewIndent, 0, 0, 0);
    const QFont font = Fonts::monospaced(16);
    const QColor colours[] = {Palette::accentBlue(), Palette::green(), Palette::amber(), Palette::grey(0.2)};
    const QString texts[] = {{}, QStringLiteral("_OriginalName_"), {}, QStringLiteral(".mov")};
    // The order gives fixed indices: 0 prefix, 1 original name, 2 suffix, 3 extension.
    // setPrefixText writes index 0 and setSuffixText index 2, so the order here must not change.
    for (int i = 0; i < 4; ++i) {
        QLabel *piece = plainLabel(texts[i], font, colours[i], owner);
        m_preview.append(piece);
        layout->addWidget(piece);
    }
    layout->addStretch(1);
    return owner;
}

void TagPanel::setPrefixText(const QString &text)
{
    setFieldText(m_prefixField, text);
    // An empty prefix shows the word "Prefix" in the pattern instead of leaving a gap.
    m_preview[0]->setText(text.isEmpty() ? QStringLiteral("Prefix") : text);
}

void TagPanel::setSuffixText(const QString &text)
{
    setFieldText(m_suffixField, text);
    m_preview[2]->setText(text.isEmpty() ? QStringLiteral("Suffix") : text);
}

QString TagPanel::countText(qint64 seconds)
{
    // For example, 42 gives "42s", and 0 gives "--".
    return seconds <= 0 ? QStringLiteral("--") : QString::number(seconds) + QLatin1Char('s');
}

void TagPanel::setCountdownSeconds(qint64 seconds)
{
    // Repeated calls with the same value, as a ticking countdown may make, do no widget work.
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    // Only a positive count turns the label and Cancel blue; at 5 the label reads "5s" in blue and
    // Cancel is enabled.
    const bool running = seconds > 0;
    const QColor colour = running ? Palette::accentBlue() : Palette::grey(0.2);
    m_count->setText(countText(seconds));
    Palette::setTextColor(m_count, colour);
    setButtonTextColour(m_cancel, colour);
    m_cancel->setEnabled(seconds != 0);
}

void TagPanel::setAutoModeEnabled(bool enabled)
{
    m_autoModeSwitch->setChecked(enabled);
    // The label tints to match the switch only while it is on, and goes back to grey when it is
    // off.
    Palette::setTextColor(m_autoModeLabel, enabled ? Palette::cyan() : Palette::grey(0.25));
}

void TagPanel::setQueueEnabled(bool enabled)
{
    m_queueSwitch->setChecked(enabled);
    Palette::setTextColor(m_queueLabel, enabled ? Palette::accentBlue() : Palette::grey(0.25));
}
