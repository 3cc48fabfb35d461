/*
 * Overrides scroll bar metrics, geometry and painting on top of a base style. The bar is 10 pixels
 * thick, has no arrow buttons, and gets a thumb length worked out here from the page step and
 * range. drawComplexControl asks subControlRect for the thumb, so hit testing and drawing agree.
 * Every other control goes to the base style.
 */
#include "ThinScrollBarStyle.h"

#include "Palette.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>

ThinScrollBarStyle::ThinScrollBarStyle(QStyle *base) : QProxyStyle(base) {}

int ThinScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumThumb;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ThinScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                  QStyleHintReturn *returnData) const
{
    // A click on the track pages towards it, as on the desktop the window imitates.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ThinScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                         SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    // Anything that is not a scroll bar, or an option without slider data, is left to the base
    // style.
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const QRect groove = bar->rect;
    const bool vertical = bar->orientation == Qt::Vertical;
    const int length = vertical ? groove.height() : groove.width();
    // Widening to 64 bits keeps maximum minus minimum from overflowing for extreme int ranges.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int thumb = length;
    if (range > 0) {
        // The thumb takes the visible share of the whole, so a length of 200, a range of 800 and a
        // page step of 200 give 200 * 200 / 1000 = 40 pixels. With no range it fills the groove.
        thumb = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        // The thumb is at least 28 pixels long, unless the groove itself is shorter, in which case
        // the thumb fills the groove.
        thumb = std::clamp(thumb, std::min(minimumThumb, length), length);
    }
    // The thumb's start is the slider position mapped over the free travel, which is the length
    // minus the thumb.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb,
                                              bar->upsideDown);
    auto span = [&](int from, int size) {
        return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                        : QRect(groove.left() + from, groove.top(), size, groove.height());
    };
    switch (subControl) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return span(start, thumb);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + thumb, length - start - thumb);
    default:
        // No arrow buttons and no first/last buttons.
        return {};
    }
}

void ThinScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar->rect, Palette::withOpacity(Palette::white(), 0.03));
    if (bar->maximum > bar->minimum) {
        const bool pressed = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
        const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
        // The thumb is inset 2 pixels on each side and rounded by half its shorter side, which
        // gives a pill shape.
        const QRectF thumb = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        painter->setPen(Qt::NoPen);
        // The grey brightens from 0.35 at rest to 0.45 on hover and 0.55 while pressed.
        painter->setBrush(Palette::grey(pressed ? 0.55 : hovered ? 0.45 : 0.35));
        painter->drawRoundedRect(thumb, radius, radius);
    }
    painter->restore();
}
