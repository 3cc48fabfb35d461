#pragma once

#include <QMimeData>
#include <QPoint>
#include <QWidget>

class QVBoxLayout;

// The framed clip panel: a tap target and the drop target for local files. It only reports;
// the window decides what a tap or a drop does.
class DropPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 4;
    static constexpr qreal borderWidth = 6;

    explicit DropPanel(QWidget *parent = nullptr);

    // A lit panel draws its border in full accent blue, else at 0.4 opacity.
    bool isLit() const { return m_lit; }
    void setLit(bool lit);
    // The clip area: a column (spacing 8, padding 12) the window fills.
    QVBoxLayout *contentLayout() const { return m_content; }
    // What a click on the panel does: it reports a tap.
    void tap() { emit tapped(); }

signals:
    void tapped();
    // True while a drag of local files hovers over the panel.
    void targetedChanged(bool targeted);
    // Delivered while the drop event runs; the mime data is gone afterwards.
    void dropped(const QMimeData *mime);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptDrag(QDropEvent *event);
    void setTargeted(bool targeted);

    QVBoxLayout *m_content = nullptr;
    bool m_lit = false;
    bool m_targeted = false;
    bool m_pressed = false;
    QPoint m_pressPos;
};
