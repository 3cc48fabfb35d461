#pragma once

#include "ClipStore.h"

// Store tests work on placeholder files whose media facts do not matter; the real inspection
// would run the tools on every one of them.
inline void usePlaceholderInspection()
{
    ClipStore::setInspectorForTesting([](const QString &, ClipFileType, bool) { return ClipStore::Inspection{}; });
}
