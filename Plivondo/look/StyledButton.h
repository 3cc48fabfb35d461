#pragma once

#include <QColor>
#include <QMargins>
#include <QPushButton>

#include <optional>

class QPainter;

// A push button drawn entirely from its label and pressed state: the body the window's filled
// and outlined button styles share. Enabled and focus states do not change its look.
class StyledButton : public QPushButton
{
    Q_OBJECT

public:
    struct Look
    {
        QColor text;
        std::optional<QColor> fill;
        // Stroked 0.5 inside the edge; the backdrop shows through when there is no fill.
        std::optional<QColor> border;
        qreal tracking = 0;
        QMargins padding;
        qreal pressedOpacity = 1;
    };

    static constexpr qreal cornerRadius = 3;

    StyledButton(const Look &look, const QString &text, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    // The body of a button in this look, also for views that paint buttons of their own (one
    // per row of a long list): the padded label's size and the label drawn into a rectangle.
    static QFont lookFont(const Look &look);
    static QSize bodySize(const Look &look, const QString &text);
    static void paintBody(QPainter &painter, const QRectF &bounds, const Look &look, const QString &text,
                          bool pressed);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void setLook(const Look &look);
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};
