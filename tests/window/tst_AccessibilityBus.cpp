// The window read and worked the way a screen reader does: over a private accessibility bus, with
// the desktop's own bus launcher and registry, the program running as itself on a virtual
// display. The test is the client; the program is this executable started again in app mode.
#include "ApplicationLook.h"
#include "ClipStore.h"
#include "ContentView.h"
#include "support/PrivateBus.h"
#include "support/SeededClips.h"
#include "support/TempTree.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

const char appModeVariable[] = "PLIVONDO_A11Y_BUS_APP";
constexpr int clipCount = 8;

// What the program does in app mode: the window, empty, whose open panel says it opened, stands
// open as a modal panel does (the event loop running) until the test sends a line, and then
// finds clips, as a user picking files would.
int runApp(int argc, char **argv)
{
    QApplication app(argc, argv);
    ApplicationLook::apply(app);
    ContentView view;
    view.setOpenPanelRunner([&view](QWidget *) {
        std::fputs("open panel\n", stdout);
        std::fflush(stdout);
        QEventLoop standing;
        QSocketNotifier closing(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&closing, &QSocketNotifier::activated, &standing, &QEventLoop::quit);
        standing.exec();
        QTimer::singleShot(0, &view, [&view] { SeededClips::seed(*view.store(), clipCount); });
        return QStringList{};
    });
    view.show();
    return app.exec();
}

} // namespace

// An accessible object on the bus: its owner and its path.
struct SpiRef
{
    QString service;
    QDBusObjectPath path;
};

Q_DECLARE_METATYPE(SpiRef)

QDBusArgument &operator<<(QDBusArgument &argument, const SpiRef &ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SpiRef &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
// AT-SPI's numbering of the states this test reads.
constexpr int stateMultiSelectable = 18;
constexpr int stateSelectable = 22;
constexpr int stateSelected = 23;
constexpr int stateShowing = 25;

// A client of one application on the accessibility bus, as a screen reader talks to it.
class SpiClient
{
public:
    explicit SpiClient(const QDBusConnection &bus) : m_bus(bus) {}

    QDBusMessage call(const SpiRef &at, const QString &interface, const QString &method, const QVariantList &args = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(at.service, at.path.path(), interface, method);
        message.setArguments(args);
        return m_bus.call(message, QDBus::Block, 10000);
    }
    QVariant first(const QDBusMessage &reply) const
    {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first()
                                                                                            : QVariant();
    }
    QVariant property(const SpiRef &at, const QString &interface, const QString &name) const
    {
        const QDBusMessage reply = call(at, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {interface, name});
        return first(reply).value<QDBusVariant>().variant();
    }
    bool setProperty(const SpiRef &at, const QString &interface, const QString &name, const QVariant &value) const
    {
        return call(at, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {interface, name, QVariant::fromValue(QDBusVariant(value))})
                   .type()
            == QDBusMessage::ReplyMessage;
    }

    QList<SpiRef> children(const SpiRef &at) const
    {
        return qdbus_cast<QList<SpiRef>>(first(call(at, accessible, QStringLiteral("GetChildren"))));
    }
    QString name(const SpiRef &at) const { return property(at, accessible, QStringLiteral("Name")).toString(); }
    QString description(const SpiRef &at) const
    {
        return property(at, accessible, QStringLiteral("Description")).toString();
    }
    QString role(const SpiRef &at) const { return first(call(at, accessible, QStringLiteral("GetRoleName"))).toString(); }
    bool hasState(const SpiRef &at, int state) const
    {
        const QList<uint> words = qdbus_cast<QList<uint>>(first(call(at, accessible, QStringLiteral("GetState"))));
        return words.size() > state / 32 && (words[state / 32] & (1u << (state % 32)));
    }
    QStringList actions(const SpiRef &at) const
    {
        QStringList names;
        const int count = property(at, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")).toInt();
        for (int i = 0; i < count; ++i)
            names.append(first(call(at, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), {i})).toString());
        return names;
    }
    bool doAction(const SpiRef &at, const QString &action) const
    {
        const int index = int(actions(at).indexOf(action));
        return index >= 0 && first(call(at, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index})).toBool();
    }

    // Every object under root, depth first, in the order a reader walks them.
    QList<SpiRef> walk(const SpiRef &root) const
    {
        QList<SpiRef> all;
        QList<SpiRef> pending{root};
        while (!pending.isEmpty()) {
            const SpiRef at = pending.takeFirst();
            all.append(at);
            pending = children(at) + pending;
        }
        return all;
    }
    // The objects under root with that role whose name passes the test.
    QList<SpiRef> find(const SpiRef &root, const QString &wantedRole,
                       const std::function<bool(const QString &)> &nameMatches = {}) const
    {
        QList<SpiRef> found;
        for (const SpiRef &at : walk(root)) {
            if (role(at) == wantedRole && (!nameMatches || nameMatches(name(at))))
                found.append(at);
        }
        return found;
    }
    std::optional<SpiRef> findOne(const SpiRef &root, const QString &wantedRole, const QString &wantedName) const
    {
        const QList<SpiRef> found = find(root, wantedRole, [&](const QString &n) { return n == wantedName; });
        return found.size() == 1 ? std::optional<SpiRef>(found.first()) : std::nullopt;
    }
    // The one object under root with that name that can be worked, whatever its role.
    std::optional<SpiRef> findControl(const SpiRef &root, const QString &wantedName) const
    {
        QList<SpiRef> found;
        for (const SpiRef &at : walk(root)) {
            if (name(at) == wantedName && !actions(at).isEmpty())
                found.append(at);
        }
        return found.size() == 1 ? std::optional<SpiRef>(found.first()) : std::nullopt;
    }

private:
    QDBusConnection m_bus;
};

QString findProgram(const QString &name, const QStringList &folders = {})
{
    const QString inPath = QStandardPaths::findExecutable(name);
    return inPath.isEmpty() ? QStandardPaths::findExecutable(name, folders) : inPath;
}

} // namespace

// One program runs through the whole case: each test goes on from where the one before left it,
// as a reader's session would.
class AccessibilityBusTest : public QObject
{
    Q_OBJECT

    TempTree tree;
    PrivateBus sessionBus;
    QProcess display;
    QProcess launcher;
    QProcess app;
    QProcessEnvironment environment;
    std::unique_ptr<SpiClient> client;
    SpiRef appRoot;

    static bool stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        return process.waitForFinished(Waits::hangMs);
    }

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<SpiRef>();
        qDBusRegisterMetaType<QList<SpiRef>>();
        const QString daemon = PrivateBus::program();
        const QString xvfb = findProgram(QStringLiteral("Xvfb"));
        const QString busLauncher = findProgram(QStringLiteral("at-spi-bus-launcher"),
                                                {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
        if (daemon.isEmpty() || xvfb.isEmpty() || busLauncher.isEmpty())
            QSKIP("dbus-daemon, Xvfb or at-spi-bus-launcher is missing (scripts/setup.sh installs them)");

        const QString sessionAddress = sessionBus.start(tree);
        QVERIFY(!sessionAddress.isEmpty());

        // The display tells its number once it takes connections.
        display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1600x1300x24")});
        QVERIFY(display.waitForStarted(Waits::hangMs));
        QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), Waits::hangMs);
        const QString displayNumber = QString::fromUtf8(display.readLine()).trimmed();
        const QString displayName = QLatin1Char(':') + displayNumber;
        QVERIFY2(display.state() == QProcess::Running && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + displayNumber),
                 display.readAllStandardError().constData());

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionAddress);
        environment.insert(QStringLiteral("DISPLAY"), displayName);
        // The accessibility bus's socket lives in the test's own tree.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tree.mkdir(QStringLiteral("runtime")));
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        launcher.setProcessEnvironment(environment);
        launcher.start(busLauncher, {QStringLiteral("--launch-immediately")});
        QVERIFY(launcher.waitForStarted(Waits::hangMs));

        QDBusConnection session = QDBusConnection::connectToBus(sessionAddress, QStringLiteral("session"));
        QVERIFY(session.isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")), Waits::hangMs);
        const QDBusReply<QString> a11yAddress = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        QVERIFY2(a11yAddress.isValid(), qPrintable(a11yAddress.error().message()));
        QDBusConnection a11y = QDBusConnection::connectToBus(a11yAddress.value(), QStringLiteral("a11y"));
        QVERIFY(a11y.isConnected());
        client = std::make_unique<SpiClient>(a11y);

        QProcessEnvironment appEnvironment = environment;
        appEnvironment.insert(QString::fromLatin1(appModeVariable), QStringLiteral("1"));
        appEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Should the display refuse the program, its reason shows.
        appEnvironment.remove(QStringLiteral("QT_LOGGING_RULES"));
        // As with a screen reader running, whatever the desktop's settings say.
        appEnvironment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        app.setProcessEnvironment(appEnvironment);
        // What the program warns of shows in the test's own output.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(app.waitForStarted(Waits::hangMs));

        // The registry lists the program once it has embedded itself, with its window under it.
        const SpiRef registry{QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath("/org/a11y/atspi/accessible/root")};
        QTRY_VERIFY_WITH_TIMEOUT(!client->children(registry).isEmpty() || app.state() != QProcess::Running, Waits::hangMs);
        QVERIFY2(app.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the program did not come up on display ") + displayName
                            + (display.state() == QProcess::Running ? QString() : QStringLiteral(", which has gone"))));
        appRoot = client->children(registry).first();
        QTRY_VERIFY_WITH_TIMEOUT(!client->children(appRoot).isEmpty(), Waits::hangMs);
    }

    void cleanupTestCase()
    {
        client.reset();
        QVERIFY(stop(app));
        QVERIFY(stop(launcher));
        QVERIFY(stop(display));
        QVERIFY(sessionBus.stop());
    }

    // The empty clip panel is found by its hint and opens the open panel when pressed; with
    // clips shown it is named "Drop files". The press is answered while the panel stands open:
    // a reader that waited for the panel to close would give up on the call.
    void dropPanelOpensTheOpenPanel()
    {
        const QString hint = QString::fromUtf8("Drop files or folder \u2014 .mov .mp4 .mxf .braw .jpg .png .raw .wav");
        const std::optional<SpiRef> panel = client->findOne(appRoot, QStringLiteral("panel"), hint);
        QVERIFY(panel);
        QCOMPARE(client->description(*panel), QStringLiteral("Drop target: files and folders dropped here are imported"));
        const bool answered = client->doAction(*panel, QStringLiteral("Press"));
        QTRY_VERIFY_WITH_TIMEOUT(app.canReadLine(), Waits::hangMs);
        QCOMPARE(app.readLine().trimmed(), QByteArray("open panel"));
        // Closed before judging the answer, so that the tests after this one find the clips.
        QVERIFY(app.write("close\n") > 0);
        QTRY_COMPARE_WITH_TIMEOUT(client->name(*panel), QStringLiteral("Drop files"), Waits::hangMs);
        QVERIFY2(answered, "the press was not answered while the open panel stood");
    }

    // Each card is a list item named by its file; toggled through its action, or through the
    // grid's table, it is selected as a click selects it.
    void cardsAreSelectedByName()
    {
        const QList<SpiRef> cards = client->find(appRoot, QStringLiteral("list item"),
                                                 [](const QString &name) { return name.endsWith(QLatin1String(".mov")); });
        QCOMPARE(cards.size(), clipCount);
        QCOMPARE(client->name(cards[3]), QStringLiteral("A0003.mov"));
        QCOMPARE(client->description(cards[3]), QStringLiteral("100CANON"));
        QVERIFY(client->hasState(cards[3], stateSelectable));
        QVERIFY(!client->hasState(cards[3], stateSelected));
        QCOMPARE(client->actions(cards[3]),
                 (QStringList{QStringLiteral("Toggle"), QStringLiteral("Quick Look"), QStringLiteral("Reveal in Finder")}));
        QVERIFY(client->doAction(cards[3], QStringLiteral("Toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(client->hasState(cards[3], stateSelected), Waits::hangMs);

        const SpiRef grid = qdbus_cast<SpiRef>(client->property(cards[3], accessible, QStringLiteral("Parent")));
        QCOMPARE(client->role(grid), QStringLiteral("list"));
        QVERIFY(client->hasState(grid, stateMultiSelectable));
        const QString table = QStringLiteral("org.a11y.atspi.Table");
        QCOMPARE(qdbus_cast<QList<int>>(client->first(client->call(grid, table, QStringLiteral("GetSelectedRows")))),
                 QList<int>{3});
        QVERIFY(client->first(client->call(grid, table, QStringLiteral("AddRowSelection"), {5})).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(client->hasState(cards[5], stateSelected), Waits::hangMs);
    }

    // The grip's value is the clip panel's height, set within the bounds a drag keeps to.
    void splitterValueIsSettable()
    {
        const std::optional<SpiRef> grip = client->findOne(appRoot, QStringLiteral("separator"), QStringLiteral("Clip panel height"));
        QVERIFY(grip);
        const QString value = QStringLiteral("org.a11y.atspi.Value");
        QCOMPARE(client->property(*grip, value, QStringLiteral("MinimumValue")).toDouble(), 150.0);
        QCOMPARE(client->property(*grip, value, QStringLiteral("MaximumValue")).toDouble(), 1500.0);
        QVERIFY(client->setProperty(*grip, value, QStringLiteral("CurrentValue"), 2000.0));
        QTRY_COMPARE_WITH_TIMEOUT(client->property(*grip, value, QStringLiteral("CurrentValue")).toDouble(), 1500.0, Waits::hangMs);
        QVERIFY(client->setProperty(*grip, value, QStringLiteral("CurrentValue"), 520.0));
        QTRY_COMPARE_WITH_TIMEOUT(client->property(*grip, value, QStringLiteral("CurrentValue")).toDouble(), 520.0, Waits::hangMs);
    }

    // The two "Apply Tag" buttons are told apart by their descriptions.
    void applyTagButtonsAreTold()
    {
        const QList<SpiRef> buttons = client->find(appRoot, QStringLiteral("push button"),
                                                   [](const QString &name) { return name == QLatin1String("Apply Tag"); });
        QStringList descriptions;
        for (const SpiRef &button : buttons)
            descriptions.append(client->description(button));
        QCOMPARE(descriptions, (QStringList{QStringLiteral("Apply the prefix to the selected clips"),
                                            QStringLiteral("Apply the suffix to the selected clips")}));
    }

    // Switched on by its switch, list mode is a table with the painted titles and texts.
    void listModeIsATable()
    {
        const std::optional<SpiRef> toggle = client->findControl(appRoot, QStringLiteral("List View"));
        QVERIFY(toggle);
        QVERIFY(client->doAction(*toggle, QStringLiteral("Toggle")) || client->doAction(*toggle, QStringLiteral("Press")));
        QList<SpiRef> tables;
        QTRY_VERIFY_WITH_TIMEOUT(
            (tables = client->find(appRoot, QStringLiteral("table")), tables.size() == 1 && client->hasState(tables[0], stateShowing)), Waits::hangMs);
        const QList<SpiRef> cells = client->children(tables[0]);
        QCOMPARE(cells.size(), 12 * (1 + clipCount));
        QStringList titles;
        for (int column = 0; column < 12; ++column) {
            QCOMPARE(client->role(cells[column]), QStringLiteral("column header"));
            titles.append(client->name(cells[column]));
        }
        QCOMPARE(titles.first(), QStringLiteral("NAME"));
        QCOMPARE(titles.last(), QStringLiteral("EXT"));
        QCOMPARE(client->role(cells[12 * 4]), QStringLiteral("cell"));
        QCOMPARE(client->name(cells[12 * 4]), QStringLiteral("A0003"));
        QCOMPARE(client->name(cells[12 * 4 + 11]), QStringLiteral("MOV"));
        // Selected as the grid left it, and a cell's toggle selects its whole row.
        QVERIFY(client->hasState(cells[12 * 4 + 5], stateSelected));
        QVERIFY(client->doAction(cells[12 * 3 + 1], QStringLiteral("Toggle")));
        QTRY_VERIFY_WITH_TIMEOUT(client->hasState(cells[12 * 3 + 7], stateSelected), Waits::hangMs);
    }

    // In Auto-Mode each folder's tile tells its name and how many clips it holds.
    void autoModeTilesAreNamed()
    {
        const std::optional<SpiRef> toggle = client->findControl(appRoot, QStringLiteral("Auto-Mode"));
        QVERIFY(toggle);
        QVERIFY(client->doAction(*toggle, QStringLiteral("Toggle")) || client->doAction(*toggle, QStringLiteral("Press")));
        std::optional<SpiRef> tile;
        QTRY_VERIFY_WITH_TIMEOUT((tile = client->findOne(appRoot, QStringLiteral("list item"), QStringLiteral("100CANON")))
                                     .has_value(), Waits::hangMs);
        QCOMPARE(client->description(*tile), QStringLiteral("8 clips"));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(appModeVariable))
        return runApp(argc, argv);
    QCoreApplication app(argc, argv);
    AccessibilityBusTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AccessibilityBus.moc"
