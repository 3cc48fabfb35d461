#include "Plivondo2App.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plivondo"));
    Plivondo2App::applyLook(application);
    Plivondo2App app;
    app.show();
    return application.exec();
}
