#include "ClipGridAccessible.h"

#include "ClipGridView.h"


namespace {

// One folder header's collapse button.
class HeaderButtonAccessible : public PaintedButtonAccessible
{
public:
    HeaderButtonAccessible(ClipGridView *grid, const QString &folder) : PaintedButtonAccessible(grid), m_folder(folder)
    {
    }

    bool isValid() const override { return grid() && grid()->headerState(m_folder).has_value(); }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<ClipGridView::HeaderState> header = grid() ? grid()->headerState(m_folder) : std::nullopt;
        if (!header)
            return {};
        switch (t) {
        case QAccessible::Name:
            return header->label;
        case QAccessible::Description:
            return header->counts;
        case QAccessible::Help:
            return m_folder;
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        const std::optional<QRect> button = grid() ? grid()->collapseButtonRect(m_folder) : std::nullopt;
        return button ? onScreen(grid()->viewport(), grid()->toViewport(*button)) : QRect();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const std::optional<ClipGridView::HeaderState> header = grid() ? grid()->headerState(m_folder) : std::nullopt;
        if (!header) {
            s.invalid = true;
            return s;
        }
        s.expandable = true;
        s.expanded = !header->isCollapsed;
        s.collapsed = header->isCollapsed;
        const QRect shown = grid()->toViewport(*grid()->collapseButtonRect(m_folder));
        s.offscreen = !grid()->viewport()->rect().intersects(shown);
        return s;
    }

protected:
    void press() override { grid()->toggleCollapsed(m_folder); }

private:
    ClipGridView *grid() const { return static_cast<ClipGridView *>(view()); }

    QString m_folder;
};

} // namespace

ClipGridAccessible::ClipGridAccessible(ClipGridView *grid) : QAccessibleWidget(grid, QAccessible::List) {}

ClipGridAccessible::~ClipGridAccessible() = default;

void ClipGridAccessible::install()
{
    installAccessibleFactory<ClipGridView, ClipGridAccessible>();
}

ClipGridView *ClipGridAccessible::grid() const
{
    return static_cast<ClipGridView *>(widget());
}

int ClipGridAccessible::headerCount() const
{
    return int(grid()->headerFolders().size());
}

int ClipGridAccessible::childCount() const
{
    return headerCount() + QAccessibleWidget::childCount();
}

QAccessibleInterface *ClipGridAccessible::child(int index) const
{
    const QStringList folders = grid()->headerFolders();
    if (index < 0)
        return nullptr;
    if (index >= folders.size())
        return QAccessibleWidget::child(index - int(folders.size()));
    const QString &folder = folders[index];
    return m_headers.button(folder, [&] { return new HeaderButtonAccessible(grid(), folder); });
}

int ClipGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QStringList folders = grid()->headerFolders();
    for (int i = 0; i < folders.size(); ++i) {
        if (m_headers.isButtonOf(folders[i], child))
            return i;
    }
    const int other = QAccessibleWidget::indexOfChild(child);
    return other < 0 ? -1 : int(folders.size()) + other;
}
