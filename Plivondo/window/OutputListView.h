#pragma once

#include "OutputRowView.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QUuid>

// The output list: one painted row per clip with pending tags, only the visible ones drawn, so
// that ten thousand rows cost what twenty do. A row's "Restore" is hit-tested, not a widget.
// From the keyboard, the arrows pick a row and Space, Return or Delete press its "Restore".
class OutputListView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int rowSpacing = 4;

    explicit OutputListView(QWidget *parent = nullptr);

    void setRows(const QList<OutputRowView> &rows);
    const QList<OutputRowView> &rows() const { return m_rows; }

    // Row geometry in viewport coordinates, at the current scroll position.
    QRect rowRect(qsizetype index) const;
    qsizetype rowAt(const QPoint &viewportPos) const;
    // The row the keyboard acts on, -1 when none.
    qsizetype currentRow() const { return m_current; }
    void setCurrentRow(qsizetype index);
    // The row of the clip, -1 when it is not listed.
    qsizetype rowOf(const QUuid &clipID) const;
    // What a click on the clip's "Restore" does, where the clip is listed.
    void pressRestore(const QUuid &clipID);

    QSize sizeHint() const override;

signals:
    void restoreClicked(const QUuid &clipID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static int pitch();
    int contentHeight() const;
    void updateScrollRange();
    void ensureVisible(qsizetype index);
    // The row whose "Restore" is under pos, -1 when none.
    qsizetype restoreAt(const QPoint &viewportPos) const;

    QList<OutputRowView> m_rows;
    qsizetype m_current = -1;
    // The row whose "Restore" is held down, and whether the pointer is still over it.
    qsizetype m_pressed = -1;
    bool m_pressedInside = false;
};
