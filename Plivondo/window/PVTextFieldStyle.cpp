/*
 * Draws a frameless line edit with light grey text on a transparent base. Its paintEvent fills a
 * dark background first, then lets QLineEdit draw the text and cursor over it, and finally strokes
 * a thin rounded outline on top.
 */
#include "PVTextFieldStyle.h"

#include "Fonts.h"
#include "Palette.h"

#include <QPainter>

PVTextFieldStyle::PVTextFieldStyle(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setFont(Fonts::system(13));
    setTextMargins(10, 6, 10, 6);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Palette::grey(0.7));
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void PVTextFieldStyle::paintEvent(QPaintEvent *event)
{
    {
        // The scope ends this painter before QLineEdit opens its own on the same widget, because a
        // widget can have only one active painter.
        QPainter painter(this);
        painter.fillRect(rect(), Palette::grey(0.06));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 0.5;
    painter.setPen(QPen(Palette::grey(0.15), line));
    painter.setBrush(Qt::NoBrush);
    // The rect is inset by half the pen width so the 0.5 line lies wholly inside the widget. The
    // corner radius shrinks by the same amount.
    painter.drawRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 3 - line / 2,
                            3 - line / 2);
}
