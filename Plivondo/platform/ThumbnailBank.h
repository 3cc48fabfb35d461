#pragma once

#include "CompactImage.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QUuid>

#include <chrono>
#include <memory>
#include <vector>

// The thumbnails of the window's clips, by clip id. Each is kept compact (a CompactImage, made
// where the picture was made) and decoded on demand into a cache bounded in bytes. A clip's
// picture never changes once stored (a renamed record takes the picture over under its new id),
// so views may cache what they derive from it by id and size. GUI thread only.
class ThumbnailBank : public QObject
{
    Q_OBJECT

public:
    // How long one paint may spend decoding the pictures it finds missing; the rest are decoded
    // on other threads, and picturesReady tells when.
    static constexpr std::chrono::milliseconds paintBudget{4};

    explicit ThumbnailBank(QObject *parent = nullptr);
    ~ThumbnailBank() override;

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
    // The same for a paint: a picture not decoded yet is decoded here only until deadline has
    // passed. After that it is null, *late says so, its decoding goes on elsewhere, and
    // picturesReady names it once it can be drawn (or, hundreds of late pictures on, when it is
    // given up for newer ones: a paint that still shows it asks again).
    QImage scaled(const QUuid &id, const QSize &pixelSize, const QDeadlineTimer &deadline, bool *late) const;

    // Whether the picture is at hand at pixelSize: a paint draws it without decoding anything.
    bool isDecoded(const QUuid &id, const QSize &pixelSize) const { return m_scaled.contains(Key{id, pixelSize}); }

    // The pictures a view shows next (the rows just outside it), at pixelSize: decoded on other
    // threads, after every picture a paint went without, never announced. Each call takes the
    // place of the one before; what that one asked for and is not under way yet is given up.
    void decodeAround(const QList<QUuid> &ids, const QSize &pixelSize) const;

    // Benchmarks and tests set how many pictures are decoded ahead (0: none); -1 restores it.
    static void setDecodesAheadForTesting(int count);

signals:
    // Pictures that a paint went without are there to be asked for again: one signal for all of
    // a turn of the event loop, each id once.
    void picturesReady(const QList<QUuid> &ids);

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
    struct Decode;  // one picture being decoded elsewhere, shared with the thread that does it
    struct Landing; // how a finished decode finds its way back, while the bank lives

    void readAhead(qsizetype order, const QSize &pixelSize) const;
    // asked: when a paint went without the picture (m_asked's count), or 0 for a decode ahead.
    std::shared_ptr<Decode> start(const Key &key, const CompactImage &image, quint64 asked) const;
    void queue(const std::shared_ptr<Decode> &decode, quint64 asked) const;
    // The decoded picture kept for the next paint; a picture that cannot be decoded is not tried
    // again.
    QImage keep(const Key &key, const QImage &image) const;
    // A decode done elsewhere, back on the GUI thread.
    void land(const std::shared_ptr<Decode> &decode);
    void dropOldestAwaited() const;
    void announce(const QUuid &id) const;
    void tellReady();
    // Keeps the finished decodes ahead, drops those not started; none of them is wanted yet.
    void settleDecodesAhead() const;
    void dropDecodes();
    void compactOrder();

    QHash<QUuid, Entry> m_pictures;
    std::vector<QUuid> m_order; // insertion order; a removed id leaves a null behind
    qsizetype m_removed = 0;
    qsizetype m_byteCount = 0;
    mutable QCache<Key, QImage> m_scaled;
    mutable QSet<Key> m_failed;
    // Decodes started ahead of any paint, and those a paint went without.
    mutable QHash<Key, std::shared_ptr<Decode>> m_ahead;
    // Those of m_ahead a view asked for around it last: settling the decodes ahead spares them.
    mutable QSet<Key> m_around;
    mutable QHash<Key, std::shared_ptr<Decode>> m_awaited;
    mutable quint64 m_asked = 0;
    std::shared_ptr<Landing> m_landing;
    mutable QList<QUuid> m_ready;
    mutable bool m_readyPosted = false;
};
