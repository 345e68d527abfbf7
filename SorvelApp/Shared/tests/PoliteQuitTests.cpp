/*
 * Checks that an app can be asked to quit, or be brought forward, through two separate routes: its
 * windows on an X display, and its quit action on a D-Bus session bus. Each test starts a private
 * server and a fake app as child processes, waits for the app's "ready" line, then asks PoliteQuit
 * about the app's process id and start time. The pair matters throughout, because a process id
 * alone can be reused by another process. Success is read from outside, by the app exiting with
 * code 0 or by the active window changing. A test is skipped when its server cannot be started.
 */
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>

namespace sorvel {
namespace {

// Programs of the test's own, ended with it.
struct Processes {
    // Waiting after the kill reaps the child, so no QProcess is destroyed while its program still
    // runs. For one that has already exited both calls are harmless.
    ~Processes() {
        for (QProcess& process : started) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Started with `environment` added; its first line of output, or nothing when it did not start.
    QProcess& start(const QString& program, const QStringList& arguments,
                    const std::vector<std::pair<QString, QString>>& environment = {}) {
        QProcess& process = started.emplace_back();
        // setProcessEnvironment replaces the whole environment, so the copy starts from the
        // system's. An added name overrides an inherited one, which keeps the children off the
        // developer's own DISPLAY or session bus.
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment) variables.insert(name, value);
        process.setProcessEnvironment(variables);
        // Standard output stays readable for firstLine, while errors go straight to the test's own
        // error stream.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        return process;
    }
    // Blocks until the program has started and written something, with ten seconds for the output.
    // An empty result covers both a failed start and silence, and callers turn it into a skip or a
    // failure.
    static QString firstLine(QProcess& process) {
        if (!process.waitForStarted() || !process.waitForReadyRead(10'000)) return {};
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    // A list, because start() hands out references that must survive later starts, and a QProcess
    // can be neither copied nor moved as a growing vector would require.
    std::list<QProcess> started;
};

// Gives 0 when the start time cannot be read, so the tests check for a nonzero value before
// relying on it.
std::uint64_t startOf(const QProcess& process) {
    return RunningProcesses::startTime(static_cast<std::int32_t>(process.processId())).value_or(0);
}

// An app entry as a provider would supply it, with quitting allowed; the caller varies the start
// time or clears the flag to build the refused cases.
CleanupRunningApp shown(std::int32_t pid, std::uint64_t startTime) {
    CleanupRunningApp app;
    app.processID = pid;
    app.name = "Fake";
    app.canRequestQuit = true;
    app.startTime = startTime;
    return app;
}

// The process whose window the window manager says is active, or 0.
std::uint32_t activeProcess(const QString& display) {
    // xcb_connect returns an object even when it fails, so the error is checked before use and the
    // disconnect below runs in both cases.
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    std::uint32_t pid = 0;
    // Reads one 32-bit property of a window. The name is first turned into an atom, then a single
    // unit is requested; a missing reply, another format or a length other than 4 bytes gives 0.
    // Replies are allocated by xcb and must be freed here.
    const auto value = [&](xcb_window_t window, const char* name, xcb_atom_t type) -> std::uint32_t {
        xcb_intern_atom_reply_t* interned = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = interned ? interned->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(interned);
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, atom, type, 0, 1), nullptr);
        std::uint32_t result = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&result, xcb_get_property_value(reply), 4);
        std::free(reply);
        return result;
    };
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // Two lookups in a row: the root window names the active window, and that window names its
        // process. If either is absent the result stays 0, which matches no process the test
        // started.
        if (const xcb_window_t active = value(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW))
            pid = value(active, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    }
    xcb_disconnect(connection);
    return pid;
}

TEST(PoliteQuit, ClosesTheWindowsOfTheProcessShownThroughTheWindowManager) {
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it); the window close is not tested";
    Processes processes;
    // With -displayfd 1 the server picks a free display number itself and prints it once it is
    // ready, so parallel runs do not collide. A printed 99 becomes the display ":99".
    const QString number = Processes::firstLine(processes.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
         QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")}));
    if (number.isEmpty()) GTEST_SKIP() << "Xvfb did not start; the window close is not tested";
    const QString display = QLatin1Char(':') + number;
    // Nothing waits for openbox here; the canAsk polling below covers its start-up time.
    processes.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
                    {{QStringLiteral("DISPLAY"), display}});
    QProcess& app = processes.start(QStringLiteral(SORVEL_POLITE_QUIT_FAKE_APP), {QStringLiteral("x11")},
                                    {{QStringLiteral("DISPLAY"), display}});
    ASSERT_EQ(Processes::firstLine(app), QStringLiteral("ready"));
    const auto pid = static_cast<std::int32_t>(app.processId());
    const std::uint64_t started = startOf(app);
    ASSERT_NE(started, 0u);

    // No connection was opened under the name "no bus", so this one is disconnected and only the
    // window route can answer.
    const PoliteQuit quit(display.toStdString(), QDBusConnection(QStringLiteral("no bus")));
    // Askable once the window manager lists the window.
    ASSERT_TRUE(test::waitUntil([&] { return quit.canAsk(pid, started); }, 10'000));
    // Another process under the same id (a different start time), and a process without windows, are not asked.
    EXPECT_FALSE(quit.canAsk(pid, started + 1));
    // The refusal must also leave the app alone: if it were closed here, the activation steps
    // below would fail.
    EXPECT_FALSE(quit.request(pid, started + 1));
    // The test's own process, with its correct start time, so the missing window is the only
    // reason left to refuse.
    EXPECT_FALSE(quit.canAsk(static_cast<std::int32_t>(::getpid()), RunningProcesses::startTime(::getpid()).value()));

    // "Open app": a second app's window comes up and takes the focus; the first is brought forward again, then the
    // second. A process without windows, or another one under the id, is not brought forward and says so.
    QProcess& other = processes.start(QStringLiteral(SORVEL_POLITE_QUIT_FAKE_APP), {QStringLiteral("x11")},
                                      {{QStringLiteral("DISPLAY"), display}});
    ASSERT_EQ(Processes::firstLine(other), QStringLiteral("ready"));
    const auto otherPid = static_cast<std::int32_t>(other.processId());
    ASSERT_TRUE(test::waitUntil([&] { return quit.canAsk(otherPid, startOf(other)); }, 10'000));
    // The older app goes first because the newer window has just come up; asking for the newer one
    // first might change nothing and prove little.
    for (const auto& [shownPid, shownStart] : {std::pair(pid, started), std::pair(otherPid, startOf(other))}) {
        EXPECT_TRUE(quit.activate(shownPid, shownStart));
        // Activation goes through the window manager and takes effect later, hence the polling.
        // The init-capture copies shownPid because a structured binding cannot be captured by
        // reference in C++17.
        EXPECT_TRUE(test::waitUntil(
            [&, shownPid = shownPid] { return activeProcess(display) == static_cast<std::uint32_t>(shownPid); },
            10'000))
            << "the window of " << shownPid << " did not come forward";
    }
    EXPECT_FALSE(quit.activate(pid, started + 1));
    EXPECT_FALSE(quit.activate(static_cast<std::int32_t>(::getpid()), RunningProcesses::startTime(::getpid()).value()));
    // With an empty display and no bus there is no route at all, so even the right process is
    // refused.
    EXPECT_FALSE(PoliteQuit("", QDBusConnection(QStringLiteral("no bus"))).activate(pid, started));

    EXPECT_TRUE(quit.request(pid, started));
    ASSERT_TRUE(app.waitForFinished(10'000)) << "the app was not asked to close its window";
    EXPECT_EQ(app.exitCode(), 0);
    // The same id and start time no longer name a running process, so the answer turns false.
    EXPECT_FALSE(quit.canAsk(pid, started));
}

TEST(PoliteQuit, ActivatesTheQuitActionOfTheAppOwningAWellKnownName) {
    Processes processes;
    // --nofork keeps the daemon as our direct child, so the destructor can end it; --print-address
    // writes the bus address to standard output, where firstLine picks it up.
    QProcess& daemon =
        processes.start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    const QString address = Processes::firstLine(daemon);
    if (address.isEmpty()) GTEST_SKIP() << "dbus-daemon did not start; the quit action is not tested";
    QProcess& app = processes.start(QStringLiteral(SORVEL_POLITE_QUIT_FAKE_APP),
                                    {QStringLiteral("dbus"), QStringLiteral("local.sorvel.FakeApp")},
                                    {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address}});
    ASSERT_EQ(Processes::firstLine(app), QStringLiteral("ready"));
    const auto pid = static_cast<std::int32_t>(app.processId());
    const std::uint64_t started = startOf(app);
    ASSERT_NE(started, 0u);

    {
        // The empty display leaves the bus as the only route. The inner scope destroys quit before
        // the named connection is closed below.
        const PoliteQuit quit("", QDBusConnection::connectToBus(address, QStringLiteral("polite-quit")));
        // Only the process shown stays askable; the provider's own refusal stands.
        CleanupRunningApp refused = shown(pid, started);
        refused.canRequestQuit = false;
        // reachable() wraps a provider and returns another one, called here at once. Of the three
        // entries the first matches the running app, the second is one off in its start time, and
        // the third was already refused.
        const auto apps = quit.reachable([&] {
            return std::vector<CleanupRunningApp>{shown(pid, started), shown(pid, started + 1), refused};
        })();
        ASSERT_EQ(apps.size(), 3u);
        EXPECT_TRUE(apps[0].canRequestQuit);
        EXPECT_FALSE(apps[1].canRequestQuit);
        EXPECT_FALSE(apps[2].canRequestQuit);
        EXPECT_FALSE(quit.request(pid, started + 1));

        // requester() returns a function that takes the listed app, so this goes through the
        // entry's own id and start time.
        quit.requester()(apps[0]);
        ASSERT_TRUE(app.waitForFinished(10'000)) << "the app's quit action was not activated";
        EXPECT_EQ(app.exitCode(), 0);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("polite-quit"));
}

}  // namespace
}  // namespace sorvel
