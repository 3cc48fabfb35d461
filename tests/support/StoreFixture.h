#pragma once

#include "ClipStore.h"

#include "support/ClipStoreTestAccess.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QTest>

// A store with scripted dialogs over a temporary tree, for one test function; the store goes
// first.
struct StoreFixture
{
    TempTree tree;
    ScriptedStoreDialogs dialogs;
    ClipStore store;

    StoreFixture() { store.setDialogs(&dialogs); }

    // Until no import, rename, move, strip or restore is under way and every result is in.
    bool settle()
    {
        return QTest::qWaitFor([&] { return ClipStoreTestAccess::isQuiet(store); }, Waits::hangMs);
    }
};
