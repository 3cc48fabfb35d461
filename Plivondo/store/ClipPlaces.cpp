/*
 * Keeps, under one mutex, which file keys a run has in hand and the last place each was put with a
 * growing change number. It also records the key behind every place taken from or left at, and
 * per-place counts of copies still arriving. take blocks on the condition variable until the key
 * is free, and handBack records the new place, settles the announced copy and wakes the waiters.
 * settled and forget are the GUI thread's side. HeldFile ties take to construction and handBack to
 * destruction, or to an earlier explicit call.
 */
#include "ClipPlaces.h"

ClipPlaces::Place ClipPlaces::take(const QUuid &key, const Place &shown)
{
    std::unique_lock lock(m_mutex);
    // Waiters are woken by notify_all in handBack and recheck the key, so only one run at a time
    // takes it.
    m_handedBack.wait(lock, [&] { return !m_inHand.contains(key); });
    m_inHand.insert(key);
    const auto known = m_places.constFind(key);
    const Place place = known == m_places.cend() ? shown : known->place;
    // Only places with a readable identity are mapped back to their key for newestPlaceOf.
    if (!place.identity.isNull())
        m_keyOfPlace.insert(place, key);
    return place;
}

void ClipPlaces::announceCopy(const QUuid &key, const Place &copy)
{
    std::lock_guard lock(m_mutex);
    m_announced.insert(key, copy);
    // The count is per place: two announcements of the same place need two releases before
    // isArriving stops matching it.
    ++m_arriving[copy];
}

quint64 ClipPlaces::handBack(const QUuid &key, const std::optional<Place> &now)
{
    quint64 order = 0;
    {
        std::lock_guard lock(m_mutex);
        m_inHand.remove(key);
        const std::optional<Place> copy =
            m_announced.contains(key) ? std::optional(m_announced.take(key)) : std::nullopt;
        if (now) {
            // Numbers start at 1, which leaves 0 free to mean no change.
            order = ++m_lastOrder;
            m_places.insert(key, {*now, order});
            if (!now->identity.isNull())
                m_keyOfPlace.insert(*now, key);
        }
        if (copy) {
            // A copy that ended where the run left the file stays arriving until settled() gets
            // this change's number; otherwise its count is released now.
            if (now && *now == *copy)
                m_unsettledCopies.insert(order, *copy);
            else if (--m_arriving[*copy] <= 0)
                m_arriving.remove(*copy);  // the copy was taken back
        }
    }
    m_handedBack.notify_all();
    return order;
}

void ClipPlaces::settled(quint64 order)
{
    std::lock_guard lock(m_mutex);
    const auto copy = m_unsettledCopies.constFind(order);
    if (copy == m_unsettledCopies.cend())
        return;
    if (--m_arriving[*copy] <= 0)
        m_arriving.remove(*copy);
    m_unsettledCopies.erase(copy);
}

bool ClipPlaces::knowsFiles() const
{
    std::lock_guard lock(m_mutex);
    return !m_keyOfPlace.isEmpty() || !m_arriving.isEmpty();
}

std::optional<ClipPlaces::Place> ClipPlaces::newestPlaceOf(const Place &seen) const
{
    std::lock_guard lock(m_mutex);
    const auto key = m_keyOfPlace.constFind(seen);
    if (key == m_keyOfPlace.cend())
        return std::nullopt;
    const auto known = m_places.constFind(*key);
    if (known == m_places.cend())
        return std::nullopt;
    return known->place;
}

std::optional<ClipPlaces::Place> ClipPlaces::placeOf(const QUuid &key) const
{
    std::lock_guard lock(m_mutex);
    const auto known = m_places.constFind(key);
    if (known == m_places.cend())
        return std::nullopt;
    return known->place;
}

bool ClipPlaces::isArriving(const Place &found) const
{
    std::lock_guard lock(m_mutex);
    // Copies in flight are few: one per moving worker.
    for (auto copy = m_arriving.cbegin(); copy != m_arriving.cend(); ++copy) {
        // An inode of 0 means the identity alone cannot tell files apart, so the path must match
        // too.
        if (copy.key().identity == found.identity && (found.identity.inode != 0 || copy.key().path == found.path))
            return true;
    }
    return false;
}

void ClipPlaces::forget()
{
    std::lock_guard lock(m_mutex);
    m_places.clear();
    m_keyOfPlace.clear();
    m_unsettledCopies.clear();
    // Copies still announced belong to files in hand, which no run holds once all have ended.
    m_arriving.clear();
    // Counts are rebuilt from m_announced, so copies of files still in hand keep counting after
    // the reset.
    for (const Place &copy : std::as_const(m_announced))
        ++m_arriving[copy];
}

quint64 HeldFile::handBack()
{
    // Only the first call hands the file back; later calls, the destructor's included, return the
    // same number.
    if (!m_handedBack) {
        m_handedBack = true;
        m_order = m_places.handBack(m_key, m_movedTo);
    }
    return m_order;
}
