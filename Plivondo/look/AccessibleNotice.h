#pragma once

class QObject;

// What assistive technology is told when a view changes what it paints; nothing while no client
// listens, so a view may tell it on every change.
namespace AccessibleNotice {

// The view's painted children were replaced: a client reads them again. For views of a few
// children only: the desktop bridge answers it by announcing every child anew.
void childrenChanged(QObject *view);

// The rows of a table view were replaced, as an item model's reset tells it: a client of a table
// caches none of its cells and asks again, and nothing is done per row, however many there are.
void rowsReplaced(QObject *table);

} // namespace AccessibleNotice
