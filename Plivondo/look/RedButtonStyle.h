#pragma once

#include "StyledButton.h"

// The primary button, filled with the accent blue (the name is historical: nothing is red).
class RedButtonStyle : public StyledButton
{
    Q_OBJECT

public:
    explicit RedButtonStyle(const QString &text, QWidget *parent = nullptr);
    // The filled body both primary styles share; the fill is its only parameter.
    static Look filledLook(const QColor &fill);
};
