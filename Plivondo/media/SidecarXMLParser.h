#pragma once

#include <QByteArray>
#include <QString>

// Reads the XML file a camera writes next to a clip: colour settings, lens, camera model,
// ISO, white balance, codec and start timecode. Never fails; a field the sidecar does not
// give is "". Safe on any thread.
class SidecarXMLParser
{
public:
    struct CameraMetadata
    {
        QString colorProfile;
        QString colorPrimaries;
        QString lens;
        QString camera;
        QString iso;
        QString whiteBalance;
        QString codec;
        QString timecode;

        friend bool operator==(const CameraMetadata &, const CameraMetadata &) = default;
    };

    // Looks for <base>.xml, <base>.XML, then <base>M01.xml next to the clip, each matched
    // without regard to case when no file has exactly that name. The first one found that
    // can be read is parsed, and the search ends there even when it is malformed.
    static CameraMetadata parse(const QString &clipPath);

    // Parses one document; what was read before an error is kept. A document that declares
    // entities is not expanded: the parse stops at its DTD.
    static CameraMetadata parseDocument(const QByteArray &xml);
};
