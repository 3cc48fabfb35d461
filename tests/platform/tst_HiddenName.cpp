#include "HiddenName.h"

#include <QFile>
#include <QSet>
#include <QTest>

class TestHiddenName : public QObject
{
    Q_OBJECT

private slots:
    // A hidden name tells what it holds and whose name, within the 255 bytes a name may have: a
    // long own name is cut short, never in the middle of a character, and shows the cut.
    void namesTellWhatTheyHold_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QString>("told");
        const QString longest = QString(251, QLatin1Char('A')) + QStringLiteral(".MOV");
        const QString wide = QStringLiteral("X") + QString(81, QChar(0x65E5)) + QStringLiteral(".MOV"); // 248 bytes
        for (const HiddenName::Kind kind : {HiddenName::Kind::partialCopy, HiddenName::Kind::setAside}) {
            const char *what = kind == HiddenName::Kind::partialCopy ? "partial copy" : "set aside";
            QTest::addRow("%s of a short name", what) << int(kind) << "A001C003_240501_R1AB.MOV"
                                                      << "A001C003_240501_R1AB.MOV";
            QTest::addRow("%s of a name with dashes and dots", what) << int(kind) << "-B.2-.mxf" << "-B.2-.mxf";
            QTest::addRow("%s of no name", what) << int(kind) << "" << "";
            QTest::addRow("%s of the longest name", what) << int(kind) << longest << "cut";
            QTest::addRow("%s of a long name of wide characters", what) << int(kind) << wide << "cut";
        }
    }
    void namesTellWhatTheyHold()
    {
        QFETCH(int, kind);
        QFETCH(QString, ownName);
        QFETCH(QString, told);
        // Random parts differ in length: a cut falls in another place from one name to the next.
        QSet<QByteArray> names;
        for (int i = 0; i < 32; ++i) {
            const QByteArray path = HiddenName::newPath("/card/DCIM", HiddenName::Kind(kind), QFile::encodeName(ownName));
            QVERIFY(path.startsWith("/card/DCIM/."));
            const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
            QVERIFY2(name.size() <= 255, name.constData());
            names.insert(name);

            const std::optional<HiddenName::Reading> reading = HiddenName::read(name);
            QVERIFY(reading.has_value());
            QCOMPARE(int(reading->kind), kind);
            if (told != QLatin1String("cut")) {
                QCOMPARE(reading->ownName, told);
                continue;
            }
            QVERIFY(reading->ownName.endsWith(QChar(0x2026)));
            const QString kept = reading->ownName.chopped(1);
            QVERIFY(QFile::encodeName(kept).size() >= 200);
            QVERIFY2(ownName.startsWith(kept), qPrintable(kept));
        }
        // Each call names another file.
        QCOMPARE(names.size(), 32);
    }

    // Names that are not ours read as nothing; an earlier version's name reads as one that does
    // not tell what it holds.
    void otherNamesAreNotTakenForOurs_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("ours");
        QTest::newRow("an earlier version's") << QByteArray(".plivondo-3k9x2b7q.tmp") << true;
        QTest::newRow("a resource fork") << QByteArray("._A001.MOV") << false;
        QTest::newRow("a clip") << QByteArray("A001.MOV") << false;
        QTest::newRow("no token") << QByteArray(".plivondo-.tmp") << false;
        QTest::newRow("a partial copy without its ending") << QByteArray(".plivondo-partial-3k9-A001.MOV") << false;
        QTest::newRow("a token of other letters") << QByteArray(".plivondo-aside-3K9-A001.MOV") << false;
        QTest::newRow("a name without a token") << QByteArray(".plivondo-aside--A001.MOV") << false;
    }
    void otherNamesAreNotTakenForOurs()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, ours);
        const std::optional<HiddenName::Reading> reading = HiddenName::read(name);
        QCOMPARE(reading.has_value(), ours);
        if (ours) {
            QCOMPARE(int(reading->kind), int(HiddenName::Kind::unknown));
            QVERIFY(reading->ownName.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestHiddenName)
#include "tst_HiddenName.moc"
