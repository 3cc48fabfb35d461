// The main road across the store and media inspection, on real media: a dropped card becomes
// clips carrying their facts, tagged clips are renamed on disk, and the folder's report records
// those facts.

#include "ClipStore.h"

#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/ScriptedStoreDialogs.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

QString sizeText(const QString &path)
{
    ClipFile clip;
    clip.fileSize = QFileInfo(path).size();
    return clip.formattedSize();
}

} // namespace

class TestMainRoad : public QObject
{
    Q_OBJECT

private slots:
    void dropTagRenameAndReport()
    {
        PLIVONDO_REQUIRE_FFMPEG();
        TempTree tree;
        const QString card = tree.mkdir(QStringLiteral("Card_A"));
        const QString movie = card + QStringLiteral("/tc.mov");
        const QString sound = card + QStringLiteral("/plain.wav");
        QVERIFY(MediaFixtures::videoClip(movie, 2.0, 320, 180, {"-timecode", "01:00:00:00"}));
        QVERIFY(MediaFixtures::wavFile(sound, 1.0, 48000, {"-ac", "1"}));
        const QByteArray movieBytes = TempTree::read(movie);
        const QByteArray soundBytes = TempTree::read(sound);
        const QString movieSize = sizeText(movie);
        const QString soundSize = sizeText(sound);

        ClipStore store;
        ScriptedStoreDialogs dialogs;
        store.setDialogs(&dialogs);
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({card}, false);
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(store.clips().size(), 2);
        QCOMPARE(store.thumbnails().size(), 2);

        store.selectAll();
        store.setPrefixAndSuffixForSelection(QStringLiteral("DAY2"), QStringLiteral("CAMB"));
        QTRY_COMPARE_WITH_TIMEOUT(store.prefixes().size(), 2, Waits::hangMs);
        store.renameFilesOnDisk();
        QTRY_VERIFY_WITH_TIMEOUT(!store.isRenaming(), Waits::hangMs);
        QVERIFY(store.clips().isEmpty());

        // Renamed, not copied: the bytes moved with the names and nothing else is left.
        QCOMPARE(TempTree::read(card + QStringLiteral("/DAY2_tc_CAMB.mov")), movieBytes);
        QCOMPARE(TempTree::read(card + QStringLiteral("/DAY2_plain_CAMB.wav")), soundBytes);
        QVERIFY(!QFileInfo::exists(movie));
        QVERIFY(!QFileInfo::exists(sound));

        // The report comes a moment after the run, with the facts the inspection found.
        const QString report = card + QStringLiteral("/Card_A_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral(".csv");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(report), Waits::hangMs);
        const QByteArray expected =
            "New Name,Original Name,Resolution,FPS,Duration,Timecode,Color Profile,Color Primaries,Lens,"
            "Camera Model,File Size,Extension\n"
            "DAY2_plain_CAMB.wav,plain.wav,48kHz 16-bit 1ch,,00:00:01,,,,,," + soundSize.toUtf8() + ",wav\n"
            "DAY2_tc_CAMB.mov,tc.mov,320x180,25,00:00:02,01:00:00:00,,,,," + movieSize.toUtf8() + ",mov\n";
        QCOMPARE(TempTree::read(report), expected);
        QCOMPARE(QDir(card).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(dialogs.reportPrompts.isEmpty());
        QVERIFY(store.folderRenameRows().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMainRoad)
#include "tst_MainRoad.moc"
