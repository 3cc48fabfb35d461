#pragma once

#include "CompactImage.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSize>
#include <QUuid>

#include <memory>
#include <vector>

// The thumbnails of the window's clips, by clip id. Each is kept compact (a CompactImage, made
// where the picture was made) and decoded on demand into a cache bounded in bytes. A clip's
// picture never changes once stored (a renamed record takes the picture over under its new id),
// so views may cache what they derive from it by id and size. GUI thread only.
class ThumbnailBank
{
public:
    ThumbnailBank();
    ~ThumbnailBank();
    ThumbnailBank(const ThumbnailBank &) = delete;
    ThumbnailBank &operator=(const ThumbnailBank &) = delete;

    void insert(const QUuid &id, const CompactImage &image);
    void remove(const QUuid &id);
    // The picture of from now belongs to to.
    void rekey(const QUuid &from, const QUuid &to);
    void clear();

    bool contains(const QUuid &id) const { return m_pictures.contains(id); }
    bool isEmpty() const { return m_pictures.isEmpty(); }
    qsizetype size() const { return m_pictures.size(); }
    // What the kept pictures take, decoded copies aside.
    qsizetype byteCount() const { return m_byteCount; }

    // The stored picture at its own size; null when there is none.
    QImage value(const QUuid &id) const;
    // The picture stretched to exactly pixelSize, as cards and rows draw it; null when there is
    // none. A miss also starts decoding, on other threads, the pictures stored after this one at
    // the same size: views draw cards in clip order, and so the rest of a screenful is ready or
    // under way by the time it is asked for.
    QImage scaled(const QUuid &id, const QSize &pixelSize) const;

    // Benchmarks and tests set how many pictures are decoded ahead (0: none); -1 restores it.
    static void setDecodesAheadForTesting(int count);

private:
    struct Key
    {
        QUuid id;
        QSize size;
        bool operator==(const Key &other) const { return id == other.id && size == other.size; }
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.id, key.size.width(), key.size.height()); }

    struct Entry
    {
        CompactImage image;
        qsizetype order = 0; // its place in m_order
    };
    struct Decode; // one picture being decoded ahead, shared with the thread that does it

    void readAhead(qsizetype order, const QSize &pixelSize) const;
    // Keeps the finished decodes ahead, drops the rest; none of them is wanted any more.
    void settleDecodesAhead() const;
    void compactOrder();

    QHash<QUuid, Entry> m_pictures;
    std::vector<QUuid> m_order; // insertion order; a removed id leaves a null behind
    qsizetype m_removed = 0;
    qsizetype m_byteCount = 0;
    mutable QCache<Key, QImage> m_scaled;
    mutable QHash<Key, std::shared_ptr<Decode>> m_ahead;
};
