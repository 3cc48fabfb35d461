#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool statFollowing(const QString &path, struct stat &st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0;
}

struct Entry
{
    std::string name;
    unsigned char type;
};

// The visible entries of one folder in byte order of their names; an unreadable folder has none.
std::vector<Entry> visibleEntries(const std::string &folder)
{
    std::vector<Entry> entries;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    while (const dirent *ent = ::readdir(dir)) {
        // Dot entries are hidden by convention; that also skips "." and "..".
        if (ent->d_name[0] == '.')
            continue;
        entries.push_back({ent->d_name, ent->d_type});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

// A name survives our text paths when its text encodes back to the very same bytes. Plain ASCII
// always does, which spares most names of a card the round trip.
bool decodesFaithfully(const char *name, QString *text)
{
    const size_t length = std::strlen(name);
    if (std::all_of(name, name + length, [](char c) { return uchar(c) < 0x80; })) {
        *text = QString::fromLatin1(name, qsizetype(length));
        return true;
    }
    const QByteArray bytes(name, qsizetype(length));
    *text = QFile::decodeName(bytes);
    return QFile::encodeName(*text) == bytes;
}

// Files under a folder whose name does not decode are skipped as well, and told under
// `undecodableIn`, the nearest folder above them whose path does.
void walk(const std::string &folder, const QString *undecodableIn, QStringList &out,
          QList<FileOps::UndecodableFile> *undecodable)
{
    const QString here = undecodableIn ? QString() : QFile::decodeName(QByteArray::fromStdString(folder));
    for (const Entry &entry : visibleEntries(folder)) {
        const std::string path = (folder == "/" ? std::string() : folder) + '/' + entry.name;
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG
                 : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        QString name;
        const bool decodes = decodesFaithfully(entry.name.c_str(), &name);
        const QString *skippedIn = undecodableIn ? undecodableIn : decodes ? nullptr : &here;
        if (type == DT_DIR) {
            walk(path, skippedIn, out, undecodable);
            continue;
        }
        // A link counts as the file it points to; links to folders are not followed, so a link
        // back up the tree cannot make the walk run forever.
        struct stat st;
        const bool isFile = type == DT_REG || (type == DT_LNK && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode));
        if (!isFile)
            continue;
        if (skippedIn) {
            if (undecodable)
                undecodable->append({*skippedIn, name});
            continue;
        }
        // Folder and name are decoded already, and faithfully: their text joined is the path's.
        out.append(folder == "/" ? QLatin1Char('/') + name : here + QLatin1Char('/') + name);
    }
}

} // namespace

QList<FileOps::Entry> FileOps::entriesIn(const QString &folder, const QString &prefix)
{
    QList<Entry> entries;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    // Compared as bytes, so that a large folder's other names are never decoded.
    const QByteArray prefixBytes = QFile::encodeName(prefix);
    while (const dirent *ent = ::readdir(dir)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0)
            continue;
        if (std::strncmp(ent->d_name, prefixBytes.constData(), size_t(prefixBytes.size())) != 0)
            continue;
        Entry entry;
        if (!decodesFaithfully(ent->d_name, &entry.name))
            continue;
        entry.isFolder = ent->d_type == DT_DIR;
        if (ent->d_type == DT_LNK || ent->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.isFolder = ::fstatat(::dirfd(dir), ent->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.append(entry);
    }
    ::closedir(dir);
    return entries;
}

QStringList FileOps::visibleFilesUnder(const QString &folder, QList<UndecodableFile> *undecodable)
{
    QStringList out;
    if (!isDirectory(folder))
        return out;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    walk(QFile::encodeName(root).toStdString(), nullptr, out, undecodable);
    return out;
}

bool FileOps::isDirectory(const QString &path)
{
    struct stat st;
    return statFollowing(path, st) && S_ISDIR(st.st_mode);
}

bool FileOps::exists(const QString &path)
{
    struct stat st;
    return statFollowing(path, st);
}

bool FileOps::isRegularFile(const QString &path)
{
    struct stat st;
    return statFollowing(path, st) && S_ISREG(st.st_mode);
}
