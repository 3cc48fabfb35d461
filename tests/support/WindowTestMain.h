#pragma once

#include "ApplicationLook.h"

#include <QApplication>
#include <QTest>

// The main of a window test: the application drawn as users see it (the shipped style and dark
// palette) before the first widget exists, then the test object run as QTEST_MAIN runs it.
// Every window test ends with this instead of QTEST_MAIN; the build refuses one that does not.
#define PLIVONDO_WINDOW_TEST_MAIN(TestObject)                                                                      \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        QApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        ApplicationLook::apply(app);                                                                               \
        TestObject tc;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }
