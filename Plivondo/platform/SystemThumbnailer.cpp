/*
 * Finds the desktop's thumbnailer entries, picks the first one that claims the file's MIME type,
 * and runs it to get a picture. entries() reads every data dir again on each thumbnail() call;
 * nothing is cached between calls. thumbnail() then asks DeclaredSamples to admit the file and
 * builds the argument list with expandExec, pointing the output at a fresh temporary folder. It
 * runs the program through ToolRunner with m_timeoutMs and reads the PNG it leaves there. Only the
 * first claiming entry is tried; if it fails, later entries are not asked.
 */
#include "SystemThumbnailer.h"

#include "DeclaredSamples.h"
#include "ToolRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// The escapes of a desktop-entry string value.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end is kept as it is. An unknown escape keeps both
        // characters: "a\sb" becomes "a b", while "\q" stays "\q".
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

// Null when the file can't be opened, or when it has no Exec or MimeType key inside the
// [Thumbnailer Entry] group. If a key appears more than once, the later value wins. Keys in any
// other group are ignored.
std::optional<SystemThumbnailer::Entry> readEntry(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    SystemThumbnailer::Entry entry;
    entry.file = file;
    bool inGroup = false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == QLatin1String("[Thumbnailer Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq <= 0 skips lines that have no '=' at all, and lines whose key would be empty.
        if (!inGroup || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = unescapeValue(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("TryExec"))
            entry.tryExec = value;
        else if (key == QLatin1String("Exec"))
            entry.exec = value;
        else if (key == QLatin1String("MimeType"))
            entry.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    if (entry.exec.isEmpty() || entry.mimeTypes.isEmpty())
        return std::nullopt;
    return entry;
}

// An absolute name must be an executable regular file. Any other name is looked up in PATH. Empty
// when neither check succeeds.
QString findProgram(const QString &name)
{
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? name : QString();
    }
    return QStandardPaths::findExecutable(name);
}

bool claims(const SystemThumbnailer::Entry &entry, const QMimeType &type)
{
    // inherits() is also true for the type itself and for its parent types, so an entry naming a
    // parent type claims the files of its subtypes as well.
    for (const QString &name : entry.mimeTypes)
        if (type.inherits(name.trimmed()))
            return true;
    return false;
}

} // namespace

SystemThumbnailer::SystemThumbnailer()
    : SystemThumbnailer(xdgDataDirs())
{
}

SystemThumbnailer::SystemThumbnailer(const QStringList &dataDirs, int timeoutMs)
    : m_dataDirs(dataDirs)
    , m_timeoutMs(timeoutMs)
{
}

QStringList SystemThumbnailer::xdgDataDirs()
{
    QStringList dirs;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    dirs << home;
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    dirs << system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

QList<SystemThumbnailer::Entry> SystemThumbnailer::entries() const
{
    QList<Entry> found;
    QSet<QString> seenNames;
    for (const QString &dataDir : m_dataDirs) {
        const QDir dir(dataDir + QStringLiteral("/thumbnailers"));
        // Within one dir, names are taken in sorted order, so precedence between entries is dir
        // order first, then file name.
        const QStringList names =
            dir.entryList({QStringLiteral("*.thumbnailer")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            if (seenNames.contains(name))
                continue;
            // The name is recorded before the file is parsed. An unreadable or invalid file, or
            // one skipped for its TryExec, still hides any file of the same name in later dirs.
            seenNames.insert(name);
            const std::optional<Entry> entry = readEntry(dir.filePath(name));
            if (!entry)
                continue;
            if (!entry->tryExec.isEmpty() && findProgram(entry->tryExec).isEmpty())
                continue;
            found << *entry;
        }
    }
    return found;
}

QStringList SystemThumbnailer::expandExec(const QString &exec, const QString &input, const QString &output, int size)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    // Splits on unquoted spaces and tabs. A quoted stretch joins the argument around it, so a"b
    // c"d gives one argument "ab cd". Inside quotes, a backslash escapes only " ` $ and \, and
    // field codes still expand. For example, thumb -s %s "%i" %o with size 128 gives [thumb, -s,
    // 128, input, output].
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                current += exec.at(++i);
                continue;
            } else if (c != QLatin1Char('%')) {
                current += c;
                continue;
            }
            // A closing quote only ends quoting. The current argument goes on until unquoted
            // whitespace, and an empty "" still yields an empty argument.
            if (c == QLatin1Char('"'))
                continue;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
            continue;
        } else if (c != QLatin1Char('%')) {
            current += c;
            inArgument = true;
            continue;
        }
        // A field code: its value becomes part of this one argument, never split.
        inArgument = true;
        // A '%' as the last character ends parsing. Whatever was gathered so far is still appended
        // as the final argument.
        if (i + 1 == exec.size())
            break;
        switch (exec.at(++i).unicode()) {
        case 'i': current += input; break;
        case 'u': current += QUrl::fromLocalFile(input).toString(QUrl::FullyEncoded); break;
        case 'o': current += output; break;
        case 's': current += QString::number(size); break;
        case '%': current += QLatin1Char('%'); break;
        default: break; // codes of other entry kinds mean nothing here
        }
    }
    // An unclosed quote makes the whole line unusable, and the caller reports it as unreadable.
    if (quoted)
        return {};
    if (inArgument)
        arguments << current;
    return arguments;
}

SystemThumbnailer::Result SystemThumbnailer::thumbnail(const QString &path, int size) const
{
    Result result;
    // Qt's MIME data goes with the application; work still in flight at exit asks no thumbnailer.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return result;
    const QMimeDatabase mimeDatabase;
    const QMimeType type = mimeDatabase.mimeTypeForFile(path);
    const QList<Entry> candidates = entries();
    const auto entry = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Entry &e) { return claims(e, type); });
    if (entry == candidates.end())
        return result;

    // From here on, every early return reports failed rather than noThumbnailer, because an entry
    // did claim the type.
    result.outcome = Outcome::failed;
    // A thumbnailer reads a movie with the same demuxers: one whose tables claim more samples
    // than it holds, or fragments beyond counting, would cost it gigabytes until the time-out.
    const std::optional<MemoryBudget::Reservation> held = DeclaredSamples::admit(path);
    // The reservation held here stays alive until the function returns, so it covers the whole run
    // of the thumbnailer.
    if (!held) {
        result.errorText = QStringLiteral("not opened: ") + DeclaredSamples::refusal();
        return result;
    }
    // The scratch folder and its output are removed when this returns. The image is loaded into
    // memory before that happens.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        result.errorText = QStringLiteral("no temporary folder for the thumbnail: ") + scratch.errorString();
        return result;
    }
    const QString output = scratch.filePath(QStringLiteral("thumbnail.png"));
    QStringList arguments = expandExec(entry->exec, path, output, size);
    const QString name = QFileInfo(entry->file).fileName();
    if (arguments.isEmpty()) {
        result.errorText = name + QStringLiteral(": the Exec line cannot be read");
        return result;
    }
    // The first argument is the program, resolved in the same way as TryExec. The rest are passed
    // to it unchanged.
    const QString program = findProgram(arguments.takeFirst());
    if (program.isEmpty()) {
        result.errorText = name + QStringLiteral(": its program was not found");
        return result;
    }
    const ToolRunner::Result run = ToolRunner::run(program, arguments, m_timeoutMs);
    if (!run.succeeded()) {
        QString why = run.errorText;
        // For a normal non-zero exit, ToolRunner's text is replaced by the exit code and the last
        // non-empty stderr line. For example, exit 1 with stderr "x\nbad file\n" gives
        // "foo.thumbnailer exited with code 1: bad file". Start failures, time-outs and crashes
        // keep ToolRunner's own text.
        if (run.started && !run.timedOut && !run.crashed) {
            why = QStringLiteral("exited with code ") + QString::number(run.exitCode);
            const QStringList errorLines =
                QString::fromUtf8(run.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (!errorLines.isEmpty())
                why += QStringLiteral(": ") + errorLines.last().trimmed();
        }
        result.errorText = name + QStringLiteral(" ") + why;
        return result;
    }
    // QImage reads the file's format from its content. A missing or unreadable output file gives a
    // null image, which is reported as noOutput.
    const QImage image(output);
    if (image.isNull()) {
        result.outcome = Outcome::noOutput;
        result.errorText = name + QStringLiteral(" left no readable image");
        return result;
    }
    result.outcome = Outcome::picture;
    result.image = image;
    return result;
}
