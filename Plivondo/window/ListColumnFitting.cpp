#include "ListColumnFitting.h"

#include "FileName.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Below U+0300 every UTF-16 unit from the space on is a character of its own: no combining
// marks, no surrogates, no joiners.
bool isPlain(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x2ff; });
}

// FileName's rules, read in place.
QStringView lastComponentOf(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

QStringView baseNameOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.first(dot) : name;
}

QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.sliced(dot + 1) : QStringView();
}

} // namespace

qsizetype ListColumnFitting::perceivedLength(QStringView text)
{
    if (isPlain(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int ListColumnFitting::defaultCount(int column)
{
    switch (column) {
    case ListColumnWidths::name:
    case ListColumnWidths::folder: return 10;
    case ListColumnWidths::res: return 9;
    case ListColumnWidths::fps:
    case ListColumnWidths::ext: return 4;
    case ListColumnWidths::tc: return 8;
    default: return 6;
    }
}

qreal ListColumnFitting::widthFor(qsizetype characters)
{
    return std::max(minimumWidth, qreal(characters) * perCharacter + extra);
}

ListColumnWidths ListColumnFitting::fitted(const QList<ClipFile> &clips, const ListColumnWidths &current)
{
    ListColumnWidths result = current;
    if (clips.isEmpty()) {
        for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column)
            result[column] = widthFor(defaultCount(column));
        return result;
    }

    std::array<qsizetype, ListColumnWidths::count> longest{};
    // A text is never longer to the eye than in UTF-16 units: one no longer than the longest so
    // far cannot be longer, and is not measured.
    auto take = [&](int column, QStringView text) {
        qsizetype &most = longest[size_t(column)];
        if (text.size() > most)
            most = std::max(most, perceivedLength(text));
    };
    // Clips of one folder come in runs: measure a folder's name once per run. A card's files are
    // of a few sizes: measure a size's text once per run of it. Names and extensions are read in
    // place: the end of a load of 10,000 clips measures them all at once.
    QString lastFolder;
    qsizetype lastFolderLength = 0;
    qint64 lastSize = -1;
    qsizetype lastSizeLength = 0;
    for (const ClipFile &clip : clips) {
        take(ListColumnWidths::name, baseNameOf(clip.originalName));
        if (clip.displayFolder != lastFolder || lastFolder.isNull()) {
            lastFolder = clip.displayFolder;
            lastFolderLength = perceivedLength(FileName::lastComponent(clip.displayFolder));
        }
        longest[ListColumnWidths::folder] = std::max(longest[ListColumnWidths::folder], lastFolderLength);
        if (clip.fileSize != lastSize) {
            lastSize = clip.fileSize;
            lastSizeLength = perceivedLength(clip.formattedSize());
        }
        longest[ListColumnWidths::size] = std::max(longest[ListColumnWidths::size], lastSizeLength);
        take(ListColumnWidths::res, clip.resolution);
        take(ListColumnWidths::fps, clip.fps);
        take(ListColumnWidths::dur, clip.duration);
        take(ListColumnWidths::tc, clip.timecodeStart);
        take(ListColumnWidths::color, clip.colorProfile);
        take(ListColumnWidths::primaries, clip.colorPrimaries);
        take(ListColumnWidths::camera, clip.cameraModel);
        take(ListColumnWidths::lens, clip.lensInfo);
        take(ListColumnWidths::ext, extensionOf(lastComponentOf(clip.url)));
    }
    for (int column = ListColumnWidths::name; column <= ListColumnWidths::ext; ++column)
        result[column] = widthFor(longest[size_t(column)]);
    return result;
}
