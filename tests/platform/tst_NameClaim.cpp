#include "FileName.h"
#include "FileOps.h"
#include "NameClaim.h"

#include "support/TempTree.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::NewOnly) && f.write(bytes) == bytes.size();
}

// Takes the way of file systems without a no-replace rename until the test ends, passed or not.
struct LinkFallbackGuard
{
    explicit LinkFallbackGuard(NameClaim::LinkStepHook afterLink)
    {
        NameClaim::setLinkFallbackForTesting(std::move(afterLink));
    }
    ~LinkFallbackGuard() { NameClaim::setLinkFallbackForTesting({}); }
};

} // namespace

class TestNameClaim : public QObject
{
    Q_OBJECT

private slots:
    // Without a rename that refuses to replace, a move links the file under its new name, then
    // drops the old name. Another program may rename a file onto that old name in between: that
    // file is not the one moved and must stay, and the moved file has its new name all the same.
    // Across filesystems the copy takes its name the same way.
    void linkedMoveLeavesAFileRenamedOntoTheOldName_data()
    {
        QTest::addColumn<bool>("secondFilesystem");
        QTest::addColumn<bool>("renamedOnto");
        QTest::newRow("nothing in between") << false << false;
        QTest::newRow("a file renamed onto the old name") << false << true;
        QTest::newRow("across filesystems") << true << false;
    }
    void linkedMoveLeavesAFileRenamedOntoTheOldName()
    {
        QFETCH(bool, secondFilesystem);
        QFETCH(bool, renamedOnto);
        TempTree tree;
        QString card = tree.mkdir(QStringLiteral("card"));
        std::unique_ptr<TmpfsMount> volume;
        if (secondFilesystem) {
            volume = std::make_unique<TmpfsMount>(8 << 20);
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->whyNot()));
            card = volume->path();
        }
        const QString source = card + QStringLiteral("/A001.MOV");
        const QString newRecording = card + QStringLiteral("/new.MOV");
        QVERIFY(writeFile(source, "the clip"));
        QVERIFY(writeFile(newRecording, "a new recording"));
        const QString dest = tree.mkdir(QStringLiteral("dest"));
        const QString target = dest + QStringLiteral("/A001.MOV");

        bool linked = false;
        LinkFallbackGuard guard([&](const QString &from) {
            if (from != source && !(secondFilesystem && FileName::parentFolder(from) == dest))
                return;
            linked = true;
            if (renamedOnto)
                QVERIFY(std::rename(QFile::encodeName(newRecording).constData(), QFile::encodeName(source).constData()) == 0);
        });
        QCOMPARE(FileOps::moveNoReplace(source, target), std::nullopt);

        QVERIFY(linked);
        QCOMPARE(TempTree::read(target), QByteArray("the clip"));
        QCOMPARE(entriesOf(dest), QStringList{QStringLiteral("A001.MOV")});
        if (renamedOnto) {
            QCOMPARE(TempTree::read(source), QByteArray("a new recording"));
            QCOMPARE(entriesOf(card), QStringList{QStringLiteral("A001.MOV")});
        } else {
            QCOMPARE(entriesOf(card), QStringList{QStringLiteral("new.MOV")});
        }
    }
};

QTEST_GUILESS_MAIN(TestNameClaim)
#include "tst_NameClaim.moc"
