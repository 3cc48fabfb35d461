#pragma once

#include "ContentView.h"

#include <QTest>

// The window at the size it opens at, shown and exposed before anything is timed.
inline void showAtIdealSize(ContentView &view)
{
    view.resize(ContentView::idealWidth, ContentView::idealHeight);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        qFatal("window not shown");
}
