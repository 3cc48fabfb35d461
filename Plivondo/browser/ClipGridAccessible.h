#pragma once

#include "PaintedButtonAccessible.h"

#include <QAccessibleWidget>
#include <QString>

class ClipGridView;

// What assistive technology sees of the grid: besides its scroll bars, one button per folder
// header, named by the folder's label as painted, described by its counts, that collapses or
// expands the folder when pressed. The headers are painted, so they are offered here instead of
// being widgets of their own.
class ClipGridAccessible : public QAccessibleWidget
{
public:
    explicit ClipGridAccessible(ClipGridView *grid);
    ~ClipGridAccessible() override;

    // Makes the grid answer with this interface.
    static void install();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    ClipGridView *grid() const;
    int headerCount() const;

    mutable PaintedButtons<QString> m_headers;
};
