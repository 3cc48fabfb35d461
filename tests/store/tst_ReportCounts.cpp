/*
 * Checks that each import folder ends up with exactly one dated CSV report that holds one row per
 * clip imported from it, across sequences of strip, restore, move, undo, remove and rename steps.
 * Each data row gives a list of steps. run() parses a step, finds the clip by its letter, calls
 * the store and then settle(). settle() waits for the fixture to go quiet, then asks the store to
 * write any reports that are due. Five files are seeded, three in Day1 and two in Day2. Report
 * rows are compared as sorted "new<original" strings, so row order in the file does not matter.
 */
#include "ClipStore.h"
#include "FileName.h"

#include "support/PlaceholderInspection.h"
#include "support/RenameGate.h"
#include "support/StoreFixture.h"
#include "support/Waits.h"

#include <QDate>
#include <QDir>
#include <QTest>

#include <memory>

namespace {

QStringList reportsIn(const QString &folder)
{
    // Only .csv files directly in the folder are listed, sorted by name, so a second report for
    // the same folder would show up as a second entry.
    return QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
}

// "new<original" for every row of a report, sorted.
QStringList rowsOf(const QString &report)
{
    QStringList rows;
    // lines.mid(1) drops the header line, and empty lines such as the text after the final newline
    // are skipped. Each remaining line must have at least two comma-separated fields.
    const QList<QByteArray> lines = TempTree::read(report).split('\n');
    for (const QByteArray &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(',');
        // For example, "R_B001.mov,B001.mov,..." becomes "R_B001.mov<B001.mov"; any fields after
        // the second are ignored.
        rows.append(QString::fromUtf8(fields.at(0) + '<' + fields.at(1)));
    }
    // Sorting makes the comparison independent of the order in which the store filed the rows.
    rows.sort();
    return rows;
}

} // namespace

// A folder's report is written once, after the last of the files imported from it is done with
// (renamed, stripped, or gone from the list), and holds every row gathered for it: each clip is
// counted out once in its life, of the folder it was imported from, wherever its file went.
class TestReportCounts : public QObject
{
    Q_OBJECT

private:
    // A fresh fixture is made in init() and dropped in cleanup(); m_store and m_tree point into it
    // and are only valid between those two calls.
    std::unique_ptr<StoreFixture> m_fixture;
    ClipStore *m_store = nullptr;
    TempTree *m_tree = nullptr;

    // The listed clip of a letter: its file's name holds the letter and "001".
    std::optional<ClipFile> clip(const QString &letter) const
    {
        // The match is on the file name, so the letter "A" finds P_A001_S.mov and later
        // R_P_A001_S.mov or A001_S.mov. This returns nullopt once the clip has left the list.
        for (const ClipFile &c : m_store->clips())
            if (FileName::lastComponent(c.url).contains(letter + QStringLiteral("001")))
                return c;
        return std::nullopt;
    }

    bool settle()
    {
        // The quiet flag is returned to the caller, but due reports are written whether or not the
        // fixture went quiet.
        const bool quiet = m_fixture->settle();
        // The look for due reports that a run's end or a removal leads to, without the wait.
        QCoreApplication::processEvents();
        m_store->writeDueFolderReports();
        return quiet;
    }

    void tag(const QString &letter)
    {
        // Starts from the store's current prefixes so that earlier tags survive. The letter must
        // name a listed clip, because clip() is dereferenced without a check.
        QHash<QUuid, QString> prefixes = m_store->prefixes();
        prefixes.insert(clip(letter)->id, QStringLiteral("R"));
        m_store->setPrefixes(prefixes);
    }

    // One step of a sequence: "strip A", "restore A", "move A", "undo", "remove A",
    // "rename A", or "rename A B removing A" (A leaves the list while B waits to be renamed).
    bool run(const QString &step)
    {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.at(0);
        if (verb == QLatin1String("undo")) {
            m_store->undoLastMove();
            return settle();
        }
        // A step whose clip is no longer listed fails, and the QVERIFY2 in the test names that
        // step.
        const std::optional<ClipFile> target = clip(words.at(1));
        if (!target)
            return false;
        if (verb == QLatin1String("strip"))
            m_store->removePrefix({target->id});
        else if (verb == QLatin1String("restore"))
            m_store->restoreOriginalName(*target);
        else if (verb == QLatin1String("move"))
            m_store->moveClips({target->id}, m_tree->path(QStringLiteral("Day2")));
        else if (verb == QLatin1String("remove"))
            m_store->removeClips({target->id});
        else if (verb == QLatin1String("rename") && words.size() == 2) {
            tag(words.at(1));
            m_store->renameFilesOnDisk();
        } else if (verb == QLatin1String("rename")) {
            tag(words.at(1));
            tag(words.at(2));
            // The gate holds the rename run so that the first clip can be removed mid-run. The
            // code waits until the gate reports it has been reached, or fails the step after
            // Waits::hangMs.
            RenameGate gate(1);
            m_store->renameFilesOnDisk();
            if (!QTest::qWaitFor([&] { return gate.reached(); }, Waits::hangMs))
                return false;
            // A leaves the list while B waits to be renamed. processEvents lets the store react to
            // the removal before the gate is opened.
            m_store->removeClips({target->id});
            QCoreApplication::processEvents();
            gate.open();
            return settle();
        }
        return settle();
    }

private slots:
    void initTestCase() { usePlaceholderInspection(); }
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_store = &m_fixture->store;
        m_tree = &m_fixture->tree;
    }
    void cleanup() { m_fixture.reset(); }

    void eachFolderGetsOneReportWithEveryRow_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("day1Rows");
        QTest::addColumn<QStringList>("day2Rows");
        // Expected rows: a is A's file renamed after its move to Day2, and stripped is A after its
        // "P_" prefix was removed in Day1.
        const QString a = QStringLiteral("R_P_A001_S.mov<P_A001_S.mov");
        const QString b = QStringLiteral("R_B001.mov<B001.mov");
        const QString c = QStringLiteral("R_C001.mov<C001.mov");
        const QString d = QStringLiteral("R_D001.mov<D001.mov");
        const QString e = QStringLiteral("R_E001.mov<E001.mov");
        const QString stripped = QStringLiteral("A001_S.mov<P_A001_S.mov");

        QTest::newRow("strip, remove") << QStringList{"strip A", "remove A", "rename B", "rename C"}
                                       << QStringList{stripped, b, c} << QStringList{};
        QTest::newRow("strip, rename") << QStringList{"strip A", "rename A", "rename B", "rename C"}
                                       << QStringList{stripped, QStringLiteral("R_A001_S.mov<A001_S.mov"), b, c}
                                       << QStringList{};
        QTest::newRow("restore, remove") << QStringList{"restore A", "remove A", "rename B", "rename C"}
                                         << QStringList{b, c} << QStringList{};
        // A moved and then removed gives no row anywhere and still counts out of Day1, so Day1
        // reports b and c only, and Day2 reports d and e.
        QTest::newRow("move, remove") << QStringList{"move A", "remove A", "rename D", "rename B", "rename C", "rename E"}
                                      << QStringList{b, c} << QStringList{d, e};
        QTest::newRow("move, undo, remove") << QStringList{"move A", "undo", "remove A", "rename B", "rename C"}
                                            << QStringList{b, c} << QStringList{};
        // A's rename row lands in Day2's report, where the file now is, while Day1's report still
        // waits only for B and C.
        QTest::newRow("move, rename") << QStringList{"move A", "rename A", "rename D", "rename B", "rename C", "rename E"}
                                      << QStringList{b, c} << QStringList{a, d, e};
        // A removed while its rename is held still gets its row in Day1's report.
        QTest::newRow("remove during a rename") << QStringList{"rename A B removing A", "rename C"}
                                                << QStringList{a, b, c} << QStringList{};
    }
    void eachFolderGetsOneReportWithEveryRow()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, day1Rows);
        QFETCH(QStringList, day2Rows);
        // Each file's content is its own relative path, and the files are seeded through
        // ClipStoreTestAccess rather than imported.
        for (const char *name : {"Day1/P_A001_S.mov", "Day1/B001.mov", "Day1/C001.mov", "Day2/D001.mov", "Day2/E001.mov"})
            ClipStoreTestAccess::add(*m_store, m_tree->write(QString::fromLatin1(name), name));
        const QString day1 = m_tree->path(QStringLiteral("Day1"));
        const QString day2 = m_tree->path(QStringLiteral("Day2"));

        for (const QString &step : std::as_const(steps))
            QVERIFY2(run(step), qPrintable(step));
        day1Rows.sort();
        day2Rows.sort();

        // The report is named after the folder, an underscore, today's date in yyyy-MM-dd form and
        // ".csv".
        const QString name1 = QStringLiteral("Day1_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral(".csv");
        QCOMPARE(reportsIn(day1), QStringList{name1});
        QCOMPARE(rowsOf(day1 + QLatin1Char('/') + name1), day1Rows);
        // An empty day2Rows means Day2's clips never finished, so Day2 must have no report file at
        // all.
        if (day2Rows.isEmpty()) {
            QCOMPARE(reportsIn(day2), QStringList());
        } else {
            const QString name2 = QString(name1).replace(QStringLiteral("Day1"), QStringLiteral("Day2"));
            QCOMPARE(reportsIn(day2), QStringList{name2});
            QCOMPARE(rowsOf(day2 + QLatin1Char('/') + name2), day2Rows);
        }
        // None of these sequences may raise an alert dialog.
        QVERIFY(m_fixture->dialogs.alerts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReportCounts)
#include "tst_ReportCounts.moc"
