/*
 * Turns a clip list into folder groups and rows, places the rows for a width, and maps between
 * clip ids, clip indexes, shown positions, rows and content coordinates. build must come before
 * place: it makes the groups in first-seen order, the per-clip group and place arrays, the members
 * array listing clip indexes group by group, and rows of up to six cards, one header-only row per
 * collapsed group. place gives each row its top and height from a Metrics, which headerRect and
 * cardRect also read. The binary searches rely on rows and groups staying in that order.
 */
#include "GridLayout.h"

#include <algorithm>

GridLayout::Metrics GridLayout::metricsFor(int width, int spacing, int headerHeight, int (*cardHeightFor)(int))
{
    Metrics m;
    m.width = std::max(0, width);
    m.spacing = spacing;
    m.headerHeight = headerHeight;
    // Example: width 1000, spacing 4 gives (1000 - 20) / 6 = 163 by integer division; at least 1
    // so cardHeightFor always gets a positive width.
    m.cardWidth = std::max(1, (m.width - (cardsPerRow - 1) * spacing) / cardsPerRow);
    m.cardHeight = cardHeightFor(m.cardWidth);
    // The remainder of that division is split on both sides: 1000 - (978 + 20) = 2, so left is 1.
    // Too narrow a width gives 0, and the row runs past the right edge.
    m.left = std::max(0, (m.width - (cardsPerRow * m.cardWidth + (cardsPerRow - 1) * spacing)) / 2);
    return m;
}

void GridLayout::build(const QList<ClipFile> &clips, const QSet<QString> &collapsedFolders)
{
    const qsizetype n = clips.size();
    m_groups.clear();
    m_rows.clear();
    m_groupOf.resize(n);
    m_placeInGroup.resize(n);
    m_indexOf.clear();
    m_indexOf.reserve(n);

    // Folders are told apart by their text as stored, not by a normalised path; groups come in
    // the order their first clip appears.
    QHash<QString, int> groupOfFolder;
    int lastGroup = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const ClipFile &clip = clips[i];
        // QHash::insert replaces, so a duplicated id maps to its last index.
        m_indexOf.insert(clip.id, int(i));
        // Clips of one folder mostly follow each other: comparing with the last folder spares
        // hashing a long path for nearly every clip.
        if (lastGroup >= 0 && clip.sourceFolder == m_groups[lastGroup].folder) {
            m_groupOf[i] = lastGroup;
            m_placeInGroup[i] = m_groups[lastGroup].count++;
            continue;
        }
        // A folder seen before but not just before joins its existing group, so scattered clips of
        // one folder still form one group; dropRoot comes from its first clip only.
        auto found = groupOfFolder.constFind(clip.sourceFolder);
        int g;
        if (found == groupOfFolder.cend()) {
            g = int(m_groups.size());
            groupOfFolder.insert(clip.sourceFolder, g);
            Group group;
            group.folder = clip.sourceFolder;
            group.dropRoot = clip.displayFolder;
            group.isCollapsed = collapsedFolders.contains(clip.sourceFolder);
            m_groups.append(group);
        } else {
            g = *found;
        }
        m_groupOf[i] = g;
        m_placeInGroup[i] = m_groups[g].count++;
        lastGroup = g;
    }
    // first is the running total of counts, so the groups tile members; shownBefore skips
    // collapsed counts. Example: counts 3, 5 (collapsed) and 2 give first 0, 3, 8 and shownBefore
    // 0, 3, 3, with 5 shown.
    int start = 0;
    int shown = 0;
    for (Group &group : m_groups) {
        group.first = start;
        start += group.count;
        group.shownBefore = shown;
        if (!group.isCollapsed)
            shown += group.count;
    }
    m_shownCardCount = shown;
    ++m_generation;
    m_members.resize(n);
    // Each clip lands at its group's start plus its place, so within a group the list order is
    // kept.
    for (qsizetype i = 0; i < n; ++i)
        m_members[m_groups[m_groupOf[i]].first + m_placeInGroup[i]] = int(i);

    for (int g = 0; g < m_groups.size(); ++g) {
        Group &group = m_groups[g];
        group.firstRow = int(m_rows.size());
        // A group exists only once it has a clip, so members[first] is valid; a collapsed group's
        // single row takes its first clip's id.
        const QUuid firstID = clips[m_members[group.first]].id;
        if (group.isCollapsed) {
            m_rows.append(Row{g, group.first, 0, true, firstID, 0, 0});
            continue;
        }
        // Example: 14 cards make rows of 6, 6 and 2, only the first flagged as first in its
        // folder.
        for (int s = 0; s < group.count; s += cardsPerRow) {
            const int cards = std::min(cardsPerRow, group.count - s);
            m_rows.append(Row{g, group.first + s, cards, s == 0, clips[m_members[group.first + s]].id, 0, 0});
        }
    }
    // The height stays 0 until place runs with the new rows.
    m_contentHeight = 0;
}

void GridLayout::place(const Metrics &metrics)
{
    m_metrics = metrics;
    int y = 0;
    for (int r = 0; r < m_rows.size(); ++r) {
        Row &row = m_rows[r];
        // Spacing goes between rows, never above the first.
        if (r > 0)
            y += metrics.spacing;
        row.top = y;
        int height = 0;
        // Example with header 34, spacing 4 and card 120: a folder's first row is 158, its later
        // rows 120, a collapsed folder's row 34.
        if (row.isFirstInFolder)
            height += metrics.headerHeight;
        if (row.cardCount > 0)
            height += (row.isFirstInFolder ? metrics.spacing : 0) + metrics.cardHeight;
        row.height = height;
        y += height;
    }
    m_contentHeight = y;
}

int GridLayout::rowOfClip(const QUuid &id) const
{
    const int index = indexOf(id);
    if (index < 0)
        return -1;
    const Group &group = m_groups[m_groupOf[index]];
    if (group.isCollapsed)
        return group.firstRow;
    // Example: the clip at place 13 in its group is on the group's third row.
    return group.firstRow + m_placeInGroup[index] / cardsPerRow;
}

int GridLayout::shownIndexOf(int clipIndex) const
{
    const Group &group = m_groups[m_groupOf[clipIndex]];
    // clipIndex is not range-checked; it must be below the built list's size.
    return group.isCollapsed ? -1 : group.shownBefore + m_placeInGroup[clipIndex];
}

int GridLayout::groupAtShown(int shownIndex) const
{
    if (shownIndex < 0 || shownIndex >= m_shownCardCount)
        return -1;
    // The last group that starts at or before the place; a collapsed group starts where the
    // next one does, so it is never the one found.
    const auto after = std::upper_bound(m_groups.cbegin(), m_groups.cend(), shownIndex,
                                        [](int at, const Group &group) { return at < group.shownBefore; });
    return int(after - m_groups.cbegin()) - 1;
}

int GridLayout::clipAtShown(int shownIndex) const
{
    const int g = groupAtShown(shownIndex);
    if (g < 0)
        return -1;
    const Group &group = m_groups[g];
    // The place's offset within the group, added to the group's start in members.
    return m_members[group.first + shownIndex - group.shownBefore];
}

int GridLayout::rowAt(int y) const
{
    const auto found = std::upper_bound(m_rows.cbegin(), m_rows.cend(), y,
                                        [](int at, const Row &row) { return at < row.top + row.height; });
    return found == m_rows.cend() ? -1 : int(found - m_rows.cbegin());
}

GridLayout::Around GridLayout::clipsAround(const QList<ClipFile> &clips, int top, int bottom, int margin) const
{
    Around around;
    const auto take = [&](const Row &r, QList<QUuid> &into) {
        for (int k = 0; k < r.cardCount; ++k)
            into.append(clips[clipAt(r.first + k)].id);
    };
    const int rowCount = int(m_rows.size());
    // A row that bottom falls inside is partly in view, so the walk starts after it; when bottom
    // lies in a gap, rowAt already gives the row below it.
    int row = rowAt(bottom);
    if (row >= 0 && m_rows[row].top <= bottom)
        ++row;
    for (; row >= 0 && row < rowCount && m_rows[row].top <= bottom + margin; ++row)
        take(m_rows[row], around.below);
    const int inView = rowAt(top);
    // The row at top is partly in view, so the walk starts one above it, or at the last row when
    // top is past every row, and goes up while a row ends within margin above top.
    for (row = (inView < 0 ? rowCount : inView) - 1; row >= 0 && m_rows[row].top + m_rows[row].height > top - margin; --row)
        take(m_rows[row], around.above);
    return around;
}

QRect GridLayout::headerRect(int row) const
{
    const Row &r = m_rows[row];
    // The header spans the width between the centred margins, at the row's top.
    return QRect(m_metrics.left, r.top, m_metrics.width - 2 * m_metrics.left, m_metrics.headerHeight);
}

QRect GridLayout::cardRect(int row, int card) const
{
    const Row &r = m_rows[row];
    // On a folder's first row the cards sit below the header and one spacing.
    const int top = r.top + (r.isFirstInFolder ? m_metrics.headerHeight + m_metrics.spacing : 0);
    return QRect(m_metrics.left + card * (m_metrics.cardWidth + m_metrics.spacing), top, m_metrics.cardWidth,
                 m_metrics.cardHeight);
}
