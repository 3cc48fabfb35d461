#include "ContentView.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plivondo"));
    ContentView view;
    view.show();
    return app.exec();
}
