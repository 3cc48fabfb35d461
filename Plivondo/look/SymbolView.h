#pragma once

#include "Symbols.h"

#include <QWidget>

// One symbol drawn at its natural size for a font size, as a label would show a glyph.
class SymbolView : public QWidget
{
    Q_OBJECT

public:
    SymbolView(Symbols::Name name, qreal fontPixelSize, const QColor &colour, QFont::Weight weight = QFont::Normal,
               QWidget *parent = nullptr);

    Symbols::Name name() const { return m_name; }
    QColor colour() const { return m_colour; }
    void setName(Symbols::Name name);
    void setColour(const QColor &colour);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbols::Name m_name;
    qreal m_fontPixelSize;
    QColor m_colour;
    QFont::Weight m_weight;
};
