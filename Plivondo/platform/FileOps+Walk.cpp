#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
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

void walk(const std::string &folder, QStringList &out)
{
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
        if (type == DT_DIR) {
            walk(path, out);
        } else if (type == DT_REG) {
            out.append(QFile::decodeName(QByteArray::fromStdString(path)));
        } else if (type == DT_LNK) {
            // A link counts as the file it points to; links to folders are not followed, so a
            // link back up the tree cannot make the walk run forever.
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                out.append(QFile::decodeName(QByteArray::fromStdString(path)));
        }
    }
}

} // namespace

QStringList FileOps::visibleFilesUnder(const QString &folder)
{
    QStringList out;
    if (!isDirectory(folder))
        return out;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    walk(QFile::encodeName(root).toStdString(), out);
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
