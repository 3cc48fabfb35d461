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

        friend bool operator==(const Place &, const Place &) = default;
        friend size_t qHash(const Place &place, size_t seed = 0) { return qHashMulti(seed, place.path, place.identity); }
    };

    // Waits until no other run has key's file in hand, then takes it. Where the file is: where
    // the last run put it, else `shown` (where the list showed it when the run was planned).
    Place take(const QUuid &key, const Place &shown);
    // A copy of key's file that will appear under its new name (copy.path) before the file is
    // handed back.
    void announceCopy(const QUuid &key, const Place &copy);
    // Hands key's file back; `now` says where the run put it, if anywhere. Each change gets the
    // next number, so numbers grow in the order in which files changed places; 0 for no change.
    quint64 handBack(const QUuid &key, const std::optional<Place> &now);

    // GUI thread: the store has taken in the change numbered order (shown it, or found its clip
    // gone from the list).
    void settled(quint64 order);
    // Whether any run has taken a file since the last forget(), or a copy is arriving.
    bool knowsFiles() const;
    // Where the file that a run took from `seen` (or left there) is now, if a run has changed its
    // place since.
    std::optional<Place> newestPlaceOf(const Place &seen) const;
    // Where the last run put key's file, if a run has changed its place since the last forget().
    std::optional<Place> placeOf(const QUuid &key) const;
    // Whether the file found at `found` is a copy arriving where the list does not show it yet:
    // a copy across filesystems, from the moment before it takes its name until the store has
    // taken in its move. Where inode numbers do not last, only a file at the copy's own name is
    // the copy: another with the same size and times is a file of its own.
    bool isArriving(const Place &found) const;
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
    // Whose file was at each place a run has taken a file from or left one at.
    QHash<Place, QUuid> m_keyOfPlace;
    quint64 m_lastOrder = 0;
    // Copies announced by the runs that hold their files, and copies in place whose move the
    // store has not taken in (by the number of that change).
    QHash<QUuid, Place> m_announced;
    QHash<quint64, Place> m_unsettledCopies;
    QHash<Place, int> m_arriving;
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
