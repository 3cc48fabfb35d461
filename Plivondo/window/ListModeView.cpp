/*
 * Stacks the header over the rows with no margin or spacing, the rows taking all spare height.
 * setWidths passes one widths value to both, so each title lines up over its cells.
 */
#include "ListModeView.h"

#include "ClipListHeaderView.h"
#include "ListModeAccessible.h"
#include "ListRowsView.h"

#include <QVBoxLayout>

ListModeView::ListModeView(QWidget *parent)
    : QWidget(parent), m_header(new ClipListHeaderView(this)), m_rows(new ListRowsView(this))
{
    ListModeAccessible::install();
    m_header->setObjectName(QStringLiteral("listHeader"));
    m_rows->setObjectName(QStringLiteral("listRows"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_rows, 1);
}

void ListModeView::setWidths(const ListColumnWidths &widths)
{
    m_header->setWidths(widths);
    m_rows->setWidths(widths);
}
