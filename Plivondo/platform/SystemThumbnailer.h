#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// The desktop's own thumbnailers, found and run the freedesktop way: "*.thumbnailer" entries
// under <data dir>/thumbnailers for each XDG data dir (earlier dirs win, a file name seen once
// hides the same name further down), matched by the file's MIME type, skipped when TryExec
// names no program, and run from their Exec line (%i path, %u URI, %o output, %s size, %%)
// as an argument list with a time-out. Safe on any thread; blocks until the thumbnailer is done.
class SystemThumbnailer
{
public:
    enum class Outcome {
        picture,        // the thumbnailer wrote an image
        noThumbnailer,  // nothing on this system claims the file's type
        failed,         // it would not start, crashed, timed out or exited non-zero
        noOutput,       // it ended well but left no readable image
    };

    struct Result
    {
        Outcome outcome = Outcome::noThumbnailer;
        QImage image;
        QString errorText; // why it failed
    };

    struct Entry
    {
        QString file;
        QString tryExec;
        QString exec;
        QStringList mimeTypes;
    };

    static constexpr int defaultTimeoutMs = 10000;

    // The thumbnailers of the XDG data dirs of the environment.
    SystemThumbnailer();
    // Tests hand in their own data dirs and a short time-out.
    explicit SystemThumbnailer(const QStringList &dataDirs, int timeoutMs = defaultTimeoutMs);

    // $XDG_DATA_HOME (or ~/.local/share) followed by $XDG_DATA_DIRS (or /usr/local/share, /usr/share).
    static QStringList xdgDataDirs();

    // The usable entries in order of precedence.
    QList<Entry> entries() const;

    // A thumbnail of at most `size` pixels on its longer side, as the thumbnailer makes it.
    Result thumbnail(const QString &path, int size) const;

    // The Exec line split into arguments with the field codes filled in; empty when the
    // line cannot be parsed (an unclosed quote).
    static QStringList expandExec(const QString &exec, const QString &input, const QString &output, int size);

private:
    QStringList m_dataDirs;
    int m_timeoutMs;
};
