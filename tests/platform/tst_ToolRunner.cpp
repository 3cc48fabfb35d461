/*
 * Exercises ToolRunner::run and ToolRunner::firstExisting against small shell scripts that the
 * script helper writes into a temporary tree. Each test writes a script and runs it through
 * ToolRunner::run, with arguments and an optional time-out in milliseconds. It then checks the
 * returned Result: its started, timedOut, crashed and exitCode fields, its succeeded() verdict,
 * the captured standard output and error bytes, and errorText. The cases cover arguments that must
 * arrive unexpanded and unsplit, output larger than a pipe buffer on both streams, an input that
 * reads as end of file, killing at the time-out, exit codes and signals, and programs that cannot
 * be launched.
 */
#include "ToolRunner.h"

#include "support/TempTree.h"
#include "support/Waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

// Prepends a /bin/sh shebang to body, writes the result at name inside tree and returns its path,
// which the tests hand to ToolRunner::run as the program.
QString script(TempTree &tree, const QString &name, const QByteArray &body, bool executable = true)
{
    const QString path = tree.write(name, "#!/bin/sh\n" + body);
    // The permissions are set outright, so whether the script can run does not depend on how
    // TempTree::write created it. Leaving out ExeOwner is how programsThatCannotStart gets a
    // launch that fails.
    QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

class TestToolRunner : public QObject
{
    Q_OBJECT

private slots:
    void argumentsArriveWhole()
    {
        TempTree tree;
        // The script prints each argument it receives in brackets on its own line. An argument
        // that was split, joined, dropped or expanded therefore shows as a different line count or
        // text.
        const QString tool = script(tree, QStringLiteral("args"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
        // Spaces, a semicolon, an empty string, quotes, a dollar variable and a glob star must
        // each reach the script unchanged and as one argument. The empty QString must come out as
        // the line [].
        const QStringList arguments = {QStringLiteral("-i"), QStringLiteral("/media/My Clip; rm -rf ~.mov"),
                                       QString(), QStringLiteral("\"quoted\" $HOME *")};
        const ToolRunner::Result result = ToolRunner::run(tool, arguments);
        QVERIFY(result.succeeded());
        QCOMPARE(QString::fromUtf8(result.standardOutput),
                 QStringLiteral("[-i]\n[/media/My Clip; rm -rf ~.mov]\n[]\n[\"quoted\" $HOME *]\n"));
    }

    void bothPipesBeyondTheirCapacity()
    {
        TempTree tree;
        // Alternating writes: a runner that reads one stream to its end first would stall.
        const QString tool = script(tree, QStringLiteral("chatty"),
                                    "i=0\nwhile [ $i -lt 40 ]; do\n"
                                    "  head -c 8192 /dev/zero | tr '\\0' o\n"
                                    "  head -c 8192 /dev/zero | tr '\\0' e >&2\n"
                                    "  i=$((i+1))\ndone\n");
        // Each stream gets 40 * 8192 = 327680 bytes, far more than a pipe buffer holds, and the
        // writes alternate, so both pipes must be drained while the child runs. Waits::hangMs
        // bounds the run if it stalls.
        const ToolRunner::Result result = ToolRunner::run(tool, {}, Waits::hangMs);
        QVERIFY(result.succeeded());
        QCOMPARE(result.standardOutput.size(), 40 * 8192);
        QCOMPARE(result.standardError.size(), 40 * 8192);
        // Counting the 'o' bytes shows that none of standard error's 'e' bytes were mixed into
        // standard output.
        QCOMPARE(result.standardOutput.count('o'), 40 * 8192);
    }

    void standardInputIsTheNullDevice()
    {
        TempTree tree;
        // read fails only when there is no input, so eof shows that the child got an empty input
        // rather than one it would wait on.
        const QString tool = script(tree, QStringLiteral("reader"), "if read line; then echo got; else echo eof; fi\n");
        const ToolRunner::Result result = ToolRunner::run(tool, {}, Waits::hangMs);
        QVERIFY(!result.timedOut);
        QCOMPARE(result.standardOutput, QByteArray("eof\n"));
    }

    void hangIsKilledAtTheTimeOut()
    {
        TempTree tree;
        // exec replaces the shell with sleep, so the process killed at the time-out is the
        // sleeping one itself.
        const QString tool = script(tree, QStringLiteral("hang"), "echo started\nexec sleep 30\n");
        QElapsedTimer clock;
        clock.start();
        // Long enough for a loaded machine to start the script and let it print.
        const ToolRunner::Result result = ToolRunner::run(tool, {}, 2000);
        // The run must return soon after its 2000 ms time-out rather than after the 30 s sleep.
        // The elapsed time is printed if it does not.
        QVERIFY2(clock.elapsed() < Waits::promptMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(result.started);
        QVERIFY(result.timedOut);
        QVERIFY(!result.succeeded());
        // Output written before the kill is still returned with the timed-out result.
        QCOMPARE(result.standardOutput, QByteArray("started\n"));
    }

    void endings_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("succeeded");
        QTest::newRow("exit 0") << QByteArray("exit 0\n") << false << 0 << true;
        QTest::newRow("exit 3") << QByteArray("echo bad >&2\nexit 3\n") << false << 3 << false;
        // The script kills itself with SIGSEGV after printing. This row expects crashed set, an
        // exitCode of -1 and no success, even though output was produced.
        QTest::newRow("killed by a signal after printing") << QByteArray("echo 1920,1080\nkill -SEGV $$\n") << true << -1 << false;
    }
    void endings()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, crashed);
        QFETCH(int, exitCode);
        QFETCH(bool, succeeded);
        TempTree tree;
        const ToolRunner::Result result = ToolRunner::run(script(tree, QStringLiteral("tool"), body), {});
        QVERIFY(result.started);
        QCOMPARE(result.crashed, crashed);
        QCOMPARE(result.exitCode, exitCode);
        // succeeded() holds only for the row that exits with 0 and does not crash.
        QCOMPARE(result.succeeded(), succeeded);
    }

    void programsThatCannotStart()
    {
        TempTree tree;
        const ToolRunner::Result notExecutable = ToolRunner::run(script(tree, QStringLiteral("plain"), "exit 0\n", false), {});
        QVERIFY(!notExecutable.started);
        QVERIFY(!notExecutable.succeeded());
        // errorText carries the system's message for the failed launch, and this check relies on
        // its Permission denied wording.
        QVERIFY(notExecutable.errorText.contains(QStringLiteral("Permission denied")));
        // A path with no file behind it also reports started as false. Here any non-empty error
        // text is accepted.
        const ToolRunner::Result missing = ToolRunner::run(tree.path(QStringLiteral("nothing")), {});
        QVERIFY(!missing.started);
        QVERIFY(!missing.errorText.isEmpty());
    }

    void firstExistingFile()
    {
        TempTree tree;
        tree.mkdir(QStringLiteral("dir"));
        const QString file = tree.write(QStringLiteral("b/tool"));
        // The candidates are tried in order: a missing path, then a directory, then the file
        // b/tool, which wins over the later c/tool. A directory therefore does not count as an
        // existing file.
        QCOMPARE(ToolRunner::firstExisting({tree.path(QStringLiteral("a/tool")), tree.path(QStringLiteral("dir")), file,
                                            tree.write(QStringLiteral("c/tool"))}),
                 file);
        // When no candidate exists, the result is an empty QString.
        QCOMPARE(ToolRunner::firstExisting({tree.path(QStringLiteral("a/tool"))}), QString());
    }
};

QTEST_GUILESS_MAIN(TestToolRunner)
#include "tst_ToolRunner.moc"
