/*
 * Checks that FileRevealer asks a desktop file manager over D-Bus to show a file and, when it
 * cannot, passes the file's folder to the fallback it was given. A private dbus-daemon started in
 * initTestCase serves as the bus. FakeFileManager registers on that bus to record ShowItems calls,
 * and every revealer's fallback appends to openedFolders, which init clears before each test.
 */
#include "FileRevealer.h"
#include "support/PrivateBus.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QTest>

// Stands in for a desktop file manager on the test's own bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URI list of each call, in arrival order.
    QList<QStringList> shown;

public slots:
    // The second argument is ignored.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

class FileRevealerTest : public QObject
{
    Q_OBJECT

    TempTree tree;
    PrivateBus privateBus;
    QString address;
    QList<QUrl> openedFolders;

    // Each test passes its own connection name, because connectToBus returns the existing
    // connection when a name is already in use.
    FileRevealer revealerOn(const QString &connectionName)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName);
        return FileRevealer(bus, [this](const QUrl &folder) { openedFolders.append(folder); });
    }

private slots:
    void initTestCase()
    {
        if (PrivateBus::program().isEmpty())
            QSKIP("dbus-daemon is not installed: no bus to try the file manager call on");
        address = privateBus.start(tree);
        QVERIFY(!address.isEmpty());
    }

    void cleanupTestCase() { QVERIFY(privateBus.stop()); }

    void init() { openedFolders.clear(); }

    void theFileManagerShowsTheFile()
    {
        QDBusConnection serviceSide = QDBusConnection::connectToBus(address, QStringLiteral("fileManager"));
        QVERIFY(serviceSide.isConnected());
        FakeFileManager manager;
        // ExportAllSlots exposes ShowItems under the interface named by Q_CLASSINFO.
        QVERIFY(serviceSide.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
        QVERIFY(serviceSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        // A name with a space and a percent sign travels as an encoded file URI.
        const QString file = tree.write(QStringLiteral("Day 1/A001 100%.mov"), "x");
        revealerOn(QStringLiteral("client1")).reveal(file);
        QTRY_COMPARE_WITH_TIMEOUT(manager.shown.size(), 1, Waits::hangMs);
        // Expects a single fully encoded file URI, with the space as %20 and the percent sign as
        // %25, which decodes back to the same path.
        QCOMPARE(manager.shown.first(), QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
        QCOMPARE(QUrl(manager.shown.first().first()).toLocalFile(), file);
        // Gives a late fallback call time to arrive before checking that none came.
        QTest::qWait(50);
        QVERIFY(openedFolders.isEmpty());

        // Releases the name, so later tests find no file manager on the bus.
        serviceSide.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fileManager"));
    }

    void withoutAFileManagerTheFolderOpens()
    {
        const QString file = tree.write(QStringLiteral("Day 2/A002.mov"), "x");
        revealerOn(QStringLiteral("client2")).reveal(file);
        // The bus answers that nobody owns the name; the answer comes later, not during the call.
        QVERIFY(openedFolders.isEmpty());
        // The fallback receives the file's folder, Day 2, once the error reply arrives.
        QTRY_COMPARE_WITH_TIMEOUT(openedFolders, QList<QUrl>{QUrl::fromLocalFile(tree.path(QStringLiteral("Day 2")))}, Waits::hangMs);
    }

    void withoutABusTheFolderOpens()
    {
        QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=") + tree.path("no-bus"),
                                                              QStringLiteral("nowhere"));
        // The socket path is never created, so this connection stays unconnected.
        QVERIFY(!none.isConnected());
        const QString file = tree.write(QStringLiteral("A003.mov"), "x");
        FileRevealer(none, [this](const QUrl &folder) { openedFolders.append(folder); }).reveal(file);
        // Without a connection the fallback runs within reveal itself, with the file's folder,
        // here the tree root.
        QCOMPARE(openedFolders, QList<QUrl>{QUrl::fromLocalFile(tree.root())});
    }
};

QTEST_GUILESS_MAIN(FileRevealerTest)
#include "tst_FileRevealer.moc"
