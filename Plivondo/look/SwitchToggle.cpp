/*
 * Paints a fixed 36 by 20 checkable switch: a track in the tint when checked and grey when not, a
 * knob at the right or left end, and an accent ring while focused. Toggling only triggers a
 * repaint, because the size never changes.
 */
#include "SwitchToggle.h"

#include "Palette.h"

#include <QPainter>

SwitchToggle::SwitchToggle(const QString &accessibleText, const QColor &tint, QWidget *parent)
    : QAbstractButton(parent), m_tint(tint)
{
    setText(accessibleText);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Flipping only moves the knob and recolours the track: nothing around it changes size.
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize SwitchToggle::sizeHint() const
{
    return {frameWidth, trackHeight};
}

QSize SwitchToggle::minimumSizeHint() const
{
    return sizeHint();
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track is centred vertically and inset half a pixel on each side, giving a 35 by 19 shape
    // with a radius of 9.5.
    const QRectF track = QRectF(0, (height() - trackHeight) / 2.0, frameWidth, trackHeight).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? m_tint : Palette::grey(0.3));
    painter.drawRoundedRect(track, radius, radius);

    const qreal inset = 2;
    // With a track 19 high, the knob is 15 across, leaving 2 pixels clear above, below and at its
    // end.
    const qreal knob = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    painter.setBrush(isDown() ? Palette::grey(0.85) : Palette::white());
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::withOpacity(Palette::accentBlue(), 0.8), 1));
        // The ring is drawn half a pixel outside the track, with its radius grown to match, so it
        // hugs the track's edge.
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    }
}
