#pragma once

#include "ClipFile.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The thumbnail grid's rows held as indexes into its clip list, with the place of every row: what
// the grid paints, hit-tests and scrolls by. Built again only when the clips or the collapsed
// folders change, placed again only when the width changes; a point finds its row by binary search.
class GridLayout
{
public:
    static constexpr int cardsPerRow = 6;

    // One source folder's clips: members[first .. first + count) are their indexes, in list order.
    struct Group
    {
        QString folder;
        QString dropRoot;
        int first = 0;
        int count = 0;
        bool isCollapsed = false;
        int firstRow = 0;
        // Cards shown by the groups before this one (a collapsed group shows none).
        int shownBefore = 0;
    };

    struct Row
    {
        int group = 0;
        // members[first .. first + cardCount) are the row's cards; none for a collapsed folder.
        int first = 0;
        int cardCount = 0;
        bool isFirstInFolder = false;
        QUuid id;
        // Placed: the row's top in the grid's content and its height (its header included).
        int top = 0;
        int height = 0;
    };

    // Sizes of what a row is made of, for one width of the grid.
    struct Metrics
    {
        int width = 0;
        int cardWidth = 0;
        int cardHeight = 0;
        int headerHeight = 0;
        int spacing = 4;
        // Where the first card of a row starts: the cards are centred in the width.
        int left = 0;
    };

    // Six cards and five gaps across the width; each card as wide as a sixth of what is left.
    static Metrics metricsFor(int width, int spacing, int headerHeight, int (*cardHeightFor)(int cardWidth));

    void build(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders);
    void place(const Metrics &metrics);

    const QList<Group> &groups() const { return m_groups; }
    const QList<Row> &rows() const { return m_rows; }
    const Metrics &metrics() const { return m_metrics; }
    // The clip index of member position m.
    int clipAt(int member) const { return m_members[member]; }
    int contentHeight() const { return m_contentHeight; }
    // Counts the builds: what was derived from the rows holds while it stays the same.
    quint64 generation() const { return m_generation; }

    // The cards shown, in their order: every group's clips, except those of collapsed groups.
    int shownCardCount() const { return m_shownCardCount; }
    int groupOfClip(int clipIndex) const { return m_groupOf[clipIndex]; }
    int placeInGroup(int clipIndex) const { return m_placeInGroup[clipIndex]; }
    // Where the clip's card stands among the cards shown; -1 when its group is collapsed.
    int shownIndexOf(int clipIndex) const;
    // The clip index of the shown card at that place, or -1.
    int clipAtShown(int shownIndex) const;
    // The group whose cards hold that place among the shown cards, or -1.
    int groupAtShown(int shownIndex) const;

    // The clip with that id: its index in the list, or -1.
    int indexOf(const QUuid &id) const { return m_indexOf.value(id, -1); }
    // The row that shows the clip, or the row of its collapsed folder; -1 for an unknown clip.
    int rowOfClip(const QUuid &id) const;
    // The first row whose bottom lies below y (the row at y, or the one after a gap); -1 past
    // the last row.
    int rowAt(int y) const;

    // The clips (of the list the rows were built from) of the rows wholly below bottom and
    // starting within margin of it, and of those wholly above top and ending within margin of
    // it: each nearest first.
    struct Around
    {
        QList<QUuid> below;
        QList<QUuid> above;
    };
    Around clipsAround(const QList<ClipFile> &clips, int top, int bottom, int margin) const;

    // In content coordinates, as placed.
    QRect headerRect(int row) const;
    QRect cardRect(int row, int card) const;

private:
    QList<int> m_members;
    QList<Group> m_groups;
    QList<Row> m_rows;
    // Per clip index: its group and its place in the group.
    QList<int> m_groupOf;
    QList<int> m_placeInGroup;
    QHash<QUuid, int> m_indexOf;
    Metrics m_metrics;
    int m_contentHeight = 0;
    int m_shownCardCount = 0;
    quint64 m_generation = 0;
};
