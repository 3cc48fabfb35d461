#include "ClipGridAccessible.h"

#include "ClipGridView.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace {

// One folder header's collapse button.
class HeaderButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    HeaderButtonAccessible(ClipGridView *grid, const QString &folder) : m_grid(grid), m_folder(folder) {}

    bool isValid() const override { return m_grid && m_grid->headerState(m_folder).has_value(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_grid.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<ClipGridView::HeaderState> header = m_grid ? m_grid->headerState(m_folder) : std::nullopt;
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
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!m_grid)
            return {};
        const std::optional<QRect> button = m_grid->collapseButtonRect(m_folder);
        if (!button)
            return {};
        const QRect shown = m_grid->toViewport(*button);
        return QRect(m_grid->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const std::optional<ClipGridView::HeaderState> header = m_grid ? m_grid->headerState(m_folder) : std::nullopt;
        if (!header) {
            s.invalid = true;
            return s;
        }
        s.expandable = true;
        s.expanded = !header->isCollapsed;
        s.collapsed = header->isCollapsed;
        const QRect shown = m_grid->toViewport(*m_grid->collapseButtonRect(m_folder));
        s.offscreen = !m_grid->viewport()->rect().intersects(shown);
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_grid)
            m_grid->toggleCollapsed(m_folder);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<ClipGridView> m_grid;
    QString m_folder;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ClipGridView") && object && object->isWidgetType())
        return new ClipGridAccessible(static_cast<ClipGridView *>(object));
    return nullptr;
}

} // namespace

ClipGridAccessible::ClipGridAccessible(ClipGridView *grid) : QAccessibleWidget(grid, QAccessible::List) {}

ClipGridAccessible::~ClipGridAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_headers))
        QAccessible::deleteAccessibleInterface(id);
}

void ClipGridAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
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
    auto found = m_headers.constFind(folder);
    if (found != m_headers.cend()) {
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(*found))
            return known;
    }
    QAccessibleInterface *header = new HeaderButtonAccessible(grid(), folder);
    m_headers.insert(folder, QAccessible::registerAccessibleInterface(header));
    return header;
}

int ClipGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const QStringList folders = grid()->headerFolders();
    for (int i = 0; i < folders.size(); ++i) {
        const auto found = m_headers.constFind(folders[i]);
        if (found != m_headers.cend() && QAccessible::accessibleInterface(*found) == child)
            return i;
    }
    const int other = QAccessibleWidget::indexOfChild(child);
    return other < 0 ? -1 : int(folders.size()) + other;
}
