#include "support/OverlapStress.h"

#include <QTest>

// Runs that overlap at random (tests/support/OverlapStress.h), over a fixed set of seeds: no file
// lost, doubled or changed, no temporary file left, every listed clip at its own file, once.
// bench/bench_overlap_stress runs the same over a thousand seeds.
class TestOverlapStress : public QObject
{
    Q_OBJECT

private slots:
    void eachSeedLeavesEveryFileOnceAndTheListTrue()
    {
        OverlapVolumes volumes;
        QVERIFY(volumes.isValid());
        if (!volumes.acrossFilesystems())
            qInfo("no second filesystem: %s", qPrintable(volumes.description()));
        QStringList failures;
        for (quint32 seed = 1; seed <= 60; ++seed) {
            const OverlapOutcome outcome = runOverlapSeed(seed, volumes);
            if (!outcome.clean())
                failures.append(QStringLiteral("seed %1: %2").arg(seed).arg(outcome.notes.join(QStringLiteral("; "))));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestOverlapStress)
#include "tst_OverlapStress.moc"
