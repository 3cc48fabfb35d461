#pragma once

#include <QAbstractButton>
#include <QColor>

// A switch-style toggle: a rounded track that fills with its tint when on, with a white knob
// that sits right when on and left when off. Its text is never drawn (the switches stand next to
// their own labels) but stays its accessible name. Checkable; a click or Space flips it.
class SwitchToggle : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int frameWidth = 36;
    static constexpr int trackHeight = 20;

    explicit SwitchToggle(const QString &accessibleText, const QColor &tint, QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};
