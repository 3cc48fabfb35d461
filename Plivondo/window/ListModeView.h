#pragma once

#include "ListColumnWidths.h"

#include <QWidget>

class ClipListHeaderView;
class ListRowsView;

// List mode as the clip area shows it: the column header over the scrolling rows, both at the
// same column widths.
class ListModeView : public QWidget
{
    Q_OBJECT

public:
    explicit ListModeView(QWidget *parent = nullptr);

    ClipListHeaderView *header() const { return m_header; }
    ListRowsView *rows() const { return m_rows; }
    void setWidths(const ListColumnWidths &widths);

private:
    ClipListHeaderView *m_header = nullptr;
    ListRowsView *m_rows = nullptr;
};
