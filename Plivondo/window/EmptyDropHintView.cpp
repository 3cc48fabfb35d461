/*
 * Lays out a vertically centred hint. Equal stretches above and below hold an accent-blue arrow
 * symbol and a word-wrapped, grey 17-point label that lists common formats.
 */
#include "EmptyDropHintView.h"

#include "Fonts.h"
#include "Palette.h"
#include "SymbolView.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyDropHintView::EmptyDropHintView(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addStretch(1);
    auto *symbol = new SymbolView(Symbols::Name::arrowDownToLine, 23, Palette::accentBlue(), QFont::Normal, this);
    symbol->setObjectName(QStringLiteral("emptyDropHintSymbol"));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    // The label is kept in m_label so the owner can reach it through label().
    m_label = new QLabel(QStringLiteral("Drop files or folder \u2014 .mov .mp4 .mxf .braw .jpg .png .raw .wav"), this);
    m_label->setFont(Fonts::system(17));
    Palette::setTextColor(m_label, Palette::grey(0.25));
    m_label->setAlignment(Qt::AlignCenter);
    // Word wrap lets the long format list break over lines in a narrow panel.
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    column->addStretch(1);
}
