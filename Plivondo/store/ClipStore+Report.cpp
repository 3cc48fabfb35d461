#include "ClipStore.h"

#include "FileName.h"
#include "FileOps.h"
#include "Log.h"
#include "StoreDialogs.h"

#include <QDate>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>

namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString reportBaseName(const QString &folder)
{
    return FileName::lastComponent(folder) + QLatin1Char('_') + today();
}

QString reportCandidate(const QString &base, int version)
{
    return version < 2 ? base + QStringLiteral(".csv")
                       : base + QStringLiteral("_v") + QString::number(version) + QStringLiteral(".csv");
}

QString reportPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The names in folder that a report of this base could clash with. Anything there takes its
// name: a file, a folder, a link that leads nowhere. Most days the plain name is free, and one
// look settles it; else one listing of the folder.
QSet<QString> takenReportNames(const QString &folder, const QString &base)
{
    QSet<QString> taken;
    const QFileInfo plain(reportPath(folder, reportCandidate(base, 1)));
    if (!plain.exists() && !plain.isSymLink())
        return taken;
    for (const FileOps::Entry &entry : FileOps::entriesIn(folder, base))
        taken.insert(entry.name);
    return taken;
}

// The first report name that is not taken: base.csv, else the lowest free "_v" number from 2 up.
QString firstFreeReport(const QString &folder, const QString &base, const QSet<QString> &taken)
{
    int version = 1;
    QString name = reportCandidate(base, version);
    while (taken.contains(name))
        name = reportCandidate(base, ++version);
    return reportPath(folder, name);
}

void appendField(QString &line, const QString &field)
{
    const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (!quote) {
        line += field;
        return;
    }
    QString doubled = field;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    line += QLatin1Char('"') + doubled + QLatin1Char('"');
}

} // namespace

QString ClipStore::makeRenameReportCSV(const QList<RenameReportRow> &rows)
{
    QString text = QStringLiteral(
        "New Name,Original Name,Resolution,FPS,Duration,Timecode,Color Profile,Color Primaries,Lens,"
        "Camera Model,File Size,Extension\n");
    for (const RenameReportRow &row : rows) {
        // Lens before Camera Model, unlike the row's own order.
        const QString *fields[] = {&row.newName,  &row.original, &row.resolution,   &row.fps,
                                   &row.duration, &row.timecode, &row.colorProfile, &row.colorPrimaries,
                                   &row.lens,     &row.cameraModel, &row.fileSize,  &row.ext};
        QString line;
        for (const QString *field : fields) {
            if (field != fields[0])
                line += QLatin1Char(',');
            appendField(line, *field);
        }
        text += line + QLatin1Char('\n');
    }
    return text;
}

RenameReportRow ClipStore::reportRowFor(const ClipFile &clip, const QString &original, const QString &newName)
{
    RenameReportRow row;
    row.original = original;
    row.newName = newName;
    row.ext = FileName::extension(FileName::lastComponent(clip.url));
    row.resolution = clip.resolution;
    row.fps = clip.fps;
    row.duration = clip.duration;
    row.timecode = clip.timecodeStart;
    row.colorProfile = clip.colorProfile;
    row.colorPrimaries = clip.colorPrimaries;
    row.cameraModel = clip.cameraModel;
    row.lens = clip.lensInfo;
    row.fileSize = clip.formattedSize();
    return row;
}

QString ClipStore::makeReportURL(const QString &folder)
{
    const QString base = reportBaseName(folder);
    return firstFreeReport(folder, base, takenReportNames(folder, base));
}

void ClipStore::writeDueFolderReports()
{
    assertGuiThread();
    writeReports(false);
}

void ClipStore::writeReports(bool everyFolder)
{
    if (m_writingReports) {
        // A dialog of the pass under way is open; that pass looks again before it ends.
        m_writeEveryFolderNext = m_writeEveryFolderNext || everyFolder;
        return;
    }
    m_writingReports = true;
    for (;;) {
        const bool all = everyFolder || m_writeEveryFolderNext;
        QStringList folders;
        for (auto it = m_folderRenameRows.cbegin(); it != m_folderRenameRows.cend(); ++it) {
            if (it.value().isEmpty())
                continue;
            // Due once none of its files is pending, also when its count was never made or
            // already reset. Each file counts out once, so no file brings a count below zero;
            // should one be there all the same, waiting on it would hold rows back for ever.
            const auto pending = m_folderPendingCounts.constFind(it.key());
            if (all || pending == m_folderPendingCounts.cend() || *pending <= 0)
                folders.append(it.key());
        }
        if (folders.isEmpty())
            break;
        for (const QString &folder : std::as_const(folders)) {
            // Taken out before any dialog opens: rows arriving meanwhile start a new report.
            const QList<RenameReportRow> rows = m_folderRenameRows.take(folder);
            m_folderPendingCounts.remove(folder);
            m_folderImportCounts.remove(folder);
            if (!rows.isEmpty())
                writeRenameReport(folder, rows);
        }
    }
    m_writingReports = false;
    m_writeEveryFolderNext = false;
}

void ClipStore::writeRenameReport(const QString &folder, const QList<RenameReportRow> &rows)
{
    assertGuiThread();
    const QString text = makeRenameReportCSV(rows);
    const QByteArray bytes = text.toUtf8();
    const QString base = reportBaseName(folder);
    QSet<QString> taken = takenReportNames(folder, base);
    // Names taken behind the listing's back: a few are a race, endless ones a volume that lies.
    int collisions = 0;
    for (;;) {
        const QString path = firstFreeReport(folder, base, taken);
        const std::optional<ErrorValue> error = FileOps::writeNewFile(path, bytes);
        if (!error) {
            Log::line(QStringLiteral("[CSV] Wrote report: ") + path);
            return;
        }
        // Someone took the name after we looked, or the folder could not be listed: the next
        // free "_v" name. Each turn rules out one more name.
        if (error->code == EEXIST && ++collisions < 1000) {
            taken.unite(takenReportNames(folder, base));
            taken.insert(FileName::lastComponent(path));
            continue;
        }
        Log::line(QStringLiteral("[CSV] Write failed for ") + path + QStringLiteral(": ") + error->localizedDescription);
        promptAlternateReportLocation(folder, text);
        return;
    }
}

void ClipStore::promptAlternateReportLocation(const QString &folder, const QString &csv)
{
    assertGuiThread();
    if (!m_dialogs || m_dialogs->askReportLocation(folder) != StoreDialogs::ReportAnswer::chooseLocation) {
        Log::line(QStringLiteral("[CSV] User cancelled alternate location prompt"));
        return;
    }
    const QString path = m_dialogs->chooseReportSavePath(reportBaseName(folder) + QStringLiteral(".csv"));
    if (path.isEmpty())
        return;
    // The save panel asked before replacing a file there; the old one stays until the new bytes are safe.
    if (const std::optional<ErrorValue> error = FileOps::replaceFile(path, csv.toUtf8())) {
        Log::line(QStringLiteral("[CSV] Alternate location write also failed: ") + error->localizedDescription);
        m_dialogs->showAlert(QStringLiteral("Save failed"),
                             QStringLiteral("Could not save the report: ") + error->localizedDescription);
        return;
    }
    Log::line(QStringLiteral("[CSV] Wrote report to alternate location: ") + path);
}

void ClipStore::dropPendingCounts(const QList<ClipFile> &dropped)
{
    for (const ClipFile &clip : dropped)
        countOut(clip);
    // A running rename or tag removal looks for due reports when it ends; a report now would
    // split its rows.
    if (!dropped.isEmpty() && !m_isRenaming && m_tagRemovals.isEmpty())
        QTimer::singleShot(0, this, [this] { writeDueFolderReports(); });
}

void ClipStore::countOut(const ClipFile &clip)
{
    // Where the clip's file went since (moves, strips) does not matter: it was pending for the
    // folder it came from, and is counted out of that one, once.
    if (clip.importFolder.isEmpty() || m_countedOut.contains(clip.key()))
        return;
    m_countedOut.insert(clip.key());
    const auto pending = m_folderPendingCounts.find(clip.importFolder);
    if (pending != m_folderPendingCounts.end())
        *pending -= 1;
}
