#pragma once

#include "StyledButton.h"

// The outlined secondary button in one of four tones; no fill, the backdrop shows through.
class GhostButtonStyle : public StyledButton
{
    Q_OBJECT

public:
    // "red" draws in the accent blue, the same blue as the filled primary button.
    enum class GhostColor { red, gray, white, amber };

    GhostButtonStyle(GhostColor color, const QString &text, QWidget *parent = nullptr);

    GhostColor color() const { return m_color; }
    static QColor textColor(GhostColor color);
    static QColor borderColor(GhostColor color);
    static Look ghostLook(GhostColor color);

private:
    GhostColor m_color;
};
