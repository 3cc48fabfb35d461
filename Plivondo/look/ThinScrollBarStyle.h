#pragma once

#include <QProxyStyle>

// Scroll bars as the dark window wants them: a thin rounded thumb on a faint track, without
// arrow buttons, so the grid, the list and the output rows keep their width for content.
// Everything else is drawn by the style underneath.
class ThinScrollBarStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int extent = 10;
    static constexpr int minimumThumb = 28;

    explicit ThinScrollBarStyle(QStyle *base = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
