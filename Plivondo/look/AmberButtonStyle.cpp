/*
 * Reuses the red button's filled look with amber as the fill.
 */
#include "AmberButtonStyle.h"

#include "Palette.h"
#include "RedButtonStyle.h"

AmberButtonStyle::AmberButtonStyle(const QString &text, QWidget *parent)
    : StyledButton(RedButtonStyle::filledLook(Palette::amber()), text, parent)
{
}
