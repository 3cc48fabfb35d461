/*
 * Writes uniquely filled media files, some with XML sidecars, into two folders on each of two
 * filesystems. It imports them into a ClipStore, then fires a random series of moves, undos,
 * renames, tag removals, restores, re-imports and list removals, separated by short event-loop
 * gaps. OverlapVolumes chooses the two places once; runOverlapSeed reuses them for each seed and
 * waits for the store to fall quiet. It then checks each listed clip by device and inode. Next it
 * walks both roots, matching every file's bytes against the table of user files and counting each
 * fault into an OverlapOutcome. The seed fixes the files and their bytes; later draws also depend
 * on what the store lists when they are made.
 */
#include "support/OverlapStress.h"

#include "ClipStore.h"
#include "FileName.h"

#include "support/ClipStoreTestAccess.h"
#include "support/PlaceholderInspection.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TmpfsMount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <random>
#include <system_error>

#include <sys/stat.h>

namespace {

using Random = std::mt19937;

int pick(Random &random, int low, int high)
{
    // Both bounds are inclusive, so pick(random, 2, 4) yields 2, 3 or 4.
    return std::uniform_int_distribution<int>(low, high)(random);
}

template <typename T>
const T &pickFrom(Random &random, const QList<T> &list)
{
    // The list must not be empty; the index spans 0 to size minus one.
    return list.at(pick(random, 0, int(list.size()) - 1));
}

// Names that clash on purpose: the same camera name on two cards, names with a prefix and a
// suffix to strip, names with one part only.
QString mediaName(Random &random)
{
    // The empty string appears twice in prefixes and in suffixes, so each is absent half the time.
    // That leaves 4 × 3 × 3 × 2 = 72 distinct names, and repeats within one folder do occur.
    static const QStringList bases{"C0001", "C0002", "A001C003", "CLIP"};
    static const QStringList prefixes{"", "", "P_", "DAY2_"};
    static const QStringList suffixes{"", "", "_S", "_CAMB"};
    static const QStringList extensions{".MP4", ".mov"};
    return pickFrom(random, prefixes) + pickFrom(random, bases) + pickFrom(random, suffixes)
        + pickFrom(random, extensions);
}

// Unique bytes per file, mostly small, now and then a few megabytes so that a copy across
// volumes takes a while.
QByteArray contentFor(Random &random, quint32 seed, int number)
{
    const int roll = pick(random, 0, 99);
    // Roll 0-69 gives 1-16 KiB, 70-94 gives 64-512 KiB, and 95-99 gives 2-6 MiB. For example, a
    // pick of 3 shifted by 10 is 3072 bytes.
    const int size = roll < 70 ? pick(random, 1, 16) << 10 : roll < 95 ? pick(random, 64, 512) << 10 : pick(random, 2, 6) << 20;
    // The header line carrying seed and number makes every file's bytes distinct, and its text is
    // what a "lost" note prints.
    QByteArray bytes = QByteArrayLiteral("seed ") + QByteArray::number(seed) + " file " + QByteArray::number(number) + '\n';
    bytes.reserve(size);
    std::uniform_int_distribution<int> byte(0, 255);
    while (bytes.size() < size)
        bytes.append(char(byte(random)));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly refuses an existing path, so a name drawn twice in one folder never overwrites the
    // first file.
    return file.open(QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty bytes, which match no user file since each one starts with
    // a header line.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under folder, hidden ones included, links not followed.
QStringList allFilesUnder(const QString &folder)
{
    QStringList files;
    std::error_code error;
    const std::filesystem::path root(QFile::encodeName(folder).toStdString());
    // An error ends the walk quietly with whatever was gathered so far; a missing root yields an
    // empty list.
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_directory(error))
            files.append(QFile::decodeName(QByteArray::fromStdString(it->path().string())));
    }
    return files;
}

// Names a file by device and inode, so two path spellings or hard links to one file compare equal.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity &a, const Identity &b) { return a.device == b.device && a.inode == b.inode; }
};

size_t qHash(const Identity &identity, size_t seed = 0)
{
    // Hashes the same two fields that operator== compares, which QHash needs in order to key on
    // Identity.
    return qHashMulti(seed, quint64(identity.device), quint64(identity.inode));
}

bool identityOf(const QString &path, Identity *identity)
{
    struct stat st;
    // lstat does not follow a final symlink, so a link, a folder or anything other than a regular
    // file counts as no file.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *identity = {st.st_dev, st.st_ino};
    return true;
}

bool isQuiet(ClipStore &store)
{
    // All four must report idle: the store's three public flags and the test-access hook.
    return !store.isLoading() && !store.isRenaming() && !store.isProcessing() && ClipStoreTestAccess::isQuiet(store);
}

// Until every run has ended and its results are in the store: quiet twice, a moment apart.
bool waitUntilQuiet(ClipStore &store)
{
    const QDeadlineTimer deadline(120000);
    int quietTurns = 0;
    // A single quiet look could fall between one run ending and a queued one starting. So two
    // consecutive quiet looks about 5 ms apart are required, and any busy look resets the count.
    // After 120 s without that, the store is reported as hung.
    while (quietTurns < 2) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
        quietTurns = isQuiet(store) ? quietTurns + 1 : 0;
    }
    return true;
}

QList<ClipFile> someClips(Random &random, const ClipStore &store, int most)
{
    QList<ClipFile> clips = store.clips();
    std::shuffle(clips.begin(), clips.end(), random);
    // Returns between 1 and most clips, or fewer when fewer are listed, since mid clamps. For
    // example, 2 listed clips and a pick of 4 give both; an empty store gives none.
    return clips.mid(0, pick(random, 1, most));
}

QSet<QUuid> idsOf(const QList<ClipFile> &clips)
{
    QSet<QUuid> ids;
    for (const ClipFile &clip : clips)
        ids.insert(clip.id);
    return ids;
}

QString namesOf(const QList<ClipFile> &clips)
{
    QStringList names;
    for (const ClipFile &clip : clips)
        names.append(clip.url.section(QLatin1Char('/'), -2));
    return names.join(QStringLiteral(", "));
}

// Runs one step at random and says what it was.
QString runOneStep(Random &random, ClipStore &store, const QStringList &folders)
{
    // With nothing listed, every other step would act on an empty selection, so an import comes
    // first.
    if (store.clips().isEmpty()) {
        const QString folder = pickFrom(random, folders);
        store.importURLs({folder}, false);
        return QStringLiteral("import ") + FileName::lastComponent(folder);
    }
    // Roll bands: 0-29 move (30%), 30-37 undo (8%), 38-49 tag and rename (12%), 50-59 remove
    // prefix (10%), 60-67 remove suffix (8%), 68-77 restore (10%), 78-92 import (15%), and the
    // rest, 93-99, remove (7%).
    const int roll = pick(random, 0, 99);
    if (roll < 30) {
        const QList<ClipFile> clips = someClips(random, store, 4);
        const QString folder = pickFrom(random, folders);
        store.moveClips(idsOf(clips), folder);
        return QStringLiteral("move ") + namesOf(clips) + QStringLiteral(" to ") + FileName::lastComponent(folder);
    } else if (roll < 38) {
        store.undoLastMove();
        return QStringLiteral("undo");
    } else if (roll < 50) {
        static const QStringList tags{"", "X", "DAY3"};
        // Starts from the store's current tables so clips not drawn keep their tags; drawing the
        // empty tag clears one.
        QHash<QUuid, QString> prefixes = store.prefixes();
        QHash<QUuid, QString> suffixes = store.suffixes();
        const QList<ClipFile> clips = someClips(random, store, 3);
        for (const ClipFile &clip : clips) {
            prefixes.insert(clip.id, pickFrom(random, tags));
            suffixes.insert(clip.id, pickFrom(random, tags));
        }
        store.setPrefixes(prefixes);
        store.setSuffixes(suffixes);
        store.renameFilesOnDisk();
        return QStringLiteral("tag and rename ") + namesOf(clips);
    } else if (roll < 60) {
        const QList<ClipFile> clips = someClips(random, store, 3);
        store.removePrefix(idsOf(clips));
        return QStringLiteral("remove prefix ") + namesOf(clips);
    } else if (roll < 68) {
        const QList<ClipFile> clips = someClips(random, store, 3);
        store.removeSuffix(idsOf(clips));
        return QStringLiteral("remove suffix ") + namesOf(clips);
    } else if (roll < 78) {
        const QList<ClipFile> clips = someClips(random, store, 2);
        for (const ClipFile &clip : clips)
            store.restoreOriginalName(clip);
        return QStringLiteral("restore ") + namesOf(clips);
    } else if (roll < 93) {
        const QString folder = pickFrom(random, folders);
        store.importURLs({folder}, false);
        return QStringLiteral("import ") + FileName::lastComponent(folder);
    }
    // Removes one clip from the list; the final checks still expect its file on disk exactly once.
    const QList<ClipFile> clips = someClips(random, store, 1);
    store.removeClips(idsOf(clips));
    return QStringLiteral("remove ") + namesOf(clips);
}

} // namespace

OverlapVolumes::OverlapVolumes()
{
    // The first root sits in the system temp folder and goes away with the QTemporaryDir.
    m_diskDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plivondo-stress-XXXXXX"));
    if (!m_diskDir->isValid())
        return;
    m_disk = FileName::folderKey(m_diskDir->path());
    // A private 256 MiB tmpfs is tried first; when it mounts, it serves as the second filesystem.
    m_mount = std::make_unique<TmpfsMount>(qint64(256) << 20);
    if (m_mount->isMounted()) {
        m_other = m_mount->path();
        m_across = true;
        m_description = QStringLiteral("a tmpfs of its own");
        return;
    }
    // The reason the mount failed is kept for the description before the mount object is dropped.
    const QString why = m_mount->whyNot();
    m_mount.reset();
    m_otherDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/plivondo-stress-XXXXXX"));
    // /dev/shm counts only when its device differs from the disk folder's; otherwise moves there
    // would be plain renames.
    if (m_otherDir->isValid() && QStorageInfo(m_otherDir->path()).device() != QStorageInfo(m_disk).device()) {
        m_other = FileName::folderKey(m_otherDir->path());
        m_across = true;
        m_description = QStringLiteral("/dev/shm (") + why + QLatin1Char(')');
        return;
    }
    // Last resort: both roots share one filesystem and m_across stays false. If even this folder
    // fails, m_other stays empty and isValid is false.
    m_otherDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plivondo-stress-other-XXXXXX"));
    if (m_otherDir->isValid())
        m_other = FileName::folderKey(m_otherDir->path());
    m_description = QStringLiteral("a second folder on the same filesystem (") + why + QLatin1Char(')');
}

OverlapVolumes::~OverlapVolumes() = default;

OverlapOutcome runOverlapSeed(quint32 seed, const OverlapVolumes &volumes, OverlapMode mode)
{
    OverlapOutcome outcome;
    usePlaceholderInspection();
    Random random(seed);
    // Each seed works in its own subfolder of both roots, e.g. seed 7 uses disk/s7 and other/s7,
    // so seeds run on the same volumes stay apart.
    const QString tag = QStringLiteral("/s") + QString::number(seed);
    const QStringList roots{volumes.disk() + tag, volumes.other() + tag};
    const QStringList folders{roots[0] + QStringLiteral("/D1"), roots[0] + QStringLiteral("/D2"),
                              roots[1] + QStringLiteral("/V1"), roots[1] + QStringLiteral("/V2")};
    for (const QString &folder : folders)
        QDir().mkpath(folder);

    // The user's files: media with a sidecar now and then, every one with bytes of its own.
    QHash<QByteArray, int> expected;  // bytes -> times found
    // The counter runs across all folders, so every header line, and thus every file's bytes, is
    // distinct.
    int number = 0;
    for (const QString &folder : folders) {
        // Two to four files per folder, 8 to 16 in all, fewer when a name repeats.
        const int count = pick(random, 2, 4);
        for (int i = 0; i < count; ++i) {
            const QString name = mediaName(random);
            const QString path = folder + QLatin1Char('/') + name;
            const QByteArray bytes = contentFor(random, seed, ++number);
            // A failed write, such as a repeated name, leaves the file out of expected, so it is
            // never looked for.
            if (!writeFile(path, bytes))
                continue;
            expected.insert(bytes, 0);
            if (pick(random, 0, 2) == 0) {
                // The sidecar holds "sidecar of " plus the media's header line, e.g. "sidecar of
                // seed 7 file 3", so it is unique too.
                const QByteArray sidecar = "sidecar of " + bytes.left(bytes.indexOf('\n'));
                // Sidecars are named by base name, so C0001.MP4 and C0001.mov in one folder share
                // C0001.xml and the second is skipped.
                if (writeFile(folder + QLatin1Char('/') + FileName::baseName(name) + QStringLiteral(".xml"), sidecar))
                    expected.insert(sidecar, 0);
            }
        }
    }

    {
        // The store lives only in this block, so it is gone before the files are counted and the
        // roots removed.
        ClipStore store;
        ScriptedStoreDialogs dialogs;
        store.setDialogs(&dialogs);
        store.importURLs(folders, false);
        // A first import that never ends keeps the step loop from running at all.
        if (!waitUntilQuiet(store)) {
            outcome.hung = true;
            outcome.notes.append(QStringLiteral("the first import did not end"));
        }
        const int steps = pick(random, 10, 18);
        QStringList done;
        for (int step = 0; step < steps && !outcome.hung; ++step) {
            done.append(runOneStep(random, store, folders));
            // In undoAnyTime mode, about half the steps are followed at once by an undo, with no
            // wait in between.
            if (mode == OverlapMode::undoAnyTime && pick(random, 0, 1) == 0) {
                store.undoLastMove();
                done.last() += QStringLiteral(", undo at once");
            }
            // A gap of 0-30 ms of event loop lets runs started by one step overlap the next.
            const int gap = pick(random, 0, 30);
            done.last() += QStringLiteral(" (") + QString::number(gap) + QStringLiteral(" ms)");
            QTest::qWait(gap);
        }
        if (!outcome.hung && !waitUntilQuiet(store)) {
            outcome.hung = true;
            outcome.notes.append(QStringLiteral("the runs did not come to rest"));
        }

        // Every listed clip: its path holds a user file, the clip's own, and no other clip lists it.
        QHash<Identity, QString> listed;
        for (const ClipFile &clip : store.clips()) {
            Identity identity;
            // The checks stop at a clip's first failure, so each clip adds at most one wrong
            // entry.
            if (!identityOf(clip.url, &identity)) {
                ++outcome.wrongEntries;
                outcome.notes.append(QStringLiteral("listed where no file is: ") + clip.url);
                continue;
            }
            if (!expected.contains(readFile(clip.url))) {
                ++outcome.wrongEntries;
                outcome.notes.append(QStringLiteral("listed at a file that is no user file: ") + clip.url);
                continue;
            }
            if (!ClipStoreTestAccess::holdsOwnFile(clip, clip.url)) {
                ++outcome.wrongEntries;
                outcome.notes.append(QStringLiteral("listed at another clip's file: ") + clip.url);
                continue;
            }
            // Comparing identities rather than path text catches two clips listing one file under
            // different spellings.
            if (listed.contains(identity)) {
                ++outcome.wrongEntries;
                outcome.notes.append(QStringLiteral("listed twice: ") + clip.url + QStringLiteral(" and ")
                                     + listed.value(identity));
                continue;
            }
            listed.insert(identity, clip.url);
        }
        // The step log is added only when entries are wrong, so a failing seed can be replayed by
        // hand.
        if (outcome.wrongEntries > 0)
            outcome.notes.append(QStringLiteral("steps: ") + done.join(QStringLiteral("; ")));
    }

    // Every user file exactly once, with its bytes; nothing half-done left over.
    for (const QString &root : roots) {
        for (const QString &path : allFilesUnder(root)) {
            const QString name = FileName::lastComponent(path);
            // Any hidden name counts as a leftover temporary, whatever its content.
            if (name.startsWith(QLatin1Char('.'))) {
                ++outcome.temporaries;
                outcome.notes.append(QStringLiteral("left behind: ") + path);
                continue;
            }
            if (name.endsWith(QLatin1String(".csv")))
                continue;  // a rename report
            const QByteArray bytes = readFile(path);
            const auto found = expected.find(bytes);
            if (found == expected.end()) {
                ++outcome.changed;
                outcome.notes.append(QStringLiteral("bytes of no user file: ") + path);
                continue;
            }
            // Counts are kept per bytes value: the first sighting marks a file as found, and each
            // further one is a second copy.
            if (++*found > 1) {
                ++outcome.doubled;
                outcome.notes.append(QStringLiteral("a second copy: ") + path);
            }
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // A count still at zero after walking both roots means the file exists nowhere; the note
        // names it by its header line.
        if (it.value() == 0) {
            ++outcome.lost;
            outcome.notes.append(QStringLiteral("lost: ") + QString::fromLatin1(it.key().left(it.key().indexOf('\n'))));
        }
    }

    // The roots are removed even after failures; removal errors are ignored and leave the outcome
    // unchanged.
    for (const QString &root : roots) {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(root).toStdString()), error);
    }
    return outcome;
}
