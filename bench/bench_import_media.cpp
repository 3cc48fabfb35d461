// The CPU an import spends per clip, against a bare libav floor over the same files, in one run.
// The clips are 1920x1080 H.264 MOVs of 10 s with a timecode track, made by ffmpeg. Ours is the
// whole import through ClipStore::importURLs, facts and thumbnails included, until the clips are
// in. The floor opens each file with libavformat, reads its stream info, decodes its first frame
// on one thread and scales it to 320x180, one file after the other. Both are measured as CPU
// time (user + sys) of this process, so the figure holds on a machine busy with other work; the
// wall times are printed beside them for a quiet one.
// Usage: bench_import_media [clips] [repetitions] [--tools] >/dev/null
//   (figures go to stderr, the thumbnail log lines to stdout; --tools adds ffprobe twice and an
//   ffmpeg one-frame grab per file, serial, as the command-line road)

#include "ClipStore.h"
#include "ToolRunner.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

struct Usage
{
    double userMs = 0;
    double sysMs = 0;
    long switches = 0;
    long faults = 0;
    double wallMs = 0;
    double cpuMs() const { return userMs + sysMs; }
};

class Meter
{
public:
    Meter()
    {
        getrusage(RUSAGE_SELF, &m_start);
        m_clock.start();
    }
    Usage stop() const
    {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        const auto ms = [](const timeval &a, const timeval &b) {
            return double(a.tv_sec - b.tv_sec) * 1e3 + double(a.tv_usec - b.tv_usec) / 1e3;
        };
        Usage usage;
        usage.userMs = ms(now.ru_utime, m_start.ru_utime);
        usage.sysMs = ms(now.ru_stime, m_start.ru_stime);
        usage.switches = (now.ru_nvcsw + now.ru_nivcsw) - (m_start.ru_nvcsw + m_start.ru_nivcsw);
        usage.faults = now.ru_minflt - m_start.ru_minflt;
        usage.wallMs = double(m_clock.nsecsElapsed()) / 1e6;
        return usage;
    }

private:
    rusage m_start{};
    QElapsedTimer m_clock;
};

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The least any reader of these files must do: open, stream info, first frame, 320x180.
bool bareFirstFrame(const QString &path)
{
    AVFormatContext *format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const AVCodec *codec = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                           : -1;
    if (stream >= 0 && (decoder = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0) {
        decoder->thread_count = 1;
        if (avcodec_open2(decoder, codec, nullptr) >= 0) {
            bool decoded = false;
            while (!decoded && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
                    decoded = avcodec_receive_frame(decoder, frame) >= 0;
                av_packet_unref(packet);
            }
            if (!decoded && avcodec_send_packet(decoder, nullptr) >= 0)
                decoded = avcodec_receive_frame(decoder, frame) >= 0;
            if (decoded) {
                SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), 320, 180,
                                                 AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
                QImage image(320, 180, QImage::Format_RGB32);
                uint8_t *planes[1] = {image.bits()};
                const int strides[1] = {int(image.bytesPerLine())};
                ok = sws && sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides) == 180;
                sws_freeContext(sws);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return ok;
}

void printUsage(const char *what, const Usage &u, int files)
{
    std::fprintf(stderr, "  %-7s CPU %7.1f ms (user %6.1f, sys %6.1f) = %5.2f ms per clip; wall %6.1f ms; "
                         "%5ld context switches, %6ld page faults\n",
                 what, u.cpuMs(), u.userMs, u.sysMs, u.cpuMs() / files, u.wallMs, u.switches, u.faults);
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}


// In a process of its own, so that every measured import is the first of its process, as the
// first drop on a window just opened is: "ours" imports the folder (and then once more, a later
// import of the same window), "floor" runs the bare libav road over its files.
int measureInChild(const QString &what, const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files.append(folder + QLatin1Char('/') + name);
    const auto report = [](const char *tag, const Usage &u, int count) {
        std::fprintf(stderr, "usage %s %.3f %.3f %ld %ld %.3f %d\n", tag, u.userMs, u.sysMs, u.switches, u.faults,
                     u.wallMs, count);
    };
    if (what == QStringLiteral("floor")) {
        const Meter meter;
        int framed = 0;
        for (const QString &file : std::as_const(files))
            framed += bareFirstFrame(file) ? 1 : 0;
        report("floor", meter.stop(), framed);
        return 0;
    }
    for (const char *tag : {"first", "later"}) {
        ClipStore store;
        QEventLoop loop;
        QObject::connect(&store, &ClipStore::loadFinished, &loop, &QEventLoop::quit);
        const Meter meter;
        store.importURLs({folder}, false);
        loop.exec();
        const Usage usage = meter.stop();
        report(tag, usage, int(store.thumbnails().size()));
    }
    std::fprintf(stderr, "usage peak %ld\n", peakKilobytes());
    return 0;
}

struct ChildFigures
{
    QHash<QString, Usage> usages;
    QHash<QString, int> counts;
    long peakKilobytes = 0;
};

ChildFigures runChild(const QString &what, const QString &folder)
{
    const ToolRunner::Result result =
        ToolRunner::run(QCoreApplication::applicationFilePath(), {"--measure", what, folder}, 600000);
    ChildFigures figures;
    for (const QByteArray &line : result.standardError.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) != "usage")
            continue;
        if (f.value(1) == "peak") {
            figures.peakKilobytes = f.value(2).toLong();
            continue;
        }
        if (f.size() < 8)
            continue;
        Usage u;
        u.userMs = f[2].toDouble();
        u.sysMs = f[3].toDouble();
        u.switches = f[4].toLong();
        u.faults = f[5].toLong();
        u.wallMs = f[6].toDouble();
        figures.usages.insert(QString::fromLatin1(f[1]), u);
        figures.counts.insert(QString::fromLatin1(f[1]), f[7].toInt());
    }
    if (figures.usages.isEmpty())
        std::fprintf(stderr, "the %s process gave no figures: %s\n", qPrintable(what), result.standardError.constData());
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QStringLiteral("--measure"))
        return measureInChild(args.value(1), args.value(2));
    const bool tools = args.removeAll(QStringLiteral("--tools")) > 0;
    const int clips = args.size() > 0 ? args[0].toInt() : 40;
    const int repetitions = args.size() > 1 ? args[1].toInt() : 3;
    if (MediaFixtures::ffmpegPath().isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed\n");
        return 1;
    }

    // One file made with ffmpeg, then copied: every clip is read from a file of its own.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Card");
    QDir().mkpath(folder);
    std::fprintf(stderr, "making %d clips in %s ...\n", clips, qPrintable(folder));
    const QString first = folder + QStringLiteral("/A001C0000.MOV");
    QString error;
    if (!MediaFixtures::make({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=10", "-c:v", "libx264", "-preset",
                              "veryfast", "-pix_fmt", "yuv420p", "-g", "25", "-timecode", "01:00:00:00"},
                             first, &error)) {
        std::fprintf(stderr, "could not make %s: %s\n", qPrintable(first), qPrintable(error));
        return 1;
    }
    QStringList files{first};
    for (int i = 1; i < clips; ++i) {
        const QString copy = folder + QStringLiteral("/A001C%1.MOV").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(first, copy))
            return 1;
        files.append(copy);
    }

    std::fprintf(stderr, "clips: %d x 1920x1080 H.264 MOV, 10 s, with timecode; %d cores; load average %.1f\n", clips,
                 QThread::idealThreadCount(), loadAverage());
    // Read once, so that no measured pass pays for the page cache.
    runChild(QStringLiteral("floor"), folder);
    double firstCpu = 0, laterCpu = 0, floorCpu = 0;
    long peak = 0;
    QList<double> ratios;
    for (int run = 0; run < repetitions; ++run) {
        const ChildFigures floor = runChild(QStringLiteral("floor"), folder);
        const ChildFigures ours = runChild(QStringLiteral("ours"), folder);
        if (!floor.usages.contains("floor") || !ours.usages.contains("first") || !ours.usages.contains("later"))
            return 1;
        const Usage &f = floor.usages["floor"], &o = ours.usages["first"], &l = ours.usages["later"];
        std::fprintf(stderr, "run %d: the floor framed %d clips; ours made %d and %d thumbnails\n", run + 1,
                     floor.counts["floor"], ours.counts["first"], ours.counts["later"]);
        printUsage("ours", o, clips);
        printUsage("later", l, clips);
        printUsage("floor", f, clips);
        std::fprintf(stderr, "  CPU per clip against the floor: ours %.2fx, a later import %.2fx\n", o.cpuMs() / f.cpuMs(),
                     l.cpuMs() / f.cpuMs());
        ratios.append(o.cpuMs() / f.cpuMs());
        firstCpu += o.cpuMs();
        laterCpu += l.cpuMs();
        floorCpu += f.cpuMs();
        peak = std::max(peak, ours.peakKilobytes);
    }
    std::sort(ratios.begin(), ratios.end());
    const double perClip = double(repetitions) * clips;
    std::fprintf(stderr,
                 "CPU per clip over %d runs: ours %.2f ms, a later import %.2f ms, floor %.2f ms; "
                 "ratio %.2fx (runs %.2fx to %.2fx), later %.2fx\n",
                 repetitions, firstCpu / perClip, laterCpu / perClip, floorCpu / perClip, firstCpu / floorCpu,
                 ratios.first(), ratios.last(), laterCpu / floorCpu);
    std::fprintf(stderr, "peak memory of an importing process: %.1f MB; load average %.1f\n", peak / 1024.0,
                 loadAverage());

    if (tools) {
        const QString ffprobe = MediaFixtures::ffprobePath();
        const QString scratch = dir.path() + QStringLiteral("/frame.jpg");
        QElapsedTimer clock;
        clock.start();
        for (const QString &file : std::as_const(files)) {
            ToolRunner::run(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=width,height,r_frame_rate", "-of", "csv=p=0", file});
            ToolRunner::run(ffprobe, {"-v", "error", "-show_entries", "format=duration:format_tags=timecode", "-of",
                                      "csv=p=0", file});
            ToolRunner::run(MediaFixtures::ffmpegPath(), {"-v", "error", "-i", file, "-frames:v", "1", "-vf",
                                                          "scale=320:180", "-update", "1", "-y", scratch});
            QFile::remove(scratch);
        }
        std::fprintf(stderr, "command-line road (ffprobe x2 + ffmpeg one frame per file, serial): %.0f ms wall\n",
                     double(clock.nsecsElapsed()) / 1e6);
    }
    return 0;
}
