#include "SidecarIndex.h"

#include "FileName.h"
#include "FileOps.h"

#include <algorithm>
#include <array>

namespace {

const std::array<QLatin1String, 5> sidecarExtensions = {
    QLatin1String("xml"), QLatin1String("xmp"), QLatin1String("thm"),
    QLatin1String("srt"), QLatin1String("lrf"),
};

bool hasSidecarExtension(const QString &name)
{
    const QString ext = FileName::extension(name).toLower();
    return std::any_of(sidecarExtensions.begin(), sidecarExtensions.end(),
                       [&](QLatin1String known) { return ext == known; });
}

// A000.xml belongs to A000.mov, A0001.xml to the next clip of the roll: a digit right after the
// base name means another clip, any other character (".", "M01", "_meta") the same one.
bool continuesAnotherNumber(const QString &name, qsizetype at)
{
    const QChar c = name.at(at);
    if (c.isHighSurrogate() && at + 1 < name.size() && name.at(at + 1).isLowSurrogate())
        return QChar::isNumber(QChar::surrogateToUcs4(c, name.at(at + 1)));
    return c.isNumber();
}

} // namespace

SidecarIndex::SidecarIndex(const QString &folder) : m_folder(FileName::folderKey(folder))
{
    // Hidden entries are candidates as well: .A001.xml goes with .A001.mov.
    for (const FileOps::Entry &entry : FileOps::entriesIn(m_folder)) {
        if (!entry.isFolder && hasSidecarExtension(entry.name))
            m_names.append(entry.name);
    }
    std::sort(m_names.begin(), m_names.end());
}

QStringList SidecarIndex::sidecarsOf(const QString &name) const
{
    const QString base = FileName::baseName(name);
    QStringList sidecars;
    for (auto it = std::lower_bound(m_names.cbegin(), m_names.cend(), base);
         it != m_names.cend() && it->startsWith(base); ++it) {
        const QString &entry = *it;
        if (entry == name || entry.size() <= base.size() || continuesAnotherNumber(entry, base.size())
            || m_gone.contains(entry))
            continue;
        sidecars.append(m_folder == QLatin1String("/") ? m_folder + entry : m_folder + QLatin1Char('/') + entry);
    }
    return sidecars;
}
