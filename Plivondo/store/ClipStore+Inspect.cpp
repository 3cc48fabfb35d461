#include "ClipStore.h"

#include "MediaInfoLoader.h"
#include "SidecarXMLParser.h"

// The media facts and thumbnail of one file for the import. Runs on a worker thread and
// touches no store state, so several files may be inspected side by side. The calls run one
// after another in a fixed order; none of them fails.
ClipStore::Inspection ClipStore::inspectFile(const QString &file, ClipFileType kind, bool thumbnailWanted)
{
    Inspection result;
    // A photograph is read once for its size and its picture, a movie's or a sound's container
    // is opened once for its facts and its picture.
    MediaInfoLoader::StillFacts still;
    MediaInfoLoader::MediaFacts media;
    if (kind == ClipFileType::image) {
        still = MediaInfoLoader::loadStill(file, thumbnailWanted);
        result.resolution = still.resolution;
    } else {
        media = MediaInfoLoader::loadMedia(file, kind, thumbnailWanted);
        result.resolution = media.resolution;
    }
    const VideoInfo &video = media.video;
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
        if (media.bwf)
            result.cameraModel = media.bwf->originator;
    }

    if (thumbnailWanted)
        result.thumbnail = kind == ClipFileType::image ? still.thumbnail : media.thumbnail;
    return result;
}
