#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Benchmarks that paint at 1x and 2x run offscreen with two screens, the second at twice the
// pixels per point. Call before the application is made: it writes the screens to path and points
// the offscreen platform at them (unless another platform is asked for). False when it could not.
inline bool useOffscreenScreensAt1xAnd2x(const QString &path)
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    if (platform != QLatin1String("offscreen"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({ "screens": [
        { "name": "1x", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
        { "name": "2x", "x": 1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2 } ] })");
    file.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(path).toLocal8Bit());
    return true;
}
