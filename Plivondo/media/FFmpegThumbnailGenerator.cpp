/*
 * Runs the external ffprobe and ffmpeg tools on a media file and turns what they print or write
 * into metadata strings and a thumbnail image. Tool paths and the timeout come from a process-wide
 * override guarded by a mutex, or else from fixed candidate lists and a default. Each run first
 * takes a reservation from DeclaredSamples and holds it until the tool returns. ffprobe output is
 * parsed as strict UTF-8 CSV, while ffmpeg writes one JPEG frame to a unique temporary file that
 * is loaded and then removed.
 */
#include "FFmpegThumbnailGenerator.h"

#include "DeclaredSamples.h"
#include "MediaText.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

QMutex overrideMutex;
FFmpegThumbnailGenerator::ToolOverride toolOverride;

FFmpegThumbnailGenerator::ToolOverride currentOverride()
{
    // The override is copied under the lock, so a concurrent setToolOverride never hands the
    // caller a half-written value.
    QMutexLocker lock(&overrideMutex);
    return toolOverride;
}

QString ffprobePath()
{
    const auto o = currentOverride();
    // An override is passed as the only candidate, so the fixed list is not searched while one is
    // set.
    return o.ffprobe.isEmpty() ? ToolRunner::firstExisting(FFmpegThumbnailGenerator::ffprobeCandidates())
                               : ToolRunner::firstExisting({o.ffprobe});
}

QString ffmpegPath()
{
    const auto o = currentOverride();
    return o.ffmpeg.isEmpty() ? ToolRunner::firstExisting(FFmpegThumbnailGenerator::ffmpegCandidates())
                              : ToolRunner::firstExisting({o.ffmpeg});
}

int timeoutMs()
{
    const int t = currentOverride().timeoutMs;
    // Zero or a negative override means the default toolTimeoutMs is used.
    return t > 0 ? t : FFmpegThumbnailGenerator::toolTimeoutMs;
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    // LF through CR, NEL and the Unicode line and paragraph separators all end a line.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// ffprobe's standard output when it ran to its end; a tool that crashed or hung tells nothing,
// and one is not run on a movie whose tables claim more samples than it can hold or than are
// worth indexing. What its indexes cost is held of the memory budget while it runs.
QByteArray probeOutput(const QString &path, QStringList arguments)
{
    const QString tool = ffprobePath();
    if (tool.isEmpty())
        return {};
    const std::optional<MemoryBudget::Reservation> held = DeclaredSamples::admit(path);
    // The reservation lives until this function returns, so it covers the whole ffprobe run.
    if (!held)
        return {};
    arguments << path;
    const ToolRunner::Result result = ToolRunner::run(tool, arguments, timeoutMs());
    // A non-zero exit code alone does not discard the output; whatever was printed is parsed.
    if (!result.started || result.timedOut || result.crashed)
        return {};
    return result.standardOutput;
}

QString frameRateFrom(const QString &piece)
{
    const QStringList parts = piece.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only a value with exactly two pieces is divided and formatted, so a bare "25" gives an empty
    // string.
    if (parts.size() != 2)
        return {};
    const std::optional<double> numerator = MediaText::number(parts.at(0));
    const std::optional<double> denominator = MediaText::number(parts.at(1));
    // The test !(x > 0) rejects a zero, negative or NaN denominator.
    if (!numerator || !denominator || !(*denominator > 0))
        return {};
    return MediaText::frameRate(*numerator / *denominator);
}

// A picture dimension: decimal digits only, at least 1.
std::optional<qint64> dimensionFrom(const QString &piece)
{
    const QByteArray digits = piece.toLatin1();
    // Signs, spaces, decimal points and text such as N/A are refused, and from_chars then reports
    // values too large for 64 bits.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    qint64 value = 0;
    const auto result = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (result.ec != std::errc() || value < 1)
        return std::nullopt;
    return value;
}

// ffprobe writes the tag as the container holds it; only hh:mm:ss and frames after ":" or
// ";" is a timecode (a transport stream's second stream line is not).
QString timecodeFrom(const QString &line)
{
    // Hours and frames take two or more digits, so "01:00:00:00" and "01:00:00;00" pass while
    // "1:00:00:00" does not.
    static const QRegularExpression shape(QStringLiteral("^\\d{2,}:\\d{2}:\\d{2}[:;]\\d{2,}$"));
    const QString text = line.trimmed();
    return shape.match(text).hasMatch() ? text : QString();
}

QString durationFrom(const QString &piece)
{
    const std::optional<double> seconds = MediaText::number(piece.trimmed());
    return seconds ? MediaText::duration(*seconds) : QString();
}

// The last five non-empty lines of the tool's error output.
QString lastErrorLines(const QByteArray &standardError)
{
    const std::optional<QString> text = MediaText::strictUtf8(standardError);
    if (!text)
        return QStringLiteral("unknown error");
    const QStringList lines = text->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With three lines all of them are kept; with eight, only the last five are.
    return lines.mid(qMax<qsizetype>(0, lines.size() - 5)).join(QLatin1Char('\n'));
}

} // namespace

QString FFmpegThumbnailGenerator::FFmpegError::errorDescription() const
{
    switch (kind) {
    case Kind::processFailed:
        return QStringLiteral("ffmpeg exited with code ") + QString::number(exitCode) + QStringLiteral(": ") + stderrText;
    case Kind::ffmpegNotFound:
        return QStringLiteral("ffmpeg binary not found at expected path");
    case Kind::outputFileMissing:
        return QStringLiteral("ffmpeg ran but produced no output file");
    case Kind::imageDecodeFailed:
        return QStringLiteral("ffmpeg output could not be decoded as an image");
    case Kind::fileRefused:
        return QStringLiteral("file refused, ffmpeg not run: ") + reason;
    }
    return {};
}

const QStringList &FFmpegThumbnailGenerator::ffprobeCandidates()
{
    static const QStringList paths = {QStringLiteral("/opt/homebrew/bin/ffprobe"), QStringLiteral("/usr/bin/ffprobe"),
                                      QStringLiteral("/usr/local/bin/ffprobe")};
    return paths;
}

const QStringList &FFmpegThumbnailGenerator::ffmpegCandidates()
{
    static const QStringList paths = {QStringLiteral("/opt/homebrew/bin/ffmpeg"), QStringLiteral("/usr/bin/ffmpeg"),
                                      QStringLiteral("/usr/local/bin/ffmpeg")};
    return paths;
}

void FFmpegThumbnailGenerator::setToolOverride(const ToolOverride &override)
{
    QMutexLocker lock(&overrideMutex);
    toolOverride = override;
}

QString FFmpegThumbnailGenerator::parseResolution(const QByteArray &output)
{
    // Invalid UTF-8 becomes an empty text and so an empty result, while "1920,1080" gives the two
    // dimensions.
    const QString text = MediaText::strictUtf8(output).value_or(QString()).trimmed();
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return {};
    const std::optional<qint64> width = dimensionFrom(pieces.at(0).trimmed());
    const std::optional<qint64> height = dimensionFrom(pieces.at(1).trimmed());
    if (!width || !height)
        return {};
    return MediaText::resolution(*width, *height);
}

VideoInfo FFmpegThumbnailGenerator::parseVideoInfo(const QByteArray &output)
{
    const QString text = MediaText::strictUtf8(output).value_or(QString());
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one past the end so that the last line is closed. Empty pieces, such as the
    // one between CR and LF, are dropped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isNewline(text.at(i))) {
            if (i > start)
                lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    if (lines.isEmpty())
        return {};
    // With csv=p=0, the stream entries come first as "rate,duration", and the format's timecode
    // tag, if any, follows on the next line.
    const QStringList pieces = lines.at(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
    VideoInfo info;
    if (!pieces.isEmpty())
        info.fps = frameRateFrom(pieces.at(0));
    if (pieces.size() >= 2)
        info.duration = durationFrom(pieces.at(1));
    if (lines.size() >= 2)
        info.timecode = timecodeFrom(lines.at(1));
    return info;
}

QString FFmpegThumbnailGenerator::probeResolution(const QString &path)
{
    // This asks for the first video stream's width and height only, as bare comma-separated
    // values.
    return parseResolution(probeOutput(path, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=width,height"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0")}));
}

VideoInfo FFmpegThumbnailGenerator::probeVideoInfo(const QString &path)
{
    return parseVideoInfo(probeOutput(path, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                             QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                             QStringLiteral("stream=r_frame_rate,duration:format_tags=timecode"),
                                             QStringLiteral("-of"), QStringLiteral("csv=p=0")}));
}

QImage FFmpegThumbnailGenerator::generateThumbnail(const QString &path, FFmpegError *error)
{
    FFmpegError failure;
    // The lambda reports through error only when the caller gave one, and always yields the null
    // image that signals failure.
    auto fail = [&](const FFmpegError &e) {
        if (error)
            *error = e;
        return QImage();
    };

    const QString tool = ffmpegPath();
    if (tool.isEmpty())
        return fail(FFmpegError::ofKind(FFmpegError::Kind::ffmpegNotFound));
    // ffmpeg would index every sample and fragment the movie claims before it decodes one.
    const std::optional<MemoryBudget::Reservation> held = DeclaredSamples::admit(path);
    if (!held)
        return fail(FFmpegError::fileRefused(DeclaredSamples::refusal()));

    // A fresh UUID in the name keeps concurrent thumbnail runs from writing the same temporary
    // file.
    const QString output = QDir::tempPath() + QStringLiteral("/plivondo_thumb_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
    const int limitMs = timeoutMs();
    // Placing -ss 1 before -i seeks to one second into the input. One frame is written at JPEG
    // quality 5, -update 1 writes it to a single plain file name, and -y overwrites any existing
    // file.
    const ToolRunner::Result result =
        ToolRunner::run(tool,
                        {QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                         QStringLiteral("1"), QStringLiteral("-q:v"), QStringLiteral("5"), QStringLiteral("-update"),
                         QStringLiteral("1"), QStringLiteral("-y"), output},
                        limitMs);

    QImage image;
    // The checks run in order from "not started" to "undecodable", and the first one that applies
    // sets failure. The image is loaded only in the last check, so it stays null on every failure.
    if (!result.started)
        failure = FFmpegError::processFailed(-1, result.errorText);
    else if (result.timedOut)
        failure = FFmpegError::processFailed(
            -1, QStringLiteral("did not finish within %1 s and was stopped").arg(QString::number(limitMs / 1000.0)));
    else if (result.crashed) {
        const QString lines = lastErrorLines(result.standardError);
        // A crash reads "crashed" on its own line above the last error lines, or just "crashed"
        // when standard error was empty.
        failure = FFmpegError::processFailed(-1, lines.isEmpty() ? QStringLiteral("crashed")
                                                                 : QStringLiteral("crashed\n") + lines);
    }
    else if (result.exitCode != 0)
        failure = FFmpegError::processFailed(result.exitCode, lastErrorLines(result.standardError));
    else if (!QFile::exists(output))
        failure = FFmpegError::ofKind(FFmpegError::Kind::outputFileMissing);
    else if (!image.load(output))
        failure = FFmpegError::ofKind(FFmpegError::Kind::imageDecodeFailed);

    // Whatever happened, the frame file goes; ffmpeg may not have written it at all.
    QFile::remove(output);
    // A null image here means one of the checks above set failure.
    if (image.isNull())
        return fail(failure);
    return image;
}
