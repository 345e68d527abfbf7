// The program with the test seams against the real helper daemon, driven through its helper test hook
// (SorvelApp/Frame/HelperTestHook.h) where no set-id start holds it back. Root only, like the daemon tests.
#include "uninstall_helper/tests/HelperWorld.h"
#include "uninstall_helper/tests/app/XServer.h"

#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace testing::helper;
using testing::ChildProcess;
using testing::fileText;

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

// Installed without its group and started with a loader variable, the program knows the helper would refuse it and
// does not ask. Outside a set-id start its test hook drives it.
TEST(HelperDaemonTest, TheProgramWithoutItsGroupDoesNotAskTheHelper) {
    REQUIRE_ROOT();
    HelperWorld world;
    XServer x(world.newLog());
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is missing or did not start; the real application cannot paint.";
    const std::string program = world.tree() / "bin/SorvelApp";
    installApplication(SORVEL_APP_BINARY, program);
    world.tree().file("etc/helper.conf", world.configuration(administratorGroup, program));
    const std::string kept = world.reviewedBundle("Kept.app");
    const auto keptBefore = contentsOf(world.tree() / "Applications/Kept.app");
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    // The helper started with it installed as it must be; then it loses its setgid bit. A loader variable even
    // naming a library only root can change (the loader would drop it in a setgid program) keeps it from the helper.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ChildProcess app(applicationLaunch(world, x.display(), kept, {"LD_PRELOAD=" + world.systemLibrary()}));
    ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
    app.writeInput("send\n");
    EXPECT_EQ(app.nextLine(), "refused " + SorvelAdminHelper::loaderText({"LD_PRELOAD"}));
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Kept.app"), keptBefore);
    EXPECT_EQ(daemon.log().find("Dropped the connection"), std::string::npos) << daemon.log();
}
}  // namespace
}  // namespace sorvel
