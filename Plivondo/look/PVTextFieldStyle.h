#pragma once

#include <QLineEdit>

// The prefix and suffix fields: plain text on a dark rectangle with a thin rounded outline and
// no focus ring of its own.
class PVTextFieldStyle : public QLineEdit
{
    Q_OBJECT

public:
    explicit PVTextFieldStyle(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
