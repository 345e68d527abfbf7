/*
 * Covers the permission store, the opening of desktop settings and the relaunch of the app. The
 * store probes when constructed, queues another probe when the application becomes active, and
 * announces a status only when it differs from the last. Settings are opened by looking for known
 * programs on PATH, so those tests replace PATH with a temporary folder of stub scripts.
 * Relaunching starts a helper that waits for the old process and then runs the program; it is
 * tested once with fake callbacks and once with real processes.
 */
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include "SorvelApp/Shared/Logic/ReopenCommand.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

// A probe that answers what the test says and counts its calls.
struct ScriptedProbe {
    FullDiskAccessStatus answer = FullDiskAccessStatus::notGranted;
    int calls = 0;
    // The returned function holds this, so the ScriptedProbe has to outlive the store; the tests
    // declare it first for that reason.
    SorvelFullDiskAccess::Probe function() {
        return [this] {
            ++calls;
            return answer;
        };
    }
};

// Emits the signal by hand, so no window needs real focus. It does not alter the state Qt itself
// reports, only what listeners are told.
void becomeActive(Qt::ApplicationState state = Qt::ApplicationActive) { emit qGuiApp->applicationStateChanged(state); }

TEST(SorvelFullDiskAccess, ProbesWhenMadeAndAgainEachTimeTheApplicationBecomesActive) {
    // Runs events left over from earlier, so that a pending activation cannot add to the exact
    // probe counts below.
    test::processEvents();
    ScriptedProbe probe;
    SorvelFullDiskAccess access(probe.function());
    int announced = 0;
    auto observation = access.status.observeChanges([&](FullDiskAccessStatus) { ++announced; });
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(access.status.get(), FullDiskAccessStatus::notGranted);

    // Only a change to the active state may probe: after this one the count is still the 1 from
    // construction.
    becomeActive(Qt::ApplicationInactive);
    test::processEvents();
    EXPECT_EQ(probe.calls, 1);

    // Later on the main thread; a status that did not change is not announced.
    becomeActive();
    EXPECT_EQ(probe.calls, 1);
    test::processEvents();
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(access.status.get(), FullDiskAccessStatus::notGranted);

    // A permission granted meanwhile shows at once, without a relaunch.
    probe.answer = FullDiskAccessStatus::granted;
    becomeActive();
    test::processEvents();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(access.status.get(), FullDiskAccessStatus::granted);

    // The settings window's and the guide's own re-probe.
    probe.answer = FullDiskAccessStatus::unknown;
    // Unlike an activation, reprobe() works at once: the new status and the second announcement
    // are checked without running events in between.
    access.reprobe();
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(access.status.get(), FullDiskAccessStatus::unknown);
}

TEST(SorvelFullDiskAccess, AnActivationAfterTheStoreIsGoneIsIgnored) {
    test::processEvents();
    ScriptedProbe probe;
    auto access = std::make_unique<SorvelFullDiskAccess>(probe.function());
    // Queues a probe, and the store is then destroyed before the queue runs. The count must stay
    // at the 1 from construction; a callback still reaching for the store would use freed memory.
    becomeActive();
    access.reset();
    test::processEvents();
    EXPECT_EQ(probe.calls, 1);
}

// PATH for the test's length: one folder, with the named programs as executables.
struct TestPath {
    QTemporaryDir folder;
    // Member initialisers run before the constructor body, so this keeps the real PATH before it
    // is overwritten.
    QByteArray saved = qgetenv("PATH");
    explicit TestPath(std::initializer_list<const char*> programs) {
        for (const char* program : programs) {
            const fs::path path = fs::path(folder.path().toStdString()) / program;
            // The temporary stream closes at the end of the statement, so the script is complete
            // and no longer open for writing when something runs it.
            std::ofstream(path) << "#!/bin/sh\nexit 0\n";
            // A new file has no execute permission, and without it the lookup would not count the
            // stub as a program.
            fs::permissions(path, fs::perms::owner_all);
        }
        // PATH is replaced rather than extended, otherwise a settings program installed on the
        // machine would be found and really opened.
        qputenv("PATH", folder.path().toLocal8Bit());
    }
    ~TestPath() { qputenv("PATH", saved); }
    std::string at(const char* program) const { return (fs::path(folder.path().toStdString()) / program).string(); }
};

TEST(SorvelFullDiskAccess, OpenSettingsStartsTheDesktopsPrivacySettingsOnlyWhenInstalled) {
    ScriptedProbe probe;
    SorvelFullDiskAccess access(probe.function());
    {
        // An empty folder as PATH stands for a desktop with no known settings program.
        const TestPath none({});
        EXPECT_FALSE(access.openSettings());
    }
    {
        const TestPath desktop({"gnome-control-center"});
        EXPECT_TRUE(access.openSettings());
    }
    EXPECT_EQ(probe.calls, 1);  // no re-probe of its own
}

TEST(DesktopSettingsPage, TriesEachDesktopInTurnAndNeverPassesAnAddress) {
    std::vector<std::string> started;
    // Records the path it was given and claims success without starting anything. It also rejects
    // a colon in an argument, since that would mark an address such as scheme:page.
    const ProgramStarter start = [&](const std::string& path, const std::vector<std::string>& arguments) {
        started.push_back(path);
        for (const std::string& argument : arguments) EXPECT_EQ(argument.find(':'), std::string::npos) << argument;
        return true;
    };
    {
        const TestPath gnome({"gnome-control-center"});
        std::vector<std::string> arguments;
        // The program is found but its starter reports failure, and with no other candidate on
        // PATH the overall answer is false. The arguments are captured to show that the page was
        // asked for by name.
        EXPECT_FALSE(openDesktopSettings(DesktopSettingsPage::privacy(),
                                         [&](const std::string&, const std::vector<std::string>& given) {
                                             arguments = given;
                                             return false;  // found but did not start
                                         }));
        EXPECT_EQ(arguments, std::vector<std::string>{"privacy"});
    }
    const TestPath kde({"systemsettings"});
    EXPECT_TRUE(openDesktopSettings(DesktopSettingsPage::startupItems(), start));
    // With only systemsettings on PATH the startup page opens but the privacy page does not, so
    // started keeps its single entry from the line before.
    EXPECT_FALSE(openDesktopSettings(DesktopSettingsPage::privacy(), start));
    EXPECT_EQ(started, std::vector<std::string>{kde.at("systemsettings")});
    // Goes through the tables themselves, which also reaches entries whose programs are not on
    // this PATH and were never started above.
    for (const auto* pages : {&DesktopSettingsPage::privacy(), &DesktopSettingsPage::startupItems()})
        for (const DesktopSettingsPage& page : *pages)
            for (const std::string& argument : page.arguments) EXPECT_EQ(argument.find(':'), std::string::npos);
}

TEST(DesktopSettingsPage, StartsARealProgramDetached) {
    const TestPath desktop({"gnome-control-center"});
    // Uses the real starter on the stub script, which exits at once; a path that does not exist
    // must give false instead.
    EXPECT_TRUE(openDesktopSettings(DesktopSettingsPage::privacy(), startDetachedProgram));
    EXPECT_FALSE(startDetachedProgram(desktop.at("missing"), {}));
}

TEST(SorvelFullDiskAccess, RelaunchStartsTheReopenProcessThenQuitsAndDoesNothingWhenItCannotStart) {
    ScriptedProbe probe;
    SorvelFullDiskAccess access(probe.function());
    std::vector<ReopenCommand> started;
    int quits = 0;
    // Replaced so that relaunch() counts a quit instead of ending the test process.
    access.terminate = [&] { ++quits; };
    // The failing start comes first: quits stays 0, then becomes 1 after the successful one. Both
    // attempts are recorded, which gives the two entries checked below.
    for (bool starts : {false, true}) {
        access.startDetached = [&](const ReopenCommand& command) {
            started.push_back(command);
            return starts;
        };
        access.relaunch();
        EXPECT_EQ(quits, starts ? 1 : 0);
    }
    ASSERT_EQ(started.size(), 2u);
    // The command has to name this very process, as the one to wait for, and its own executable,
    // as the one to run again.
    EXPECT_EQ(started[1], ReopenCommand::make(QCoreApplication::applicationPid(),
                                              QCoreApplication::applicationFilePath().toStdString()));
}

// The script, run by the real shell: it waits for the process to go, then runs the program named by a
// path with spaces.
TEST(ReopenCommand, WaitsForTheOldProcessThenRunsTheProgram) {
    testing::ScratchFolder scratch;
    const fs::path folder = fs::path(scratch.path()) / "Sorvel Test" / "with space";
    fs::create_directories(folder);
    const fs::path program = folder / "reopened app";
    const fs::path marker = folder / "reopened";
    {
        std::ofstream out(program);
        // The program writes the path it was run by into the marker. The marker's existence shows
        // that it ran, and its content shows whether the path survived the shell. Both are quoted
        // because the folder names contain spaces.
        out << "#!/bin/sh\necho \"$0\" > \"" << marker.string() << "\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);

    QProcess oldProcess;
    // Stands in for the old app. Thirty seconds is far beyond the 600 ms check below, so it will
    // not end by itself too early.
    oldProcess.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(oldProcess.waitForStarted());

    const ReopenCommand command = ReopenCommand::make(oldProcess.processId(), program.string());
    QStringList arguments;
    for (const auto& argument : command.arguments) arguments << QString::fromStdString(argument);
    QProcess reopen;
    reopen.start(QString::fromStdString(command.program), arguments);
    ASSERT_TRUE(reopen.waitForStarted());

    // While the old process lives nothing is run.
    EXPECT_FALSE(reopen.waitForFinished(600));
    EXPECT_FALSE(fs::exists(marker));
    // Confirms that the old process was alive during the two checks above; had it died, they would
    // say nothing about waiting.
    ASSERT_EQ(oldProcess.state(), QProcess::Running);

    oldProcess.kill();
    // Waiting also reaps the killed child. Until then its process id would linger as a zombie, and
    // the helper might still take it for running.
    ASSERT_TRUE(oldProcess.waitForFinished(10000));
    ASSERT_TRUE(reopen.waitForFinished(20000));
    EXPECT_EQ(reopen.exitCode(), 0);
    std::ifstream in(marker);
    std::string ran;
    std::getline(in, ran);
    // The whole path must come back in one piece; split at a space, it would not have run this
    // program.
    EXPECT_EQ(ran, program.string());
}

}  // namespace
}  // namespace sorvel
