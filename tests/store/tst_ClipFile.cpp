/*
 * Table-driven checks of ClipFileType's extension classification and supported list, and of
 * ClipFile::formattedSize and equality. The classify and formattedSize slots each take their rows
 * from the matching _data slot. The locale test switches the C library's LC_NUMERIC setting and
 * puts the saved one back at its end.
 */
#include "ClipFile.h"

#include <QTest>

class TestClipFile : public QObject
{
    Q_OBJECT

private slots:
    void classify_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::newRow("upper MOV") << "/x/clip.MOV" << int(ClipFileType::video);
        QTest::newRow("mixed Mov") << "/x/clip.Mov" << int(ClipFileType::video);
        QTest::newRow("jpg") << "/x/photo.JPG" << int(ClipFileType::image);
        QTest::newRow("wav") << "/x/take.WAV" << int(ClipFileType::audio);
        // A missing extension and unsupported ones such as mkv and txt all fall back to video.
        QTest::newRow("no extension") << "/x/clip" << int(ClipFileType::video);
        QTest::newRow("mkv") << "/x/clip.mkv" << int(ClipFileType::video);
        QTest::newRow("txt") << "/x/notes.txt" << int(ClipFileType::video);
        // Only the part after the last dot decides, so archive.tar.mp3 is audio.
        QTest::newRow("last extension") << "/x/archive.tar.mp3" << int(ClipFileType::audio);
        // A name that is only a dot and an extension is not read as a wav file, so it also falls
        // back to video.
        QTest::newRow("hidden-looking") << "/x/.wav" << int(ClipFileType::video);
    }
    void classify()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(ClipFileType::classify(path)), kind);
    }

    void supportedExtensionsAreTheThreeLists()
    {
        // There are 25 entries, and each is accepted in upper case, so the check ignores case. mkv
        // classifies as video only by fallback and is not supported.
        QCOMPARE(ClipFileType::supportedExtensions().size(), 25);
        for (const QString &ext : ClipFileType::supportedExtensions())
            QVERIFY(ClipFileType::isSupported(QStringLiteral("/a/b.") + ext.toUpper()));
        QVERIFY(!ClipFileType::isSupported(QStringLiteral("/a/b.mkv")));
    }

    void formattedSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Zero prints as --. Other sizes are shown in units of 1048576 bytes with one decimal, so
        // a single byte rounds to 0.0 MB.
        QTest::newRow("zero") << qint64(0) << "--";
        QTest::newRow("one byte") << qint64(1) << "0.0 MB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("999 MiB") << qint64(999) * 1048576 << "999.0 MB";
        // The unit switches to GB at 1000 MiB rather than 1024. GB is bytes / 1073741824, so
        // 1048576000 gives 0.977, which prints as 1.0 GB.
        QTest::newRow("1000 MiB") << qint64(1048576000) << "1.0 GB";
        QTest::newRow("1024 MiB") << qint64(1073741824) << "1.0 GB";
        QTest::newRow("10 GiB") << qint64(10) * 1073741824 << "10.0 GB";
    }
    void formattedSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        ClipFile clip;
        clip.fileSize = bytes;
        QCOMPARE(clip.formattedSize(), text);
    }

    void formattedSizeIgnoresTheUserLocale()
    {
        const char *previous = setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved = previous ? QByteArray(previous) : QByteArray("C");
        // With the German locale a decimal comma would appear if formatting followed LC_NUMERIC.
        // 1572864 is 1.5 * 1048576, so the expected text is 1.5 MB with a point.
        if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QSKIP("no German locale on this machine");
        ClipFile clip;
        clip.fileSize = 1572864;
        QCOMPARE(clip.formattedSize(), QStringLiteral("1.5 MB"));
        setlocale(LC_NUMERIC, saved.constData());
    }

    void equalityComparesIdentityTagsAndName()
    {
        ClipFile a;
        a.id = QUuid::createUuid();
        a.originalName = QStringLiteral("A001.mov");
        ClipFile b = a;
        b.url = QStringLiteral("/elsewhere/A001.mov");
        b.sourceFolder = QStringLiteral("/elsewhere");
        b.fileSize = 99;
        b.resolution = QStringLiteral("1920x1080");
        // A different url, sourceFolder, fileSize and resolution leave the clips equal, while a
        // new id alone makes them differ.
        QVERIFY(a == b);
        b.id = QUuid::createUuid();
        QVERIFY(!(a == b));
    }
};

QTEST_APPLESS_MAIN(TestClipFile)
#include "tst_ClipFile.moc"
