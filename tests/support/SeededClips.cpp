/*
 * Builds clip records in memory with fixed video facts and seeds a store with them in one append.
 */
#include "support/SeededClips.h"

#include "support/ClipStoreTestAccess.h"

namespace SeededClips {

ClipFile make(int serial, const QString &folder)
{
    ClipFile clip;
    clip.id = QUuid::createUuid();
    // Zero-padded to four digits: serial 7 gives A0007.mov, and serials from 10000 up get five
    // digits.
    clip.originalName = QStringLiteral("A%1.mov").arg(serial, 4, 10, QLatin1Char('0'));
    clip.url = folder + QLatin1Char('/') + clip.originalName;
    clip.sourceFolder = folder;
    clip.displayFolder = folder;
    // Sizes grow by 7 MiB per serial (7340032 = 7 × 1048576): serial 0 is 7 MiB, serial 1 is 14
    // MiB.
    clip.fileSize = qint64(serial + 1) * 7340032;
    clip.resolution = QStringLiteral("3840x2160");
    clip.fps = QStringLiteral("25");
    clip.duration = QStringLiteral("00:01:12");
    clip.timecodeStart = QStringLiteral("10:00:00:00");
    clip.colorProfile = QStringLiteral("Rec.709");
    clip.colorPrimaries = QStringLiteral("ITU-R BT.709");
    clip.cameraModel = QStringLiteral("Canon EOS R5");
    clip.lensInfo = QStringLiteral("RF24-70mm F2.8 L IS USM");
    return clip;
}

QList<ClipFile> seed(ClipStore &store, int count, const QString &folder)
{
    QList<ClipFile> clips;
    clips.reserve(count);
    for (int i = 0; i < count; ++i)
        clips.append(make(i, folder));
    // One append for the whole list rather than one per clip.
    ClipStoreTestAccess::append(store, clips);
    store.setSelectedIDs(store.selectedIDs());
    return clips;
}

} // namespace SeededClips
