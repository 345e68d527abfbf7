// The real application against the real helper daemon: painted under Xvfb, it is served end to end, and what
// another process of its user would need to take it over is refused. Root only, like the daemon tests; it drives the
// program through the seam of test builds (SorvelApp/Frame/HelperTestHook.h).
#include "uninstall_helper/tests/HelperWorld.h"
#include "uninstall_helper/tests/MemoryIntruder.h"

#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace sorvel {
namespace {

using namespace testing::helper;
using testing::ChildProcess;
using testing::fileText;

// An X server of the test's own, anyone may draw on; its display name, or empty when it cannot be started.
struct XServer {
    std::unique_ptr<ChildProcess> process;
    std::string display;

    explicit XServer(const std::string& log) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int number[2];
        if (::pipe2(number, O_CLOEXEC) != 0) return;
        ChildProcess::Launch launch;
        launch.arguments = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen", "0",
                            "1280x800x24",   "-nolisten",  "tcp", "-ac",     "-noreset"};
        launch.environment = {"PATH=/usr/bin:/bin"};
        launch.log = log;
        launch.passedSocket = number[1];
        process = std::make_unique<ChildProcess>(launch);
        ::close(number[1]);
        std::string text;
        char digit = 0;
        while (::read(number[0], &digit, 1) == 1 && digit != '\n') text += digit;
        ::close(number[0]);
        if (!text.empty()) display = ":" + text;
    }
};

// The installed application run by the test administrator on `display`, with the test seam aimed at the world's
// helper and the request in `request`.
ChildProcess::Launch applicationLaunch(const HelperWorld& world, const std::string& display, const std::string& request,
                                       std::vector<std::string> extra = {}) {
    ChildProcess::Launch launch;
    launch.arguments = {world.tree() / "bin/SorvelApp"};
    launch.environment = {"PATH=/usr/bin:/bin",
                          "DISPLAY=" + display,
                          "QT_QPA_PLATFORM=xcb",
                          "HOME=" + (world.tree() / "user"),
                          "SORVEL_TEST_HELPER_SOCKET=" + world.socket(),
                          "SORVEL_TEST_HELPER_REQUEST=" + request};
    launch.environment.insert(launch.environment.end(), extra.begin(), extra.end());
    launch.account = &world.administrator();
    launch.log = world.tree() / "app.log";
    return launch;
}

// Executable memory that no file backs, as /proc/<pid>/maps lists it.
std::vector<std::string> anonymousCode(pid_t pid) {
    std::vector<std::string> found;
    std::istringstream maps(fileText("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (permissions.size() > 2 && permissions[2] == 'x' && (path.empty() || path == "[heap]" || path == "[stack]"))
            found.push_back(line);
    }
    return found;
}

TEST(HelperDaemonTest, ServesTheRealApplicationAfterItPaintedAndNothingThatReachesIntoIt) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    XServer x(world.newLog());
    if (x.display.empty()) GTEST_SKIP() << "Xvfb is missing or did not start; the real application cannot paint.";
    const std::string program = world.tree() / "bin/SorvelApp";
    installApplication(SORVEL_APP_BINARY, program);
    world.tree().file("etc/helper.conf", HelperWorld::configuration(administratorGroup, program));
    const std::string reviewed = world.reviewedBundle("Tool.app");
    const std::string kept = world.reviewedBundle("Kept.app");
    const auto keptBefore = contentsOf(world.tree() / "Applications/Kept.app");
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    const std::string withoutGroup = "refused The administrator helper isn't available: Sorvel isn't running with its "
                                     "group " +
                                     std::string(applicationGroup) +
                                     ". Quit Sorvel and open it again, not under a debugger or tracer.";
    {
        // Installed as its installation makes it, it runs with its group, and another process of its user can
        // neither open its memory nor take its descriptors.
        ChildProcess app(applicationLaunch(world, x.display, reviewed));
        ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
        EXPECT_EQ(anonymousCode(app.pid()), std::vector<std::string>{});
        // Real, effective, saved and file-system group: the group is kept as its saved group only, so what it creates
        // and starts gets the user's group.
        const std::string group = std::to_string(groupID(applicationGroup));
        const std::string own = std::to_string(world.administrator().gid);
        const std::string status = fileText("/proc/" + std::to_string(app.pid()) + "/status");
        EXPECT_NE(status.find("\nGid:\t" + own + "\t" + own + "\t" + group + "\t" + own + "\n"), std::string::npos)
            << status;
        const std::string memory = "/proc/" + std::to_string(app.pid()) + "/mem";
        EXPECT_EQ(runAs(world.administrator(), [&] { return ::open(memory.c_str(), O_RDWR | O_CLOEXEC) < 0 ? 0 : 1; }),
                  0);
        EXPECT_EQ(runAs(world.administrator(),
                        [&] {
                            const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, app.pid(), 0));
                            return pidfd >= 0 && ::syscall(SYS_pidfd_getfd, pidfd, 0, 0) < 0 && errno == EPERM ? 0 : 1;
                        }),
                  0);
        app.writeInput("send\n");
        EXPECT_EQ(app.nextLine(), "result " + PU::encode({PU::Result::Status::deleted, true, "Permanently deleted."}))
            << daemon.log();
        EXPECT_FALSE(world.tree().exists("Applications/Tool.app"));
        EXPECT_EQ(anonymousCode(app.pid()), std::vector<std::string>{});
    }
    {
        // Traced by a process of its user from before its start, it runs without its group, so its memory is open
        // to the tracer; it knows it lacks the group and does not ask the helper.
        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const UniqueFd goRead(go[0]), goWrite(go[1]);
        ChildProcess::Launch launch = applicationLaunch(world, x.display, kept);
        launch.beforeExec = [&] { startWatchedByIntruder(goRead.get()); };
        ChildProcess app(launch);
        ASSERT_EQ(app.nextLine(), "intruder opened its memory");
        ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
        ASSERT_EQ(::write(goWrite.get(), "g", 1), 1);
        EXPECT_EQ(app.nextLine(), "intruder wrote into it");
        app.writeInput("send\n");
        EXPECT_EQ(app.nextLine(), withoutGroup);
    }
    {
        // Installed without its group, started with a loader variable (even naming a library only root can change;
        // the loader drops it in a setgid program), it does not ask the helper either.
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        ChildProcess app(applicationLaunch(world, x.display, kept, {"LD_PRELOAD=" + world.systemLibrary()}));
        ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
        app.writeInput("send\n");
        EXPECT_EQ(app.nextLine(), "refused " + SorvelAdminHelper::loaderText({"LD_PRELOAD"}));
    }
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Kept.app"), keptBefore);
    EXPECT_EQ(daemon.log().find("Dropped the connection"), std::string::npos) << daemon.log();
}
}  // namespace
}  // namespace sorvel
