#pragma once

#include <QColor>
#include <QWidget>

// One line of plain text that asks for its whole width but, given less, ends in an ellipsis
// rather than pushing its neighbours out of the row. The whole text stays its accessible name
// and, while it is cut, its tooltip.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    ElidedLabel(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    QColor colour() const { return m_colour; }
    // What is drawn at the present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();

    QString m_text;
    QColor m_colour;
};
