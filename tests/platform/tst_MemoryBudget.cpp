#include "MemoryBudget.h"

#include "MediaAsset.h"
#include "StillImage.h"
#include "support/QuickTimeFixtures.h"
#include "support/StillFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

constexpr qint64 MiB = 1 << 20;
// Long enough for a thread that is not kept waiting to have asked on any machine, most of the time;
// a thread that is kept waiting stays so however long this is.
constexpr int askingMs = 300;

// A part of the budget held on a thread of its own until the test gives it back.
class Holder
{
public:
    explicit Holder(qint64 bytes)
        : m_thread(QThread::create([this, bytes] {
              const MemoryBudget::Reservation part = MemoryBudget::reserve(bytes);
              m_taken.release();
              m_giveBack.acquire();
          }))
    {
        m_thread->start();
    }
    ~Holder() { giveBack(); }
    bool taken() { return m_taken.tryAcquire(1, Waits::hangMs); }
    void giveBack()
    {
        if (m_thread->isFinished())
            return;
        m_giveBack.release();
        m_thread->wait();
    }

private:
    QSemaphore m_taken;
    QSemaphore m_giveBack;
    std::unique_ptr<QThread> m_thread;
};

// Work on a thread of its own.
std::unique_ptr<QThread> started(std::function<void()> work)
{
    std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    thread->start();
    return thread;
}

} // namespace

class TestMemoryBudget : public QObject
{
    Q_OBJECT

    TempTree m_tree;

private slots:
    // A part is given at once when it fits beside what the other threads hold, or when they hold
    // nothing; otherwise its thread waits until it fits.
    void aPartWaitsUntilItFits_data()
    {
        QTest::addColumn<qint64>("held");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<bool>("waits");
        QTest::newRow("a small part beside a large one") << 200 * MiB << 16 * MiB << false;
        QTest::newRow("parts that fill the budget exactly") << 200 * MiB << MemoryBudget::total - 200 * MiB << false;
        QTest::newRow("a large part beside a large one") << 200 * MiB << 100 * MiB << true;
        QTest::newRow("all of it beside a small one") << 1 * MiB << MemoryBudget::total << true;
        QTest::newRow("more than all of it, nothing else held") << qint64(0) << 2 * MemoryBudget::total << false;
    }
    void aPartWaitsUntilItFits()
    {
        QFETCH(qint64, held);
        QFETCH(qint64, asked);
        QFETCH(bool, waits);
        Holder other(held);
        QVERIFY(other.taken());
        const auto asking = started([asked] { const MemoryBudget::Reservation part = MemoryBudget::reserve(asked); });
        if (waits) {
            QTest::qWait(askingMs);
            QVERIFY(!asking->isFinished());
            other.giveBack();
        }
        QTRY_VERIFY_WITH_TIMEOUT(asking->isFinished(), Waits::hangMs);
        other.giveBack();
        QCOMPARE(MemoryBudget::held(), qint64(0));
    }

    // A thread that holds a part and asks for more is never kept waiting: the threads it would
    // wait for might be waiting for it.
    void aThreadThatHoldsAPartIsNotKeptWaiting()
    {
        Holder other(50 * MiB);
        QVERIFY(other.taken());
        const auto nested = started([] {
            const MemoryBudget::Reservation first = MemoryBudget::reserve(200 * MiB);
            const MemoryBudget::Reservation second = MemoryBudget::reserve(200 * MiB);
        });
        QTRY_VERIFY_WITH_TIMEOUT(nested->isFinished(), Waits::hangMs);
        QCOMPARE(MemoryBudget::held(), 50 * MiB);
    }

    // A reader kept for the next request of a pool may be closed on another thread than the one
    // that opened it, after that one has ended: the thread that gave the part back waits for its
    // own parts like any other.
    void aPartGivenBackOnAnotherThread()
    {
        MemoryBudget::Reservation handed;
        started([&handed] { handed = MemoryBudget::reserve(10 * MiB); })->wait();
        Holder other(200 * MiB);
        QVERIFY(other.taken());
        const auto asking = started([&handed] {
            handed = {};
            const MemoryBudget::Reservation part = MemoryBudget::reserve(100 * MiB);
        });
        QTest::qWait(askingMs);
        QVERIFY(!asking->isFinished());
        other.giveBack();
        QTRY_VERIFY_WITH_TIMEOUT(asking->isFinished(), Waits::hangMs);
        QCOMPARE(MemoryBudget::held(), qint64(0));
    }

    void aPartMovedIsGivenBackOnce()
    {
        MemoryBudget::Reservation kept = MemoryBudget::reserve(10 * MiB);
        {
            MemoryBudget::Reservation moved = std::move(kept);
            QCOMPARE(MemoryBudget::held(), 10 * MiB);
            kept = MemoryBudget::reserve(20 * MiB);
            QCOMPARE(MemoryBudget::held(), 30 * MiB);
        }
        QCOMPARE(MemoryBudget::held(), 20 * MiB);
        kept = {};
        QCOMPARE(MemoryBudget::held(), qint64(0));
    }

    // Opening a movie and decoding a progressive picture take what their file costs: with the
    // budget all taken they wait, and a movie's deadline does not run while it waits.
    void readersWaitForTheBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a movie") << "movie.mov" << QuickTimeFixtures::fragmentPerFrame(25, 1);
        QTest::newRow("a progressive picture")
            << "picture.jpg" << StillFixtures::progressiveJpeg(QSize(64, 64), StillFixtures::Colour::subsampledChroma);
    }
    void readersWaitForTheBudget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = m_tree.write(name, bytes);
        const bool movie = name.endsWith(QLatin1String(".mov"));
        constexpr int deadlineMs = 1000;
        bool read = false;
        const auto reading = [&] {
            read = movie ? MediaAsset(path, deadlineMs).durationSeconds() == 1.0
                         : !StillImage::read(path, QSize(32, 32)).image.isNull();
        };

        // Files are read side by side while their parts fit.
        {
            Holder other(MemoryBudget::total - MiB);
            QVERIFY(other.taken());
            const auto beside = started(reading);
            QTRY_VERIFY_WITH_TIMEOUT(beside->isFinished(), Waits::hangMs);
            QVERIFY(read);
        }

        read = false;
        Holder all(MemoryBudget::total);
        QVERIFY(all.taken());
        const auto waiting = started(reading);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(askingMs);
        QVERIFY(!waiting->isFinished());
        // Past the deadline the movie was given.
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > deadlineMs + askingMs, Waits::hangMs);
        all.giveBack();
        QTRY_VERIFY_WITH_TIMEOUT(waiting->isFinished(), Waits::hangMs);
        QVERIFY(read);
        QCOMPARE(MemoryBudget::held(), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestMemoryBudget)
#include "tst_MemoryBudget.moc"
