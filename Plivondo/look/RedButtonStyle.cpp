/*
 * Builds the filled primary look: white text, with wider tracking and padding than the ghost look.
 * The button is constructed with the accent blue as its fill.
 */
#include "RedButtonStyle.h"

#include "Palette.h"

RedButtonStyle::RedButtonStyle(const QString &text, QWidget *parent)
    : StyledButton(filledLook(Palette::accentBlue()), text, parent)
{
}

StyledButton::Look RedButtonStyle::filledLook(const QColor &fill)
{
    Look look;
    look.text = Palette::white();
    look.fill = fill;
    look.tracking = 1.5;
    look.padding = QMargins(14, 6, 14, 6);
    look.pressedOpacity = 0.7;
    return look;
}
