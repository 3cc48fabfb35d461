#include "ClipStore.h"

#include "CompactImage.h"
#include "ThumbnailBank.h"
#include "support/PlaceholderInspection.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

// A program of its own: the pools are made once per process, and the first drop and the first
// paint of a process are the ones that would make their threads.
class TestImportThreads : public QObject
{
    Q_OBJECT

    static qsizetype threadsOfThisProcess()
    {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

private slots:
    // Handing files or pictures over makes no thread on the GUI thread: the threads were all made
    // with the store, before the drop.
    void aDropAndAPaintMakeNoThread()
    {
        usePlaceholderInspection();
        TempTree tree;
        for (int i = 0; i < 40; ++i)
            tree.write(QStringLiteral("Card/C%1.MOV").arg(i, 4, 10, QLatin1Char('0')));
        ClipStore store;
        const qsizetype made = threadsOfThisProcess();
        QSignalSpy loaded(&store, &ClipStore::loadFinished);
        store.importURLs({tree.path(QStringLiteral("Card"))}, false);
        QCOMPARE(threadsOfThisProcess(), made);
        QVERIFY(loaded.wait(Waits::hangMs));
        QCOMPARE(store.clips().size(), 40);

        ThumbnailBank bank;
        QList<QUuid> ids;
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 32; ++i) {
            ids.append(QUuid::createUuid());
            bank.insert(ids.last(), CompactImage::encode(picture));
        }
        bank.decodeAround(ids, QSize(32, 18));
        QCOMPARE(threadsOfThisProcess(), made);
        QTRY_VERIFY_WITH_TIMEOUT(bank.isDecoded(ids.last(), QSize(32, 18)), 20000);
    }
};

QTEST_GUILESS_MAIN(TestImportThreads)
#include "tst_ImportThreads.moc"
