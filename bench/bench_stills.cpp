// The inspection of a 24-megapixel JPEG (its size and its letterboxed thumbnail, as the import
// asks for them) against the least any reader must do: libjpeg-turbo decoding the file scaled by
// the DCT to the thumbnail's size, on one thread. Both run side by side in this one process, on
// the same files, and the figures are CPU time of the measuring thread.
// Then progressive JPEGs, whose decode keeps coefficients for the whole picture: a few hundred
// bytes that declare 15800x15800, and 24-megapixel photographs. Each is inspected once and
// decoded once by libjpeg-turbo without a memory limit, with wall time and the growth of this
// process's peak resident size for each. Last, a kilobyte and a half of picture padded with a
// megabyte of comments, and one declaring as much as any picture may take, are inspected alone and
// as eight copies side by side as an import does them, each in a process of its own, with
// processor time too.
// Usage: bench_stills [rounds]

#include "ClipStore.h"
#include "InspectionApart.h"
#include "support/MediaFixtures.h"
#include "support/PeakMemory.h"
#include "support/ProcessorClock.h"
#include "support/StillFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <jpeglib.h>

namespace {

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The floor: the file read and decoded once, at the smallest DCT scale whose picture still
// covers the thumbnail's longer side (640), into 32-bit pixels.
int floorDecode(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return 0;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const unsigned longer = std::max(info.image_width, info.image_height);
    unsigned denominator = 1;
    while (denominator < 8 && longer / (denominator * 2) >= 640)
        denominator *= 2;
    info.scale_num = 1;
    info.scale_denom = denominator;
    // Four bytes a pixel either way; libjpeg turns no CMYK into RGB.
    const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = ink ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    const int width = int(info.output_width);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return width;
}

// Wall milliseconds and peak resident growth in MiB of one call.
template<typename Work>
std::pair<double, qint64> measured(PeakMemory &memory, const Work &work)
{
    memory.start();
    QElapsedTimer clock;
    clock.start();
    work();
    return {clock.nsecsElapsed() / 1e6, memory.growth() >> 20};
}

QByteArray hostile(StillFixtures::Colour colour)
{
    return StillFixtures::jpegDeclaring(StillFixtures::progressiveJpeg(QSize(64, 64), colour), QSize(15800, 15800));
}

// A kilobyte and a half of progressive picture that declares a size.
QByteArray declaring(const QSize &size)
{
    const QByteArray picture = StillFixtures::progressiveJpeg(QSize(64, 64), StillFixtures::Colour::subsampledChroma);
    return StillFixtures::jpegDeclaring(picture, size);
}

QByteArray padded()
{
    return StillFixtures::withSegments(declaring(QSize(9400, 9400)), 0xFE, 1 << 20);
}

// Small pictures that declare large ones, alone and eight copies side by side, each inspection in
// a process of its own: padded with comments, and the largest that any picture may take.
bool costlyApart(const QTemporaryDir &dir)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } kinds[] = {{"9400x9400 and 1 MiB of comments", padded()},
                 {"4720x4720, as much as any picture may take", declaring(QSize(4720, 4720))}};
    std::printf("\n");
    printInspectionHeader("a 1.4 KB progressive JPEG declaring");
    for (const auto &kind : kinds) {
        QStringList copies;
        for (int i = 0; i < 8; ++i) {
            copies << dir.filePath(QStringLiteral("costly%1.jpg").arg(i));
            QFile out(copies.last());
            if (!out.open(QIODevice::WriteOnly) || out.write(kind.bytes) != kind.bytes.size())
                return false;
        }
        if (!inspectApart(ClipFileType::image, QStringLiteral("  ") + QLatin1String(kind.name), {copies.first()})
            || !inspectApart(ClipFileType::image, QStringLiteral("    eight copies side by side"), copies))
            return false;
    }
    return true;
}

void progressive(const QTemporaryDir &dir)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"hostile 15800x15800 4:2:0", hostile(StillFixtures::Colour::subsampledChroma)},
        {"hostile 15800x15800 4:4:4", hostile(StillFixtures::Colour::fullChroma)},
        {"hostile 15800x15800 CMYK", hostile(StillFixtures::Colour::cmyk)},
        {"9400x9400 + 1 MiB of comments", padded()},
        {"photograph 6000x4000 4:2:0", StillFixtures::progressiveJpeg(QSize(6000, 4000), StillFixtures::Colour::subsampledChroma)},
        {"photograph 6000x4000 4:4:4", StillFixtures::progressiveJpeg(QSize(6000, 4000), StillFixtures::Colour::fullChroma)},
    };
    PeakMemory memory;
    std::printf("progressive JPEGs: our inspection against an unbounded libjpeg-turbo decode (wall ms, peak MiB)\n");
    for (const auto &file : files) {
        const QString path = dir.filePath(QStringLiteral("progressive.jpg"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size())
            return;
        out.close();
        bool picture = false;
        ProcessorClock processor;
        processor.start();
        const auto [oursMs, oursMiB] = measured(memory, [&] {
            picture = !ClipStore::inspectFile(path, ClipFileType::image, true).thumbnail.isNull();
        });
        const qint64 oursCpu = processor.elapsed();
        const auto [bareMs, bareMiB] = measured(memory, [&] { floorDecode(path); });
        std::printf("  %-30s %9lld bytes: ours %8.1f ms (%lld ms CPU) %5lld MiB (%s); unbounded %8.1f ms %5lld MiB\n",
                    file.name, (long long)file.bytes.size(), oursMs, (long long)oursCpu, (long long)oursMiB,
                    picture ? "picture" : "no picture", bareMs, (long long)bareMiB);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (int exitCode = 0; inspectingApart(&exitCode))
        return exitCode;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    if (MediaFixtures::ffmpegPath().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed to make the photographs\n");
        return 1;
    }

    // Two kinds of 4:2:2 photograph at a camera's best quality: one with fine grain (about 5 MB)
    // and one of clean flat surfaces (about 1.5 MB), where fixed costs weigh most.
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QString filter;
    } kinds[] = {{"grainy", QStringLiteral("testsrc2=s=6000x4000,noise=alls=%1:allf=u,hue=h=%2")},
                 {"clean", QStringLiteral("testsrc2=s=6000x4000,hue=h=%2%1")}};
    for (const auto &kind : kinds) {
        QStringList photos;
        for (int i = 0; i < 3; ++i) {
            const QString path = dir.filePath(QStringLiteral("%1_%2.JPG").arg(QLatin1String(kind.name)).arg(i));
            const QString source = kind.filter.arg(kind.filter.contains("noise") ? QString::number(8 + 2 * i) : QString())
                                       .arg(40 * i);
            if (!MediaFixtures::make({"-f", "lavfi", "-i", source, "-frames:v", "1", "-q:v", "2", "-pix_fmt", "yuvj422p"},
                                     path)) {
                std::fprintf(stderr, "could not make %s\n", qPrintable(path));
                return 1;
            }
            photos << path;
        }

        std::vector<double> ours, floor;
        int pictures = 0, decodes = 0;
        QString resolution;
        for (int round = 0; round < rounds; ++round) {
            for (const QString &photo : std::as_const(photos)) {
                // Alternate the order, so that neither side always finds the other's file cached.
                for (int side = 0; side < 2; ++side) {
                    const bool oursFirst = round % 2 == 0;
                    const double start = cpuMilliseconds();
                    if ((side == 0) == oursFirst) {
                        const ClipStore::Inspection inspection = ClipStore::inspectFile(photo, ClipFileType::image, true);
                        ours.push_back(cpuMilliseconds() - start);
                        pictures += !inspection.thumbnail.isNull();
                        resolution = inspection.resolution;
                    } else {
                        decodes += floorDecode(photo) > 0;
                        floor.push_back(cpuMilliseconds() - start);
                    }
                }
            }
        }

        const double oursMs = median(ours), floorMs = median(floor);
        std::printf("%s 24-megapixel JPEG (6000x4000 4:2:2, %lld bytes), %d files x %d rounds\n", kind.name,
                    qint64(QFile(photos.first()).size()), int(photos.size()), rounds);
        std::printf("  our inspection (size %s + thumbnail): median %.1f ms CPU (%d pictures)\n", qPrintable(resolution),
                    oursMs, pictures);
        std::printf("  libjpeg-turbo DCT-scaled decode:        median %.1f ms CPU (%d decodes)\n", floorMs, decodes);
        std::printf("  ratio: %.2fx the floor (target at most 1.5x)\n", oursMs / floorMs);
    }
    progressive(dir);
    return costlyApart(dir) ? 0 : 1;
}
