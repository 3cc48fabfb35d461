#include "ClipGridView.h"

namespace {
// The card of a clip the grid shows, or -1: a clip of a collapsed folder has no card to work.
int shownClip(GridLayout &layout, const QUuid &clipID)
{
    const int index = layout.indexOf(clipID);
    return index >= 0 && layout.shownIndexOf(index) >= 0 ? index : -1;
}
} // namespace

void ClipGridView::clickCard(const QUuid &clipID)
{
    const int index = shownClip(layout(), clipID);
    if (index >= 0)
        plainClick(index);
}

void ClipGridView::previewCard(const QUuid &clipID)
{
    const int index = shownClip(layout(), clipID);
    if (index >= 0)
        showPreview(index);
}

void ClipGridView::revealCard(const QUuid &clipID)
{
    const int index = shownClip(layout(), clipID);
    if (index >= 0 && onReveal)
        onReveal(m_clips.at(index).url);
}
