// The program as it is started: Qt gets no option from the command line, since the program reads
// none. Run as the built program, offscreen.

#include "support/WindowTestMain.h"
#include "support/Waits.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class EntryTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLineOptionsReachNoOne()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Qt names each plugin it loads, so the test sees which platform the window got.
        environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(PLIVONDO_PROGRAM));
        // Read by Qt, the first would make it look for a platform that does not exist and stop,
        // the others would turn the window around and restyle it.
        program.setArguments({QStringLiteral("-platform"), QStringLiteral("no-such-platform"), QStringLiteral("-reverse"),
                              QStringLiteral("-stylesheet"), QStringLiteral("no-such.qss")});
        program.setStandardInputFile(QProcess::nullDevice());
        program.start();
        QVERIFY2(program.waitForStarted(Waits::hangMs), qPrintable(program.errorString()));

        QByteArray errors;
        const auto platformLoaded = [&] {
            errors += program.readAllStandardError();
            return errors.contains("loaded library") && errors.contains("libqoffscreen");
        };
        const bool loaded = QTest::qWaitFor([&] { return platformLoaded() || program.state() == QProcess::NotRunning; },
                                            Waits::hangMs);
        const bool running = program.state() == QProcess::Running;
        program.kill();
        QVERIFY(program.waitForFinished(Waits::hangMs));
        errors += program.readAllStandardError();
        QVERIFY2(loaded && running && platformLoaded(), errors.right(2000).constData());
        QVERIFY(!errors.contains("no-such-platform"));
    }
};

PLIVONDO_WINDOW_TEST_MAIN(EntryTest)
#include "tst_Entry.moc"
