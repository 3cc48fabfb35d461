#include "support/OverlapStress.h"

#include <QTest>

Q_DECLARE_METATYPE(OverlapMode)

// Runs that overlap at random (tests/support/OverlapStress.h), over a fixed set of seeds: no file
// lost, doubled or changed, no temporary file left, every listed clip at its own file, once.
// bench/bench_overlap_stress runs the same over a thousand seeds.
class TestOverlapStress : public QObject
{
    Q_OBJECT

private slots:
    void eachSeedLeavesEveryFileOnceAndTheListTrue_data()
    {
        QTest::addColumn<OverlapMode>("mode");
        QTest::addColumn<int>("seeds");
        QTest::newRow("undo as a step") << OverlapMode::mixed << 60;
        QTest::newRow("undo at any time") << OverlapMode::undoAnyTime << 30;
    }
    void eachSeedLeavesEveryFileOnceAndTheListTrue()
    {
        QFETCH(OverlapMode, mode);
        QFETCH(int, seeds);
        OverlapVolumes volumes;
        QVERIFY(volumes.isValid());
        if (!volumes.acrossFilesystems())
            qInfo("no second filesystem: %s", qPrintable(volumes.description()));
        QStringList failures;
        for (quint32 seed = 1; seed <= quint32(seeds); ++seed) {
            const OverlapOutcome outcome = runOverlapSeed(seed, volumes, mode);
            if (!outcome.clean())
                failures.append(QStringLiteral("seed %1: %2").arg(seed).arg(outcome.notes.join(QStringLiteral("; "))));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestOverlapStress)
#include "tst_OverlapStress.moc"
