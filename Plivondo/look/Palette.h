#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Every colour the window draws. Greys are named by their white level; a low level is a dark
// panel, a high level light text.
namespace Palette {

inline QColor accentBlue() { return QColor::fromRgbF(0.322f, 0.529f, 0.867f); }
inline QColor amber() { return QColor::fromRgbF(0.8f, 0.53f, 0.07f); }
inline QColor green() { return QColor::fromRgbF(0.17f, 0.48f, 0.17f); }
inline QColor cyan() { return QColor::fromRgbF(0.f, 0.85f, 1.f); }
inline QColor white() { return QColor::fromRgbF(1.f, 1.f, 1.f); }
inline QColor black() { return QColor::fromRgbF(0.f, 0.f, 0.f); }
inline QColor grey(double whiteLevel)
{
    const float w = float(whiteLevel);
    return QColor::fromRgbF(w, w, w);
}
// A palette colour drawn at an opacity.
inline QColor withOpacity(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

// The opaque stand-in for the translucent dark backdrop behind the whole window.
inline QColor backdrop() { return grey(0.12); }

// Text colour of a label or any widget that draws its text with the window-text role.
inline void setTextColor(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

} // namespace Palette
