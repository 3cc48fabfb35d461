/*
 * Maps each of the four ghost tones to a text colour and a border colour from the palette. It
 * folds them into a StyledButton look with no fill, so the backdrop shows through. The constructor
 * builds that look for the base class and keeps the tone for color().
 */
#include "GhostButtonStyle.h"

#include "Palette.h"

GhostButtonStyle::GhostButtonStyle(GhostColor color, const QString &text, QWidget *parent)
    : StyledButton(ghostLook(color), text, parent), m_color(color)
{
}

QColor GhostButtonStyle::textColor(GhostColor color)
{
    switch (color) {
    case GhostColor::red: return Palette::accentBlue();
    case GhostColor::gray: return Palette::grey(0.35);
    case GhostColor::white: return Palette::grey(0.55);
    case GhostColor::amber: return Palette::amber();
    }
    // Reached only for a value outside the four enumerators; it falls back to the gray tone's
    // colour.
    return Palette::grey(0.35);
}

QColor GhostButtonStyle::borderColor(GhostColor color)
{
    switch (color) {
    case GhostColor::red: return Palette::accentBlue();
    case GhostColor::gray: return Palette::grey(0.2);
    case GhostColor::white: return Palette::grey(0.3);
    case GhostColor::amber: return Palette::amber();
    }
    return Palette::grey(0.2);
}

StyledButton::Look GhostButtonStyle::ghostLook(GhostColor color)
{
    Look look;
    look.text = textColor(color);
    look.border = borderColor(color);
    look.tracking = 1;
    look.padding = QMargins(10, 5, 10, 5);
    look.pressedOpacity = 0.6;
    return look;
}
