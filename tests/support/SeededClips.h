#pragma once

#include "ClipStore.h"

#include <QList>
#include <QString>

// Clips of a camera card without files behind them, for views that only show records: names
// A0000.mov, A0001.mov, ... with the facts a video clip carries.
namespace SeededClips {

ClipFile make(int serial, const QString &folder = QStringLiteral("/media/card/DCIM/100CANON"));
// Appends count such clips to the store at once and publishes the change.
QList<ClipFile> seed(ClipStore &store, int count, const QString &folder = QStringLiteral("/media/card/DCIM/100CANON"));

} // namespace SeededClips
