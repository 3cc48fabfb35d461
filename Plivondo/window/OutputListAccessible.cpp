/*
 * Offers each painted output row's Restore control to assistive technology as a button.
 * OutputListAccessible reports one child per row and, for a row's clip, asks m_restores for its
 * item with a factory that builds a RestoreButtonAccessible. Each button holds a clip id, not an
 * index, and looks its row up through rowOf on every query, so it follows the clip as rows are
 * replaced and turns invalid once the clip leaves the list.
 */
#include "OutputListAccessible.h"

#include "AccessibleFactory.h"
#include "OutputListView.h"
#include "PaintedButtonAccessible.h"

namespace {

// One row's "Restore", found by its clip wherever the row has moved to.
class RestoreButtonAccessible : public PaintedButtonAccessible
{
public:
    RestoreButtonAccessible(OutputListView *list, const QUuid &clipID) : PaintedButtonAccessible(list), m_clipID(clipID)
    {
    }

    // Valid only while the list exists and still holds the clip; row() gives -1 in either other
    // case.
    bool isValid() const override { return row() >= 0; }

    QString text(QAccessible::Text t) const override
    {
        const qsizetype index = row();
        if (index < 0)
            return {};
        const OutputRowView &shown = list()->rows().at(index);
        switch (t) {
        case QAccessible::Name:
            return OutputRowView::restoreTitle;
        case QAccessible::Description: {
            QString newName;
            for (const OutputRowView::Piece &piece : shown.namePreview())
                newName += piece.text;
            // Joins the old name and the previewed new name with an arrow: pieces reading "b" and
            // ".mov" on a clip named a.mov give "a.mov → b.mov".
            return shown.clip.originalName + QString::fromUtf8(" \u2192 ") + newName;
        }
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const qsizetype index = row();
        return index < 0 ? QRect()
                         : onScreen(list()->viewport(), OutputRowView::restoreRect(list()->rowRect(index)));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const qsizetype index = row();
        if (index < 0) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = list()->hasFocus() && list()->currentRow() == index;
        // The row rectangle is already shifted by the scroll, so a row scrolled past either edge
        // misses the viewport and reads as offscreen.
        s.offscreen = !list()->viewport()->rect().intersects(list()->rowRect(index));
        return s;
    }

    const QUuid &clipID() const { return m_clipID; }

protected:
    void press() override { list()->pressRestore(m_clipID); }

private:
    OutputListView *list() const { return static_cast<OutputListView *>(view()); }
    qsizetype row() const { return list() ? list()->rowOf(m_clipID) : -1; }

    QUuid m_clipID;
};

} // namespace

OutputListAccessible::OutputListAccessible(OutputListView *list) : PaintedViewAccessible(list, QAccessible::List) {}

void OutputListAccessible::install()
{
    installAccessibleFactory<OutputListView, OutputListAccessible>();
}

OutputListView *OutputListAccessible::list() const
{
    return static_cast<OutputListView *>(widget());
}

int OutputListAccessible::paintedCount() const
{
    return int(list()->rows().size());
}

QAccessibleInterface *OutputListAccessible::paintedChild(int index) const
{
    const QUuid clipID = list()->rows().at(index).clip.id;
    return m_restores.item(clipID, [&] { return new RestoreButtonAccessible(list(), clipID); });
}

std::optional<int> OutputListAccessible::paintedIndexOf(const QAccessibleInterface *child) const
{
    const auto *restore = dynamic_cast<const RestoreButtonAccessible *>(child);
    if (!restore)
        return std::nullopt;
    // No index at all for a child that is not a restore button; -1 for one that m_restores does
    // not hold for its clip, or whose clip is no longer listed.
    return m_restores.isItemOf(restore->clipID(), child) ? int(list()->rowOf(restore->clipID())) : -1;
}
