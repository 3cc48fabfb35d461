#pragma once

#include "StyledButton.h"

// The primary button filled with amber, the suffix's colour.
class AmberButtonStyle : public StyledButton
{
    Q_OBJECT

public:
    explicit AmberButtonStyle(const QString &text, QWidget *parent = nullptr);
};
