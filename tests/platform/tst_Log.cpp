#include "Log.h"

#include "support/LogCapture.h"

#include <QTest>

#include <thread>

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    // What a thread logs under a collector is written only where the collector's owner says, as
    // one block; other threads write on meanwhile.
    void collectorHoldsItsThreadsLinesUntilWritten()
    {
        LogCapture log;
        QStringList held;
        {
            Log::Collector collector;
            Log::line(QStringLiteral("a1"));
            std::thread other([] { Log::line(QStringLiteral("other")); });
            other.join();
            Log::line(QStringLiteral("a2"));
            QCOMPARE(log.lines(), QStringList{QStringLiteral("other")});
            held = collector.take();
            Log::line(QStringLiteral("a3")); // still collected, not written
            QCOMPARE(log.lines(), QStringList{QStringLiteral("other")});
            QCOMPARE(collector.take(), QStringList{QStringLiteral("a3")});
        }
        QCOMPARE(held, (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        Log::lines(held);
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("other"), QStringLiteral("a1"), QStringLiteral("a2")}));
    }

    // Lines never taken are not lost: an inner collector hands them to the outer one, the
    // outermost writes them when it goes.
    void linesNotTakenGoOn()
    {
        LogCapture log;
        {
            Log::Collector outer;
            Log::line(QStringLiteral("o1"));
            {
                Log::Collector inner;
                Log::line(QStringLiteral("i1"));
            }
            Log::line(QStringLiteral("o2"));
            QVERIFY(log.lines().isEmpty());
        }
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("o1"), QStringLiteral("i1"), QStringLiteral("o2")}));
        Log::line(QStringLiteral("after"));
        QCOMPARE(log.lines().last(), QStringLiteral("after"));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_Log.moc"
