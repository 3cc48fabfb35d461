#include "ClipPlaces.h"

ClipPlaces::Place ClipPlaces::take(const QUuid &key, const Place &shown)
{
    std::unique_lock lock(m_mutex);
    m_handedBack.wait(lock, [&] { return !m_inHand.contains(key); });
    m_inHand.insert(key);
    const auto known = m_places.constFind(key);
    const Place place = known == m_places.cend() ? shown : known->place;
    if (!place.identity.isNull())
        m_keyOfIdentity.insert(place.identity, key);
    return place;
}

void ClipPlaces::announceCopy(const QUuid &key, const FileIdentity &copy)
{
    std::lock_guard lock(m_mutex);
    m_announced.insert(key, copy);
    ++m_arriving[copy];
}

quint64 ClipPlaces::handBack(const QUuid &key, const std::optional<Place> &now)
{
    quint64 order = 0;
    {
        std::lock_guard lock(m_mutex);
        m_inHand.remove(key);
        const std::optional<FileIdentity> copy =
            m_announced.contains(key) ? std::optional(m_announced.take(key)) : std::nullopt;
        if (now) {
            order = ++m_lastOrder;
            m_places.insert(key, {*now, order});
            if (!now->identity.isNull())
                m_keyOfIdentity.insert(now->identity, key);
        }
        if (copy) {
            if (now && now->identity == *copy)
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
    return !m_keyOfIdentity.isEmpty() || !m_arriving.isEmpty();
}

std::optional<ClipPlaces::Place> ClipPlaces::newestPlaceOf(const FileIdentity &identity) const
{
    std::lock_guard lock(m_mutex);
    const auto key = m_keyOfIdentity.constFind(identity);
    if (key == m_keyOfIdentity.cend())
        return std::nullopt;
    const auto known = m_places.constFind(*key);
    if (known == m_places.cend())
        return std::nullopt;
    return known->place;
}

bool ClipPlaces::isArriving(const FileIdentity &identity) const
{
    std::lock_guard lock(m_mutex);
    return m_arriving.contains(identity);
}

void ClipPlaces::forget()
{
    std::lock_guard lock(m_mutex);
    m_places.clear();
    m_keyOfIdentity.clear();
    m_unsettledCopies.clear();
    // Copies still announced belong to files in hand, which no run holds once all have ended.
    m_arriving.clear();
    for (const FileIdentity &copy : std::as_const(m_announced))
        ++m_arriving[copy];
}

quint64 HeldFile::handBack()
{
    if (!m_handedBack) {
        m_handedBack = true;
        m_order = m_places.handBack(m_key, m_movedTo);
    }
    return m_order;
}
