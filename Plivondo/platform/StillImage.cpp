#include "StillImage.h"

#include "DngDefaultCrop.h"
#include "JpegCodec.h"
#include "RawShownArea.h"
#include "RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <libheif/heif.h>
#include <libraw/libraw.h>

#include <memory>
#include <mutex>

namespace {

enum class Route { qt, raw, heif };

Route routeFor(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString ext = dot > slash + 1 ? path.mid(dot + 1).toLower() : QString();
    static const QStringList raws = {QStringLiteral("arw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                     QStringLiteral("nef"), QStringLiteral("dng"), QStringLiteral("raw")};
    if (raws.contains(ext))
        return Route::raw;
    if (ext == QLatin1String("heic") || ext == QLatin1String("heif"))
        return Route::heif;
    return Route::qt;
}

// Scales down (never up) to fit within box, keeping the aspect and at least one pixel a side.
QSize fittedSize(const QSize &size, const QSize &box)
{
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

QImage fitWithin(const QImage &image, const QSize &box)
{
    if (image.isNull() || box.isEmpty())
        return {};
    const QSize target = fittedSize(image.size(), box);
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Turns and mirrors a picture as stored into the way it is shown, by its EXIF orientation.
QImage orientUpright(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

bool isQuarterTurn(int orientation)
{
    return orientation >= 5;
}

// A file may declare any size in a few bytes; decoding it is what costs.
bool declaresTooMany(const QSize &stored)
{
    return qint64(stored.width()) * stored.height() > StillImage::mostPixels;
}

// What a still declares for showing and, when asked, its picture; both from one reading.
using Still = StillImage::Still;

// ---- JPEG, read once for its header and its DCT-reduced picture ----

// The size a picture must still cover, in the stored orientation, to fit box once turned.
QSize storedCoverage(const QSize &stored, int orientation, const QSize &box)
{
    const QSize upright = isQuarterTurn(orientation) ? stored.transposed() : stored;
    const QSize fitted = fittedSize(upright, box);
    return isQuarterTurn(orientation) ? fitted.transposed() : fitted;
}

// JpegCodec's answer: how large to decode, or nothing for a picture that is not wanted.
JpegCodec::Coverage coverageFor(const QSize &box)
{
    return [box](const JpegCodec::Header &header) {
        if (box.isEmpty() || header.size.isEmpty() || declaresTooMany(header.size))
            return QSize();
        return storedCoverage(header.size, header.orientation, box);
    };
}

Still stillFromJpeg(const QImage &stored, const JpegCodec::Header &header, const QSize &box)
{
    Still still;
    if (header.size.isEmpty())
        return still;
    still.size = isQuarterTurn(header.orientation) ? header.size.transposed() : header.size;
    if (!stored.isNull())
        still.image = fitWithin(orientUpright(stored, header.orientation), box);
    return still;
}

// ---- Qt's readers, for everything else (and JPEGs libjpeg's own colour models cannot show) ----

Still qtRead(QImageReader &reader, const QSize &box)
{
    Still still;
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return still;
    const bool quarterTurn = reader.transformation() & QImageIOHandler::TransformationRotate90;
    still.size = quarterTurn ? stored.transposed() : stored;
    if (box.isEmpty() || declaresTooMany(stored))
        return still;
    // The scaled size is in the stored orientation: the turn comes after it.
    const QSize target = fittedSize(stored, quarterTurn ? box.transposed() : box);
    if (target != stored)
        reader.setScaledSize(target);
    still.image = fitWithin(reader.read(), box);
    return still;
}

Still qtStill(const QString &path, const QSize &box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (JpegCodec::looksLikeJpeg(file.peek(3))) {
        file.close();
        JpegCodec::Header header;
        const QImage stored = JpegCodec::readFile(path, &header, coverageFor(box));
        const Still still = stillFromJpeg(stored, header, box);
        // A picture that was wanted and allowed but not decoded here may still be Qt's to read;
        // not one over the buffer budget: Qt's reader would spend the memory without a limit.
        if (!still.image.isNull() || box.isEmpty() || !still.size.isValid() || declaresTooMany(header.size)
            || header.overBudget)
            return still;
        file.open(QIODevice::ReadOnly);
    }
    QImageReader reader(&file);
    return qtRead(reader, box);
}

// ---- camera raws ----

// Opens a camera raw with a DNG's default crop applied by libraw itself, so that the sensor's
// borders never reach the picture. Half size is asked for only once the file is open: asked
// before, libraw trims its visible area to even sides (3039x2014 became 3038x2014).
std::unique_ptr<LibRaw> openRaw(const QString &path)
{
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.raw_processing_options |= LIBRAW_PROCESSING_USE_DNG_DEFAULT_CROP;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    if (raw->open_file(QFile::encodeName(path).constData()) != LIBRAW_SUCCESS)
        return {};
    raw->imgdata.params.half_size = 1;
    return raw;
}

// The area a raw is shown at, in its stored orientation. A DNG's crop is read from the file:
// libraw moves an odd crop origin to even rows and columns and trims the crop to match
// (3456x2304 became 3456x2302).
RawShownArea::Area shownArea(const QString &path, const LibRaw &raw)
{
    const libraw_image_sizes_t &sizes = raw.imgdata.sizes;
    const libraw_raw_inset_crop_t &inset = sizes.raw_inset_crop;
    RawShownArea::Layout layout;
    layout.maker = raw.imgdata.idata.maker_index;
    layout.dng = raw.imgdata.idata.dng_version != 0;
    if (layout.dng)
        layout.dngCrop = DngDefaultCrop::declaredSize(path);
    layout.frame = QSize(sizes.raw_width, sizes.raw_height);
    layout.visible = QRect(sizes.left_margin, sizes.top_margin, sizes.width, sizes.height);
    layout.insetSize = QSize(inset.cwidth, inset.cheight);
    // libraw marks an origin it was not told with 0xffff.
    if (inset.cleft != 0xffff && inset.ctop != 0xffff)
        layout.insetOrigin = QPoint(inset.cleft, inset.ctop);
    layout.rotatedSensor = raw.imgdata.rawdata.ioparams.fuji_width != 0;
    return RawShownArea::of(layout);
}

// libraw's flip as an EXIF orientation (libraw numbers them its own way).
int orientationOfFlip(int flip)
{
    static const int orientations[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? orientations[flip] : 1;
}

// A developed bitmap (8 bits, grey or RGB) as an image.
QImage imageFromProcessed(const libraw_processed_image_t *processed)
{
    if (processed && processed->type == LIBRAW_IMAGE_BITMAP && processed->bits == 8
        && (processed->colors == 3 || processed->colors == 1)) {
        const int width = processed->width, height = processed->height;
        const qsizetype bytesPerLine = qsizetype(width) * processed->colors;
        if (width <= 0 || height <= 0 || qsizetype(processed->data_size) < bytesPerLine * height)
            return {};
        const QImage view(processed->data, width, height, bytesPerLine,
                          processed->colors == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        return view.copy();
    }
    return {};
}

// The camera's own preview, as stored: a JPEG reduced in the DCT to what box needs, or a bitmap.
QImage previewOf(const libraw_processed_image_t *processed, int orientation, const QSize &box)
{
    if (!processed)
        return {};
    if (processed->type == LIBRAW_IMAGE_JPEG) {
        // The raw's own orientation is applied afterwards; the preview's is not trusted.
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(processed->data),
                                                         qsizetype(processed->data_size));
        return JpegCodec::readBytes(bytes, nullptr, [&](const JpegCodec::Header &header) {
            if (header.size.isEmpty() || declaresTooMany(header.size))
                return QSize();
            return storedCoverage(header.size, orientation, box);
        });
    }
    return imageFromProcessed(processed);
}

Still rawStill(const QString &path, const QSize &box)
{
    Still still;
    const std::unique_ptr<LibRaw> raw = openRaw(path);
    if (!raw)
        return still;
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    const RawShownArea::Area area = shownArea(path, *raw);
    const QSize visible(sizes.width, sizes.height);
    still.size = area.size;
    if (still.size.isEmpty())
        return {};
    if (sizes.flip & 4)
        still.size.transpose();
    if (box.isEmpty() || declaresTooMany(QSize(sizes.raw_width, sizes.raw_height)))
        return still;

    const int orientation = orientationOfFlip(sizes.flip);
    if (raw->unpack_thumb() == LIBRAW_SUCCESS) {
        int error = 0;
        libraw_processed_image_t *thumb = raw->dcraw_make_mem_thumb(&error);
        const QImage preview = previewOf(thumb, orientation, box);
        LibRaw::dcraw_clear_mem(thumb);
        if (!preview.isNull()) {
            still.image = fitWithin(orientUpright(preview, orientation), box);
            return still;
        }
    }

    // No usable preview: develop the sensor data at half size (a DNG's crop applied by libraw),
    // cut to a maker's declared crop where its place is known. The developed image already
    // carries the orientation.
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS)
        return still;
    int error = 0;
    libraw_processed_image_t *developed = raw->dcraw_make_mem_image(&error);
    QImage image = imageFromProcessed(developed);
    LibRaw::dcraw_clear_mem(developed);
    if (!area.withinVisible.isNull() && !image.isNull()) {
        const QRect cut = RawShownArea::inDeveloped(area.withinVisible, visible, image.size(), sizes.flip);
        if (!cut.isEmpty())
            image = image.copy(cut);
    }
    still.image = fitWithin(image, box);
    return still;
}

// ---- HEIF ----

void initHeif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

struct HeifContextFree { void operator()(heif_context *c) const { heif_context_free(c); } };
struct HeifHandleFree { void operator()(heif_image_handle *h) const { heif_image_handle_release(h); } };
struct HeifImageFree { void operator()(heif_image *i) const { heif_image_release(i); } };
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleFree>;
using HeifImage = std::unique_ptr<heif_image, HeifImageFree>;

HeifHandle openPrimaryHeif(const QString &path, HeifContext &context)
{
    initHeif();
    context.reset(heif_context_alloc());
    if (!context)
        return {};
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code
        != heif_error_Ok)
        return {};
    heif_image_handle *handle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
        return {};
    return HeifHandle(handle);
}

Still heifStill(const QString &path, const QSize &box)
{
    Still still;
    HeifContext context;
    const HeifHandle handle = openPrimaryHeif(path, context);
    if (!handle)
        return still;
    // The handle's size is the one after the file's rotation, mirror and crop; a grid's is the
    // whole picture its tiles make up.
    const QSize size(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    if (size.isEmpty())
        return still;
    still.size = size;
    if (box.isEmpty() || declaresTooMany(size))
        return still;
    heif_image *decoded = nullptr;
    if (heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return still;
    const HeifImage image(decoded);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0 || stride < width * 4)
        return still;
    const QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    still.image = fitWithin(view.copy(), box);
    return still;
}

} // namespace

StillImage::Still StillImage::read(const QString &path, const QSize &box)
{
    if (!RegularFile::isRegular(path))
        return {};
    switch (routeFor(path)) {
    case Route::raw:
        return rawStill(path, box);
    case Route::heif:
        return heifStill(path, box);
    case Route::qt:
        break;
    }
    return qtStill(path, box);
}

QSize StillImage::pixelSize(const QString &path)
{
    return read(path, QSize()).size;
}

QImage StillImage::decodeFitting(const QString &path, const QSize &box)
{
    return box.isEmpty() ? QImage() : read(path, box).image;
}
