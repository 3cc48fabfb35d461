#include "ClipStore.h"

#include "BWFReader.h"
#include "MediaInfoLoader.h"
#include "SidecarXMLParser.h"

// The media facts and thumbnail of one file for the import. Runs on a worker thread and
// touches no store state, so several files may be inspected side by side. The calls run one
// after another in a fixed order; none of them fails.
ClipStore::Inspection ClipStore::inspectFile(const QString &file, ClipFileType kind, bool thumbnailWanted)
{
    Inspection result;
    // A photograph is read once for its size and its picture.
    MediaInfoLoader::StillFacts still;
    if (kind == ClipFileType::image) {
        still = MediaInfoLoader::loadStill(file, thumbnailWanted);
        result.resolution = still.resolution;
    } else {
        result.resolution = MediaInfoLoader::loadResolution(file, kind);
    }
    const VideoInfo video = MediaInfoLoader::loadVideoInfo(file, kind);
    result.fps = video.fps;
    result.duration = video.duration;

    // Colour, camera and lens come from the sidecar alone; its timecode only stands in for
    // one the media does not carry.
    const SidecarXMLParser::CameraMetadata sidecar = SidecarXMLParser::parse(file);
    result.timecodeStart = video.timecode.isEmpty() ? sidecar.timecode : video.timecode;
    result.colorProfile = sidecar.colorProfile;
    result.colorPrimaries = sidecar.colorPrimaries;
    result.cameraModel = sidecar.camera;
    result.lensInfo = sidecar.lens;

    if (kind == ClipFileType::audio && result.cameraModel.isEmpty()) {
        if (const std::optional<BWFInfo> bwf = readBWFInfo(file))
            result.cameraModel = bwf->originator;
    }

    if (thumbnailWanted)
        result.thumbnail = kind == ClipFileType::image ? still.thumbnail : MediaInfoLoader::loadThumbnail(file, kind);
    return result;
}
