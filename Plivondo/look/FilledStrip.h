#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A strip of the window's main column: a plain rectangle of colour (a rule, a header or bar
// background) behind whatever the strip holds. Without a colour the backdrop shows through.
class FilledStrip : public QWidget
{
    Q_OBJECT

public:
    explicit FilledStrip(std::optional<QColor> fill, QWidget *parent = nullptr);

    std::optional<QColor> fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_fill;
};
