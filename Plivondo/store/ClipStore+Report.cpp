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

// Enough attempts to get past names that others take while we write, never an endless loop.
constexpr int reportNameAttempts = 1000;

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString reportBaseName(const QString &folder)
{
    return FileName::lastComponent(folder) + QLatin1Char('_') + today();
}

QString reportCandidate(const QString &folder, const QString &base, int version)
{
    const QString name = version < 2 ? base + QStringLiteral(".csv")
                                     : base + QStringLiteral("_v") + QString::number(version) + QStringLiteral(".csv");
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Anything at the path takes the name, a link that leads nowhere included.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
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
    int version = 1;
    QString candidate = reportCandidate(folder, base, version);
    while (nameTaken(candidate) && version < reportNameAttempts)
        candidate = reportCandidate(folder, base, ++version);
    return candidate;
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
            // already reset. A count below zero means files were counted out twice (a strip
            // and then a rename of the same file); waiting on it could hold rows back for ever.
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
    QString path = makeReportURL(folder);
    for (int attempt = 0;; ++attempt) {
        const std::optional<ErrorValue> error = FileOps::writeNewFile(path, bytes);
        if (!error) {
            Log::line(QStringLiteral("[CSV] Wrote report: ") + path);
            return;
        }
        // Someone took the name after we looked: the next free "_v" name.
        if (error->code == EEXIST && attempt < reportNameAttempts) {
            path = makeReportURL(folder);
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
        countOutPending(clip.sourceFolder, clip.id);
    // A running rename looks for due reports when it ends; a report now would split its rows.
    if (!dropped.isEmpty() && !m_isRenaming)
        QTimer::singleShot(0, this, [this] { writeDueFolderReports(); });
}

void ClipStore::countOutPending(const QString &folder, const QUuid &id)
{
    // A clip of the running rename can leave the list after its rename was counted, or be
    // renamed after it left: either way its folder counts it once.
    if (m_isRenaming) {
        if (m_countedOutIDs.contains(id))
            return;
        m_countedOutIDs.insert(id);
    }
    const auto pending = m_folderPendingCounts.find(folder);
    if (pending != m_folderPendingCounts.end())
        *pending -= 1;
}
