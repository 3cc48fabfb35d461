#pragma once

#include "Symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A small button in the plain style: a symbol and one line of text in one colour, padded 8 by 3
// inside a thin rounded outline, with no fill. Pressed it fades; disabled it dims as platform
// buttons do. The label is painted as plain text and is the accessible name; it never becomes a
// mnemonic, so a folder name with "&" in it reads as typed.
class OutlinedChip : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int paddingX = 8;
    static constexpr int paddingY = 3;
    static constexpr int spacing = 5;
    static constexpr qreal cornerRadius = 3;
    static constexpr qreal outlineWidth = 1;
    static constexpr qreal pressedOpacity = 0.6;
    static constexpr qreal disabledOpacity = 0.4;

    OutlinedChip(Symbols::Name symbol, const QFont &font, const QColor &colour, const QColor &outline,
                 QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    void setLabel(const QString &label);
    QColor colour() const { return m_colour; }
    QColor outline() const { return m_outline; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbols::Name m_symbol;
    QString m_label;
    QColor m_colour;
    QColor m_outline;
};
