#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QRectF>
#include <QStringList>

// What the clip area shows while Auto-Mode is on: one tile per loaded folder, six to a row, in a
// vertical scroll view. It only shows the folders it is given; nothing in it reacts to the
// pointer. Only the rows in view are painted.
class AutoModeGridView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int tilesPerRow = 6;
    static constexpr qreal spacing = 4;
    static constexpr int minimumViewHeight = 180;

    explicit AutoModeGridView(QWidget *parent = nullptr);

    const QStringList &folders() const { return m_folders; }
    // A different number of folders is a fresh grid, scrolled to its top. clipCounts holds the
    // number of clips of each folder, in the same order; it is not painted, but assistive
    // technology tells it with the folder's name.
    void setFolders(const QStringList &folders, const QList<int> &clipCounts = {});
    // The clips of the folder at index, 0 when not told.
    int clipCount(int index) const { return m_clipCounts.value(index); }

    // Every row has six equal cells, a short last row keeping its tiles at the size of full
    // rows; the frames are in the coordinates of the whole grid content.
    QRectF tileFrame(int index) const;
    qreal rowHeight() const;
    int rowCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal cellWidth() const;
    void updateScrollRange();

    QStringList m_folders;
    QList<int> m_clipCounts;
};
