#pragma once

class QObject;

// What assistive technology is told when a view changes what it paints; nothing while no client
// listens, so a view may tell it on every change.
namespace AccessibleNotice {

// The view's painted children were replaced: a client reads them again.
void childrenChanged(QObject *view);

} // namespace AccessibleNotice
