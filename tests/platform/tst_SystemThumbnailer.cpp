/*
 * Tests SystemThumbnailer against fake thumbnailers: shell scripts in one temporary tree, reached
 * through `.thumbnailer` entries written into data dirs passed to the thumbnailer. Each test
 * writes its entries, asks for a thumbnail of a clip, and checks the outcome, the error text, the
 * image and, where it matters, the arguments the script recorded. The scripts are made once in
 * `initTestCase` and shared by every test. Each case writes into a data dir of its own, so entries
 * of the same name never meet. `expandExec` and `xdgDataDirs` are checked directly as static
 * functions.
 */
#include "SystemThumbnailer.h"

#include "DeclaredSamples.h"
#include "support/QuickTimeFixtures.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <memory>

// Fake thumbnailers are small shell scripts in a temporary data dir; each records its
// arguments so that the test sees exactly what it was given.
class TestSystemThumbnailer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempTree> tree;
    // Path of a 64-byte file of 'x' whose name holds a space, so that quoting and URI escaping of
    // the input show up in the recorded arguments.
    QString clip;

    QString script(const QString &name, const QByteArray &body)
    {
        // Every script first writes each argument on its own line to `<script>.args`, then walks
        // its arguments with an empty `for`, leaving the final one in `$last`, the output path in
        // these entries, for the body to use.
        const QString path = tree->write(QStringLiteral("bin/") + name,
                                         "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nfor last; do :; done\n" + body + "\n");
        // Adds owner execute so that the Exec line can run the file directly.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }

    void entry(const QString &dataDir, const QString &name, const QString &exec, const QString &mime,
               const QString &tryExec = {})
    {
        // TryExec is written only when given, so entries without it also test the default.
        QByteArray text = "[Thumbnailer Entry]\n";
        if (!tryExec.isEmpty())
            text += "TryExec=" + tryExec.toUtf8() + "\n";
        text += "Exec=" + exec.toUtf8() + "\nMimeType=" + mime.toUtf8() + ";\n";
        tree->write(dataDir + QStringLiteral("/thumbnailers/") + name + QStringLiteral(".thumbnailer"), text);
    }

private slots:
    void initTestCase()
    {
        tree = std::make_unique<TempTree>();
        clip = tree->write(QStringLiteral("media/A 001.mp4"), QByteArray(64, 'x'));
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QVERIFY(picture.save(tree->path("picture.png")));

        script("fails", "echo 'cannot read this' >&2\nexit 1");
        script("silent", "exit 0");
        // Copies the 64x36 magenta picture to the output, so a success must come back as exactly
        // that image.
        script("writes", "cp '" + tree->path("picture.png").toUtf8() + "' \"$last\"");
        // `exec` makes sleep the script's own process, so a kill at the time-out ends the sleep
        // itself.
        script("hangs", "exec sleep 30");
        // Leaves a text file, not an image, at the output path: something is written, but nothing
        // readable.
        script("garbage", "echo nope > \"$last\"");
    }

    void table_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("errorPart");
        using O = SystemThumbnailer::Outcome;
        QTest::newRow("no match") << "writes" << "image/x-nothing-like-it" << int(O::noThumbnailer) << "";
        QTest::newRow("exit 1") << "fails" << "video/mp4" << int(O::failed) << "exited with code 1: cannot read this";
        QTest::newRow("no output") << "silent" << "video/mp4" << int(O::noOutput) << "left no readable image";
        QTest::newRow("unreadable output") << "garbage" << "video/mp4" << int(O::noOutput) << "left no readable image";
        QTest::newRow("PNG written") << "writes" << "video/mp4" << int(O::picture) << "";
        // The entry names a type the clip's own type counts as a kind of, and it is still chosen.
        QTest::newRow("parent type matches") << "writes" << "application/octet-stream" << int(O::picture) << "";
        QTest::newRow("hang") << "hangs" << "video/mp4" << int(O::failed) << "timed out";
    }
    void table()
    {
        QFETCH(QString, program);
        QFETCH(QString, mime);
        QFETCH(int, outcome);
        QFETCH(QString, errorPart);
        // The tag gives each row its own data dir, so one row's entry is never found by another.
        const QString dataDir = QStringLiteral("data-") + QTest::currentDataTag();
        entry(dataDir, "fake", tree->path("bin/" + program) + " -i %i -o %o", mime);

        QElapsedTimer clock;
        clock.start();
        // The scripts that finish get a loaded machine's time; only the hang is cut short.
        const SystemThumbnailer thumbnailer({tree->path(dataDir)}, program == QStringLiteral("hangs") ? 2000 : Waits::hangMs);
        const SystemThumbnailer::Result result = thumbnailer.thumbnail(clip, 640);
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY2(result.errorText.contains(errorPart), qPrintable(result.errorText));
        // This holds for the hang row only if the 30 s sleep is killed at its 2 s time-out.
        QVERIFY2(clock.elapsed() < Waits::promptMs, qPrintable(QString::number(clock.elapsed()))); // killed at its time-out
        if (outcome == int(SystemThumbnailer::Outcome::picture)) {
            QCOMPARE(result.image.size(), QSize(64, 36));
            QCOMPARE(result.image.pixelColor(10, 10), QColor(Qt::magenta));
        }
    }

    // A thumbnailer reads a movie with the same demuxers: one that claims fifty million samples
    // in a few kilobytes would hold it until the time-out. It is not started.
    void aMovieThatClaimsTooManySamplesIsNotHandedOver()
    {
        QuickTimeFixtures::Track claimed;
        claimed.samples = 50'000'000;
        const QString movie = tree->write(QStringLiteral("media/hostile.mov"), QuickTimeFixtures::movie({claimed}));
        entry("data-hostile", "fake", tree->path("bin/writes") + " %i %o", "video/quicktime");
        // Removing the record first makes its absence afterwards prove the script was never run.
        QFile::remove(tree->path("bin/writes.args"));
        const SystemThumbnailer::Result result = SystemThumbnailer({tree->path("data-hostile")}).thumbnail(movie, 640);
        QCOMPARE(int(result.outcome), int(SystemThumbnailer::Outcome::failed));
        QCOMPARE(result.errorText, "not opened: " + DeclaredSamples::refusal());
        QVERIFY(!QFile::exists(tree->path("bin/writes.args")));
    }

    void fieldCodesFillWholeArguments()
    {
        // Field codes at the edge of an argument, inside a quoted one with a space, and `%%` for a
        // literal percent sign.
        entry("data-codes", "codes", tree->path("bin/writes") + " --uri=%u \"quoted %i\" -s %s 100%% %o", "video/mp4");
        const SystemThumbnailer::Result result = SystemThumbnailer({tree->path("data-codes")}).thumbnail(clip, 640);
        QCOMPARE(int(result.outcome), int(SystemThumbnailer::Outcome::picture));
        const QStringList args = QString::fromUtf8(TempTree::read(tree->path("bin/writes.args"))).split('\n', Qt::SkipEmptyParts);
        // The sixth argument is the scratch output path filled in for `%o`.
        const QString output = args.value(5);
        // The space in the clip's name becomes %20 in the file URI, while the quoted argument
        // keeps it unescaped in a single argument.
        QCOMPARE(args.mid(0, 5), (QStringList{"--uri=file://" + tree->path("media/A%20001.mp4"), "quoted " + clip, "-s",
                                              "640", "100%"}));
        QVERIFY(output.endsWith(".png"));
        QVERIFY(!QFile::exists(output)); // the scratch output is gone afterwards
    }

    void expandExec_data()
    {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << "thumb -s %s %i %o" << QStringList{"thumb", "-s", "256", "/a b/c.mov", "/t/o.png"};
        // Inside double quotes a backslash escapes `"`, `\` and `$`; an unquoted `%%` becomes a
        // single `%`, so `%%s` ends up as the literal `%s`.
        QTest::newRow("quotes and escapes") << "thumb \"x \\\"y\\\" \\\\ \\$\" %%s"
                                            << QStringList{"thumb", "x \"y\" \\ $", "%s"};
        QTest::newRow("code inside an argument") << "thumb --in=%i" << QStringList{"thumb", "--in=/a b/c.mov"};
        // An unrecognised code such as `%f` still leaves its argument, expanded to an empty
        // string.
        QTest::newRow("unknown codes dropped") << "thumb %f %i" << QStringList{"thumb", "", "/a b/c.mov"};
        // An unclosed quote makes the whole line yield no arguments.
        QTest::newRow("unclosed quote") << "thumb \"%i" << QStringList{};
    }
    void expandExec()
    {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QCOMPARE(SystemThumbnailer::expandExec(exec, "/a b/c.mov", "/t/o.png", 256), arguments);
    }

    void precedenceAndTryExec()
    {
        // The home dir's entry hides the system one of the same name; an entry whose TryExec
        // names no program is passed over for the next.
        entry("home", "same", tree->path("bin/fails"), "video/mp4");
        // Same entry name as the home one, so this system entry is hidden even though its script
        // would succeed.
        entry("system", "same", tree->path("bin/writes") + " %i %o", "video/mp4");
        entry("home", "a-missing", tree->path("bin/writes") + " %i %o", "video/mp4", "/no/such/program");
        const SystemThumbnailer thumbnailer({tree->path("home"), tree->path("system")});
        const QList<SystemThumbnailer::Entry> entries = thumbnailer.entries();
        // Only the home `same` entry is left: the system one is shadowed, and `a-missing` is
        // dropped because its TryExec names no program.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().file, tree->path("home/thumbnailers/same.thumbnailer"));
        // The result is a failure, which shows that the home entry's failing script was the one
        // run.
        QCOMPARE(int(thumbnailer.thumbnail(clip, 256).outcome), int(SystemThumbnailer::Outcome::failed));
    }

    void xdgDirsComeFromTheEnvironment()
    {
        qputenv("XDG_DATA_HOME", "/h");
        qputenv("XDG_DATA_DIRS", "/s1:/s2");
        QCOMPARE(SystemThumbnailer::xdgDataDirs(), (QStringList{"/h", "/s1", "/s2"}));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_DATA_DIRS");
        // With both variables unset, the directories after the first fall back to the two standard
        // system defaults; the home default is not compared.
        QCOMPARE(SystemThumbnailer::xdgDataDirs().mid(1), (QStringList{"/usr/local/share", "/usr/share"}));
    }
};

QTEST_GUILESS_MAIN(TestSystemThumbnailer)
#include "tst_SystemThumbnailer.moc"
