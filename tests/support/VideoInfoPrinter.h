#pragma once

#include "VideoInfo.h"

#include <QTest>

// Lets a failed QCOMPARE of two VideoInfo values show both.
inline char *toString(const VideoInfo &info)
{
    return QTest::toString(QStringLiteral("{\"%1\", \"%2\", \"%3\"}").arg(info.fps, info.duration, info.timecode));
}
