#include "Plivondo2App.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The program reads no command line: Qt gets the program's name alone, so that options such
    // as -reverse, -stylesheet or -platform change nothing.
    int qtArgc = argc > 0 ? 1 : 0;
    char *qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Plivondo"));
    Plivondo2App::applyLook(application);
    Plivondo2App app;
    app.show();
    return application.exec();
}
