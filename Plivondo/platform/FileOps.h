#pragma once

#include "ErrorValue.h"
#include "FileIdentity.h"
#include "HiddenName.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// File work that must never lose or overwrite a file. Every call blocks and is safe on any thread.
class FileOps
{
public:
    // Moves source to target, failing (and touching nothing) when target exists. Within one
    // filesystem an atomic rename that refuses to replace; across filesystems a copy to a hidden
    // temporary file in the target folder, fsync, a claim of the name that refuses to replace,
    // then removal of the source. On any failure the source stays and no temporary file is left.
    // Keeps the file's bytes, permissions and modification time. A relative link goes to another
    // folder only where it still leads to the same file.
    static std::optional<ErrorValue> moveNoReplace(const QString &source, const QString &target);

    // The same for one known file: it moves only while the item at source is still `own` (a
    // name can pass to another file), else it fails and touches nothing. Across filesystems the
    // file arrives as a new one: `beforeCopyAppears` (when given) learns the copy's identity on
    // the moving thread before the copy takes the target name, and *arrived is where the file
    // is now known by once the move succeeded.
    using CopyAnnouncement = std::function<void(const FileIdentity &copy)>;
    static std::optional<ErrorValue> moveOwnFile(const QString &source, const QString &target, const FileIdentity &own,
                                                 FileIdentity *arrived = nullptr,
                                                 const CopyAnnouncement &beforeCopyAppears = {});

    // The move between filesystems on its own; within one filesystem it does the same. Before
    // the source goes it must still be the file that was copied, with the size and modification
    // time it had when the copy ended: a file another program is still writing stays where it is,
    // whole, and its copy is taken back.
    static std::optional<ErrorValue> moveByCopy(const QString &source, const QString &target);
    // Tests change the source at an exact point: right before its bytes are copied, and once the
    // copy holds the target name but the source is still there; or they end the process where a
    // crash would leave hidden files: once the copy is written but has no name yet, and once the
    // source is set aside to be removed. Called on the moving thread; an empty function removes it.
    enum class CopyStep { copying, written, copied, sourceSetAside };
    using CopyStepHook = std::function<void(CopyStep step, const QString &source)>;
    static void setCopyStepHookForTesting(CopyStepHook hook);

    // Creates path with the given bytes, failing when path exists; the bytes are on disk when it
    // returns. A half-written file is removed again.
    static std::optional<ErrorValue> writeNewFile(const QString &path, const QByteArray &bytes);

    // Writes path with the given bytes where the user chose to replace what is there: the old
    // file gives way only once the new bytes are on disk, and keeps its place and bytes when any
    // write, sync or close fails. A link is written through; a replaced file's permissions stay.
    static std::optional<ErrorValue> replaceFile(const QString &path, const QByteArray &bytes);

    // Regular files (and links to regular files) under folder, depth first, each folder's entries
    // in name order. Hidden entries are skipped and not descended into; links to folders are not
    // followed. Returns absolute, cleaned paths.
    // Files whose path does not decode to text and back to the same bytes are not returned (no
    // path built from their text would name them); they are told in undecodable, each under the
    // nearest folder above it whose path decodes, with its name as text decodes it.
    // Files that file work left under its hidden names when the program died in its middle are
    // told in leftovers, each folder's in name order.
    struct UndecodableFile
    {
        QString folder;
        QString lossyName;
    };
    struct Leftover
    {
        QString path;
        HiddenName::Kind kind = HiddenName::Kind::unknown;
        QString ownName; // empty where its name does not tell
    };
    static QStringList visibleFilesUnder(const QString &folder, QList<UndecodableFile> *undecodable = nullptr,
                                         QList<Leftover> *leftovers = nullptr);

    // The entries of one folder, hidden ones included, in no particular order; a link counts as
    // what it leads to. Names that do not decode to text and back to the same bytes are left out:
    // no path built from their text would name them. Empty when the folder cannot be read.
    // With a prefix, only the names that begin with it.
    struct Entry
    {
        QString name;
        bool isFolder = false;
    };
    static QList<Entry> entriesIn(const QString &folder, const QString &prefix = {});

    static bool isDirectory(const QString &path);
    static bool exists(const QString &path);
    static bool isRegularFile(const QString &path);
};
