#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QUuid>

// The thumbnails of the window's clips, by clip id. A clip's picture never changes once stored
// (a renamed record takes the picture over under its new id), so views may cache what they
// derive from it by id and size. GUI thread only.
class ThumbnailBank
{
public:
    ThumbnailBank();

    void insert(const QUuid &id, const QImage &image);
    void remove(const QUuid &id);
    // The picture of from now belongs to to.
    void rekey(const QUuid &from, const QUuid &to);
    void clear();

    bool contains(const QUuid &id) const { return m_images.contains(id); }
    bool isEmpty() const { return m_images.isEmpty(); }
    qsizetype size() const { return m_images.size(); }

    // The stored picture at its own size; null when there is none.
    QImage value(const QUuid &id) const;
    // The picture stretched to exactly pixelSize, as cards and rows draw it; null when there is
    // none. Kept in a cache bounded in bytes, so a repaint scales nothing it scaled before.
    QImage scaled(const QUuid &id, const QSize &pixelSize) const;

private:
    struct Key
    {
        QUuid id;
        QSize size;
        bool operator==(const Key &other) const { return id == other.id && size == other.size; }
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.id, key.size.width(), key.size.height()); }

    QHash<QUuid, QImage> m_images;
    mutable QCache<Key, QImage> m_scaled;
};
