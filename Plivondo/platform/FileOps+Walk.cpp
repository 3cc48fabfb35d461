#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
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

// The visible entries of one folder in byte order of their names; an unreadable folder has none.
// The names share one buffer: a card folder of thousands of files costs a few allocations.
class VisibleEntries
{
public:
    struct Entry
    {
        const char *name;
        size_t length;
        unsigned char type;
    };

    // With leftovers, the hidden files that file work left are kept there, in name order.
    VisibleEntries(const std::string &folder, std::vector<std::pair<std::string, HiddenName::Reading>> *leftovers)
    {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        // Each entry as its type byte, its name and a NUL.
        size_t count = 0;
        while (const dirent *ent = ::readdir(dir)) {
            // Dot entries are hidden by convention; that also skips "." and "..".
            if (ent->d_name[0] == '.') {
                if (leftovers && ent->d_type != DT_DIR) {
                    const QByteArray name = QByteArray::fromRawData(ent->d_name, qsizetype(std::strlen(ent->d_name)));
                    if (std::optional<HiddenName::Reading> reading = HiddenName::read(name))
                        leftovers->emplace_back(ent->d_name, std::move(*reading));
                }
                continue;
            }
            m_names.push_back(char(ent->d_type));
            m_names.append(ent->d_name);
            m_names.push_back('\0');
            ++count;
        }
        ::closedir(dir);
        m_entries.reserve(count);
        for (const char *at = m_names.data(), *end = at + m_names.size(); at < end;) {
            const size_t length = std::strlen(at + 1);
            m_entries.push_back({at + 1, length, static_cast<unsigned char>(*at)});
            at += length + 2;
        }
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry &a, const Entry &b) { return std::strcmp(a.name, b.name) < 0; });
        if (leftovers)
            std::sort(leftovers->begin(), leftovers->end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    }

    qsizetype size() const { return qsizetype(m_entries.size()); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.cbegin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.cend(); }

private:
    std::string m_names;
    std::vector<Entry> m_entries;
};

bool isAscii(const char *text, size_t length)
{
    return std::all_of(text, text + length, [](char c) { return uchar(c) < 0x80; });
}

// A name survives our text paths when its text encodes back to the very same bytes.
bool decodesFaithfully(const char *name, size_t length, QString *text)
{
    const QByteArray bytes(name, qsizetype(length));
    *text = QFile::decodeName(bytes);
    return QFile::encodeName(*text) == bytes;
}

// Files under a folder whose name does not decode are skipped as well, and told under
// `undecodableIn`, the nearest folder above them whose path does.
void walk(const std::string &folder, const QString *undecodableIn, QStringList &out,
          QList<FileOps::UndecodableFile> *undecodable, QList<FileOps::Leftover> *leftovers)
{
    const QString here = undecodableIn ? QString() : QFile::decodeName(QByteArray::fromStdString(folder));
    const std::string parent = folder == "/" ? std::string() : folder;
    // Folder and names are decoded faithfully: their texts joined are the paths' texts.
    const QString prefix = (folder == "/" ? QString() : here) + QLatin1Char('/');
    std::vector<std::pair<std::string, HiddenName::Reading>> left;
    const VisibleEntries entries(folder, leftovers ? &left : nullptr);
    for (auto &[name, reading] : left) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(parent + '/' + name));
        leftovers->append({path, reading.kind, std::move(reading.ownName)});
    }
    if (out.capacity() < out.size() + entries.size())
        out.reserve(std::max(out.size() + entries.size(), 2 * out.capacity()));
    for (const VisibleEntries::Entry &entry : entries) {
        unsigned char type = entry.type;
        // Built only for what asks the file system again: a folder, a link, an unknown type.
        const auto path = [&] { return parent + '/' + entry.name; };
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::lstat(path().c_str(), &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG
                 : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        // Plain ASCII always decodes faithfully, which spares most names of a card the round trip.
        const bool ascii = isAscii(entry.name, entry.length);
        QString name;
        const bool decodes = ascii || decodesFaithfully(entry.name, entry.length, &name);
        const QLatin1String asciiName(entry.name, qsizetype(entry.length));
        const QString *skippedIn = undecodableIn ? undecodableIn : decodes ? nullptr : &here;
        if (type == DT_DIR) {
            walk(path(), skippedIn, out, undecodable, leftovers);
            continue;
        }
        // A link counts as the file it points to; links to folders are not followed, so a link
        // back up the tree cannot make the walk run forever.
        struct stat st;
        const bool isFile = type == DT_REG || (type == DT_LNK && ::stat(path().c_str(), &st) == 0 && S_ISREG(st.st_mode));
        if (!isFile)
            continue;
        if (skippedIn) {
            if (undecodable)
                undecodable->append({*skippedIn, ascii ? QString(asciiName) : name});
            continue;
        }
        QString file;
        file.reserve(prefix.size() + (ascii ? asciiName.size() : name.size()));
        file.append(prefix);
        if (ascii)
            file.append(asciiName);
        else
            file.append(name);
        out.append(std::move(file));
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
        if (!decodesFaithfully(ent->d_name, std::strlen(ent->d_name), &entry.name))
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

QStringList FileOps::visibleFilesUnder(const QString &folder, QList<UndecodableFile> *undecodable,
                                       QList<Leftover> *leftovers)
{
    QStringList out;
    if (!isDirectory(folder))
        return out;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    walk(QFile::encodeName(root).toStdString(), nullptr, out, undecodable, leftovers);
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
