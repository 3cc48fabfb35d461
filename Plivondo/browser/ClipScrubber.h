#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <memory>

class FrameGrabber;

// Frames for the hover scrub of the grid's cards. One file stays open on one worker thread of its
// own; requests replace each other, so the worker always goes for the newest, and a frame
// reaches the grid only when no newer request (and no cancel) came after the one it answers.
// Frames already seen are kept in a small cache bounded in bytes and come back at once. Both
// the open file and the cache belong to a clip and its path together: another clip whose file
// now lies at that path (a folder filled anew, a move) is another film.
class ClipScrubber : public QObject
{
    Q_OBJECT

public:
    // A file that answers slower than this gives no frame rather than holding the worker.
    static constexpr int deadlineMs = 3000;
    static constexpr double tolerance = 0.1;
    static constexpr qsizetype cacheBytes = 16 * 1024 * 1024;

    explicit ClipScrubber(QObject *parent = nullptr);
    // Waits for the frame in work, if any.
    ~ClipScrubber() override;

    // The frame at fraction (0..1) of the file's length, for clip.
    void request(const QUuid &clip, const QString &path, double fraction);
    // Nothing asked for so far publishes any more.
    void cancel();
    // Cancels and closes the open file.
    void release();

signals:
    // The newest request's frame; path is the file it was taken from.
    void frameReady(const QUuid &clip, const QString &path, const QImage &frame);

private:
    struct Request
    {
        QUuid clip;
        QString path;
        double fraction = 0;
        quint64 generation = 0;
    };
    struct Key
    {
        QUuid clip;
        QString path;
        int step = 0;
        bool operator==(const Key &other) const
        {
            return step == other.step && clip == other.clip && path == other.path;
        }
        friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.clip, key.path, key.step); }
    };
    static Key keyOf(const QUuid &clip, const QString &path, double fraction);

    // Worker side: takes requests until none is waiting.
    void drain();
    void deliver(const Request &request, const QImage &frame);

    // GUI thread only.
    QCache<Key, QImage> m_cache;

    // Shared with the worker.
    QMutex m_mutex;
    Request m_latest;
    quint64 m_generation = 0;
    bool m_pending = false;
    bool m_working = false;
    bool m_closeWanted = false;

    // Worker only.
    std::unique_ptr<FrameGrabber> m_grabber;
    QUuid m_grabberClip;
    QString m_grabberPath;

    // Last, so that it is destroyed first and its thread is done before anything it uses goes.
    QThreadPool m_pool;
};
