#pragma once

#include "FileIdentity.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <condition_variable>
#include <mutex>
#include <optional>

// Where the store's runs have put clips' files, and which run has a file in hand. Runs that
// overlap (a move or its undo, a rename on disk, a strip, a restore) take a clip's file one at a
// time, find it where the newest of them put it, and say where they put it in turn: a run planned
// while the list showed an older place still acts on the clip's own file, and on nothing else.
// Files are known by the clip's file key (ClipFile::key). Any thread.
class ClipPlaces
{
public:
    struct Place
    {
        QString path;
        FileIdentity identity;
    };

    // Waits until no other run has key's file in hand, then takes it. Where the file is: where
    // the last run put it, else `shown` (where the list showed it when the run was planned).
    Place take(const QUuid &key, const Place &shown);
    // A copy of key's file that will appear under its new name before the file is handed back.
    void announceCopy(const QUuid &key, const FileIdentity &copy);
    // Hands key's file back; `now` says where the run put it, if anywhere. Each change gets the
    // next number, so numbers grow in the order in which files changed places; 0 for no change.
    quint64 handBack(const QUuid &key, const std::optional<Place> &now);

    // GUI thread: the store has taken in the change numbered order (shown it, or found its clip
    // gone from the list).
    void settled(quint64 order);
    // Whether any run has taken a file since the last forget(), or a copy is arriving.
    bool knowsFiles() const;
    // Where the file that a run found as `identity` is now, if a run has changed its place since.
    std::optional<Place> newestPlaceOf(const FileIdentity &identity) const;
    // Whether a file of this identity is arriving where the list does not show it yet: a copy
    // across filesystems, from the moment before it takes its name until the store has taken in
    // its move.
    bool isArriving(const FileIdentity &identity) const;
    // GUI thread, once no run is under way: the list shows every file where it is.
    void forget();

private:
    struct Known
    {
        Place place;
        quint64 order = 0;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_handedBack;
    QSet<QUuid> m_inHand;
    QHash<QUuid, Known> m_places;
    // Whose file each identity a run has taken or left was.
    QHash<FileIdentity, QUuid> m_keyOfIdentity;
    quint64 m_lastOrder = 0;
    // Copies announced by the runs that hold their files, and copies in place whose move the
    // store has not taken in (by the number of that change).
    QHash<QUuid, FileIdentity> m_announced;
    QHash<quint64, FileIdentity> m_unsettledCopies;
    QHash<FileIdentity, int> m_arriving;
};

// One clip's file in a run's hands for as long as this lives.
class HeldFile
{
public:
    HeldFile(ClipPlaces &places, const QUuid &key, const ClipPlaces::Place &shown)
        : m_places(places), m_key(key), m_place(places.take(key, shown))
    {
    }
    ~HeldFile() { handBack(); }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // Where the file is as the run takes it.
    const ClipPlaces::Place &place() const { return m_place; }
    // The run put the file here.
    void movedTo(const ClipPlaces::Place &now) { m_movedTo = now; }
    // Hands the file back now; the number of the change (0 when it stayed).
    quint64 handBack();

private:
    ClipPlaces &m_places;
    QUuid m_key;
    ClipPlaces::Place m_place;
    std::optional<ClipPlaces::Place> m_movedTo;
    bool m_handedBack = false;
    quint64 m_order = 0;
};
