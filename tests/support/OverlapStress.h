#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TmpfsMount;
class QTemporaryDir;

// Runs that overlap, at random: moves across two filesystems and their undos, renames on disk,
// prefix and suffix removals, name restores, re-imports and removals from the list, with gaps
// of 0-30 ms of event loop between them. After each seed every user file must exist exactly once
// with its bytes, no temporary file may be left, and every listed clip's path must hold that
// clip's own file, listed once.
struct OverlapOutcome
{
    int lost = 0;          // user files found nowhere
    int doubled = 0;       // extra copies of user files
    int changed = 0;       // files whose bytes are no user file's
    int temporaries = 0;   // hidden temporary files left behind
    int wrongEntries = 0;  // listed clips whose path does not hold their own file, or listed twice
    bool hung = false;     // the runs did not come to rest in time
    QStringList notes;     // what went wrong, for the log

    bool clean() const { return !lost && !doubled && !changed && !temporaries && !wrongEntries && !hung; }
};

// Two places on different filesystems where a stress may create its folders: a tmpfs of its own
// where one may be mounted, else /dev/shm, else a second folder on the same disk (then every move
// is a rename and the copies across volumes go untried; `acrossFilesystems` says which).
class OverlapVolumes
{
public:
    OverlapVolumes();
    ~OverlapVolumes();
    OverlapVolumes(const OverlapVolumes &) = delete;
    OverlapVolumes &operator=(const OverlapVolumes &) = delete;

    bool isValid() const { return !m_disk.isEmpty() && !m_other.isEmpty(); }
    QString disk() const { return m_disk; }
    QString other() const { return m_other; }
    bool acrossFilesystems() const { return m_across; }
    QString description() const { return m_description; }

private:
    std::unique_ptr<QTemporaryDir> m_diskDir;
    std::unique_ptr<TmpfsMount> m_mount;
    std::unique_ptr<QTemporaryDir> m_otherDir;
    QString m_disk;
    QString m_other;
    bool m_across = false;
    QString m_description;
};

// How undos come: as one step among the others, or also right behind any step, whatever runs
// then (a move still copying, a rename half done), as a user may press the undo chord.
enum class OverlapMode { mixed, undoAnyTime };

// One seed on the given volumes; needs a running QCoreApplication. Leaves nothing behind.
OverlapOutcome runOverlapSeed(quint32 seed, const OverlapVolumes &volumes, OverlapMode mode = OverlapMode::mixed);
