/*
 * Builds the footer row from left to right: a count label, the undo chip in a box of its own, a
 * stretch, then the drop reminder. Static builders make the count text, the chip label and the
 * tooltip, so other code can produce the same strings. The constructor ends in the empty state: "0
 * selected · 0 total" and no chip. Chip clicks are forwarded as undoClicked, and setUndoEnabled
 * can leave the chip visible but inert.
 */
#include "FooterBar.h"

#include "Fonts.h"
#include "OutlinedChip.h"
#include "Palette.h"
#include "SymbolView.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>

namespace {

// setShortcut and undoHelp both call this, so the tooltip always names the chord that actually
// fires.
QKeySequence undoShortcut()
{
    // Ctrl+Z belongs to the text fields; the move's undo takes the chord with Alt added.
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z);
}

QLabel *plainLabel(const QString &text, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps markup-like characters in the count or hint from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Fonts::system(size));
    Palette::setTextColor(label, colour);
    return label;
}

} // namespace

FooterBar::FooterBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_count = plainLabel({}, 16, Palette::grey(0.3), this);
    m_count->setObjectName(QStringLiteral("footerCount"));
    layout->addWidget(m_count);

    // The chip sits in its own box, so hiding the box removes the chip and its leading padding
    // from the row together.
    m_chipBox = new QWidget(this);
    auto *chipLayout = new QHBoxLayout(m_chipBox);
    chipLayout->setContentsMargins(chipLeadingPadding, 0, 0, 0);
    m_chip = new OutlinedChip(Symbols::Name::arrowUturnBackward, Fonts::monospaced(14), Palette::amber(),
                              Palette::withOpacity(Palette::amber(), 0.6), m_chipBox);
    m_chip->setObjectName(QStringLiteral("undoMoveChip"));
    m_chip->setToolTip(undoHelp());
    // The shortcut belongs to the chip: hidden or disabled, the chord does nothing.
    m_chip->setShortcut(undoShortcut());
    chipLayout->addWidget(m_chip);
    connect(m_chip, &QAbstractButton::clicked, this, &FooterBar::undoClicked);
    layout->addWidget(m_chipBox);

    layout->addStretch(1);

    m_dropHint = new QWidget(this);
    m_dropHint->setObjectName(QStringLiteral("dropMoreHint"));
    auto *hintLayout = new QHBoxLayout(m_dropHint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(6);
    hintLayout->addWidget(new SymbolView(Symbols::Name::arrowDownToLine, 15, Palette::withOpacity(Palette::amber(), 0.6),
                                         QFont::Normal, m_dropHint));
    hintLayout->addWidget(plainLabel(QStringLiteral("Drop more files to add"), 15, Palette::grey(0.2), m_dropHint));
    layout->addWidget(m_dropHint);

    // A new bar starts with zero counts and no undo offer.
    setCounts(0, 0);
    setUndoOffer(std::nullopt);
}

QString FooterBar::countText(qsizetype selected, qsizetype total)
{
    // For example, countText(3, 12) gives "3 selected · 12 total".
    return QString::number(selected) + QStringLiteral(" selected \u00B7 ") + QString::number(total)
        + QStringLiteral(" total");
}

QString FooterBar::undoText(const UndoOffer &offer)
{
    // For example, a clip count of 2 and the folder "B-roll" give "Undo move · 2 to B-roll".
    return QStringLiteral("Undo move \u00B7 ") + QString::number(offer.clipCount) + QStringLiteral(" to ")
        + offer.folderName;
}

QString FooterBar::undoHelp()
{
    // NativeText spells the chord the platform's way, for example "Ctrl+Alt+Z" on Windows or
    // Linux.
    return QStringLiteral("Move the last dragged clip(s) back to where they were (")
        + undoShortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
}

void FooterBar::setCounts(qsizetype selected, qsizetype total)
{
    const QString text = countText(selected, total);
    // Comparing first avoids a setText, and the relayout it may cause, when the text is unchanged.
    if (m_count->text() != text)
        m_count->setText(text);
}

void FooterBar::setUndoOffer(const std::optional<UndoOffer> &offer)
{
    // The label changes only when there is an offer. With none, the old label stays but its box is
    // hidden.
    if (offer)
        m_chip->setLabel(undoText(*offer));
    m_chipBox->setVisible(offer.has_value());
}

void FooterBar::setUndoEnabled(bool enabled)
{
    m_chip->setEnabled(enabled);
}
