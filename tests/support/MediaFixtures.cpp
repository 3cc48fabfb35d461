/*
 * Builds test media by running the ffmpeg command-line tool. The shape helpers assemble a lavfi
 * source plus caller options and hand them to make. make prepends quiet, overwrite-without-asking
 * flags, appends the output path and runs ffmpeg through ToolRunner. withoutVideoPackets works on
 * bytes alone, filtering an existing transport stream one packet at a time.
 */
#include "support/MediaFixtures.h"

#include "ToolRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString MediaFixtures::ffmpegPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

QString MediaFixtures::ffprobePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

bool MediaFixtures::make(const QStringList &args, const QString &output, QString *errorText)
{
    const QString ffmpeg = ffmpegPath();
    if (ffmpeg.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("ffmpeg not found");
        return false;
    }
    QStringList full = {QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error")};
    full += args;
    full += output;
    // Waits up to 120000 ms, two minutes, for ffmpeg to finish.
    const ToolRunner::Result result = ToolRunner::run(ffmpeg, full, 120000);
    // errorText gets ffmpeg's standard error whether or not the run succeeded, so it can be empty
    // on success.
    if (errorText)
        *errorText = QString::fromUtf8(result.standardError);
    // A successful exit alone is not enough; the output file must also exist afterwards.
    return result.succeeded() && QFileInfo::exists(output);
}

bool MediaFixtures::videoClip(const QString &output, double seconds, int width, int height,
                              const QStringList &extraArgs)
{
    QStringList args = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds)};
    args += extraArgs;
    return make(args, output);
}

bool MediaFixtures::wavFile(const QString &output, double seconds, int sampleRate, const QStringList &extraArgs)
{
    QStringList args = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds)};
    args += extraArgs;
    return make(args, output);
}

bool MediaFixtures::stillImage(const QString &output, int width, int height)
{
    const QStringList args = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=size=%1x%2:rate=1").arg(width).arg(height),
                              QStringLiteral("-frames:v"), QStringLiteral("1")};
    return make(args, output);
}

bool MediaFixtures::withoutVideoPackets(const QString &transportStream, const QString &output)
{
    constexpr int packetSize = 188;
    constexpr int firstStreamPid = 0x100; // where ffmpeg's muxer puts the first stream
    QFile in(transportStream);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    // Refuses an empty file or one that is not a whole number of 188-byte packets.
    if (bytes.isEmpty() || bytes.size() % packetSize != 0)
        return false;
    QByteArray kept;
    for (qsizetype at = 0; at < bytes.size(); at += packetSize) {
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
        // Every packet must begin with the sync byte 0x47; a misaligned packet aborts before
        // anything is written.
        if (p[0] != 0x47)
            return false;
        // The PID is the low five bits of the second byte followed by all of the third. For
        // example, bytes 0x41 0x00 give 0x100, so that packet is dropped.
        if ((((p[1] & 0x1F) << 8) | p[2]) != firstStreamPid)
            kept += bytes.mid(at, packetSize);
    }
    QFile out(output);
    // Fails when nothing was dropped, so a stream lacking that PID is never copied unchanged and
    // reported as done.
    return kept.size() < bytes.size() && out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size();
}
