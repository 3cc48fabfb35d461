/*
 * Runs a program through QProcess with separate output channels and the null device as input, and
 * waits in turns of at most 200 ms, reading both pipes after each, until it ends or the time-out
 * kills it. Standard output keeps its first bytes and standard error its last, each capped at
 * captureLimit by keepHead and keepTail, which drain applies after every wait. firstExisting
 * returns the first candidate that names an existing file.
 */
#include "ToolRunner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

namespace {

void keepHead(QByteArray &kept, const QByteArray &more)
{
    // Once kept is full, later chunks are dropped. For example, with 3 bytes of room left and 10
    // arriving, only the first 3 are appended.
    if (kept.size() < ToolRunner::captureLimit)
        kept += more.left(ToolRunner::captureLimit - kept.size());
}

void keepTail(QByteArray &kept, const QByteArray &more)
{
    kept += more;
    // The chunk is appended first and then trimmed from the front, so even a chunk larger than the
    // limit leaves only its last captureLimit bytes.
    if (kept.size() > ToolRunner::captureLimit)
        kept.remove(0, kept.size() - ToolRunner::captureLimit);
}

void drain(QProcess &process, ToolRunner::Result &result)
{
    keepHead(result.standardOutput, process.readAllStandardOutput());
    keepTail(result.standardError, process.readAllStandardError());
}

} // namespace

ToolRunner::Result ToolRunner::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    Result result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QIODevice::ReadOnly);
    // A start that fails or takes longer than timeoutMs returns with started false and exitCode
    // -1, after a kill and a short wait.
    if (!process.waitForStarted(timeoutMs)) {
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.started = true;

    // Read as we go so that a chatty program never stalls on a full pipe.
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            result.timedOut = true;
            process.kill();
            process.waitForFinished(5000);
            break;
        }
        // Each wait lasts at most 200 ms, so the pipes are read even while the program runs on.
        // With 50 ms left, the wait is 50 ms.
        process.waitForFinished(int(qMin<qint64>(left, 200)));
        drain(process, result);
    }
    // This drain catches what was written between the last wait and the end.
    drain(process, result);

    if (result.timedOut) {
        // For example, 30000 ms gives "timed out after 30 s"; exitCode stays -1.
        result.errorText = QStringLiteral("timed out after %1 s").arg(timeoutMs / 1000.0);
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    if (result.crashed)
        result.errorText = QStringLiteral("crashed");
    return result;
}

QString ToolRunner::firstExisting(const QStringList &candidates)
{
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && info.isFile())
            return candidate;
    }
    return {};
}
