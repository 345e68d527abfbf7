// What `cmake --install` lays down, staged in a scratch folder: every program an installed Sorvel runs, its
// configuration and units, owned and protected as the helper demands, where the application looks for them.
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "platform/Subprocess.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "installing sets owners and the set-group-id bit: needs root";
        if (::getgrnam("sorvel-test-app") == nullptr) GTEST_SKIP() << "scripts/setup makes the group sorvel-test-app";
        std::string pattern = (fs::temp_directory_path() / "sorvel-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        stage_ = pattern;
        // Staged as a package build does; the group the tests install set-id programs to.
        const auto result = Subprocess::run({.executable = SORVEL_CMAKE,
                                             .arguments = {"--install", SORVEL_BUILD_FOLDER},
                                             .environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"},
                                                             {"DESTDIR", stage_.string()},
                                                             {"SORVEL_APPLICATION_GROUP", "sorvel-test-app"}},
                                             .timeout = std::chrono::minutes(2)});
        if (result.output.find("test seam") != std::string::npos)
            GTEST_SKIP() << "this build has a test seam and refuses to install";
        ASSERT_EQ(result.status, 0) << result.output;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!stage_.empty()) fs::remove_all(stage_, ignored);
    }
    fs::path staged(const std::string& installed) const { return stage_ / fs::path(installed).relative_path(); }

    fs::path stage_;
};

TEST_F(InstallTree, HoldsEveryProgramWhereTheApplicationLooks) {
    const fs::path application = staged(SORVEL_INSTALL_BINDIR "/SorvelApp");
    const fs::path helper = staged(SORVEL_INSTALL_LIBEXECDIR "/sorvel/SorvelUninstallHelper");
    const fs::path launcher = staged(SORVEL_INSTALL_LIBEXECDIR "/sorvel/SorvelLinkLauncher");

    struct stat status {};
    ASSERT_EQ(::stat(application.c_str(), &status), 0) << application;
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_gid, ::getgrnam("sorvel-test-app")->gr_gid);
    EXPECT_EQ(status.st_mode & 07777, 02755u);
    for (const fs::path& program : {helper, launcher}) {
        ASSERT_EQ(::stat(program.c_str(), &status), 0) << program;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << program;
        EXPECT_EQ(status.st_uid, 0u) << program;
        EXPECT_EQ(status.st_mode & 0022, 0u) << program << " is writable by others";
        EXPECT_NE(status.st_mode & 0111, 0u) << program << " is not executable";
    }

    // The lookup the application makes from its own program finds the launcher the installation shipped.
    const auto found = RelocationLauncher::shippedExecutable(FileURL(application.string()));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(fs::path(found->path), launcher);

    // The helper's service, socket, socket folder and configuration, naming the installed paths.
    const fs::path units = staged(SORVEL_INSTALL_PREFIX "/lib/systemd/system");
    EXPECT_NE(readText(units / "local.sorvel.app.uninstall-helper.service")
                  .find("ExecStart=" SORVEL_INSTALL_LIBEXECDIR "/sorvel/SorvelUninstallHelper"),
              std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(units / "local.sorvel.app.uninstall-helper.socket"));
    EXPECT_TRUE(fs::is_regular_file(staged(SORVEL_INSTALL_PREFIX "/lib/tmpfiles.d/sorvel-uninstall-helper.conf")));
    const std::string configuration = readText(staged(SORVEL_INSTALL_SYSCONFDIR "/sorvel/uninstall-helper.conf"));
    EXPECT_NE(configuration.find("application = " SORVEL_INSTALL_BINDIR "/SorvelApp"), std::string::npos);
    EXPECT_NE(configuration.find("authority-check = /usr/bin/pkcheck"), std::string::npos);
    // The action the helper asks polkit about: administrators, in their active session, authentication kept.
    const std::string policy =
        readText(staged(SORVEL_INSTALL_PREFIX "/share/polkit-1/actions/local.sorvel.app.remove-protected.policy"));
    EXPECT_NE(policy.find("<action id=\"local.sorvel.app.remove-protected\">"), std::string::npos);
    EXPECT_NE(policy.find("<allow_active>auth_admin_keep</allow_active>"), std::string::npos);

    // Nothing of the tests: the program with the test seams stays in the build.
    for (const auto& entry : fs::recursive_directory_iterator(stage_))
        EXPECT_EQ(entry.path().filename().string().find("Test"), std::string::npos) << entry.path();
}

// The helper's service and configuration name the configured prefix: an install under another one is refused
// before it lays anything down, rather than leaving a service that starts a helper which is not there.
TEST_F(InstallTree, RefusesAnotherPrefixThanConfigured) {
    const fs::path elsewhere = stage_ / "elsewhere";
    const auto result = Subprocess::run(
        {.executable = SORVEL_CMAKE,
         .arguments = {"--install", SORVEL_BUILD_FOLDER, "--prefix", elsewhere.string()},
         .environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"SORVEL_APPLICATION_GROUP", "sorvel-test-app"}},
         .timeout = std::chrono::minutes(2)});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("-DCMAKE_INSTALL_PREFIX=" + elsewhere.string()), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(elsewhere));
}

// The installed program itself starts (set-id, as installed) and draws a folder's treemap headlessly.
TEST_F(InstallTree, InstalledApplicationRuns) {
    const fs::path application = staged(SORVEL_INSTALL_BINDIR "/SorvelApp");
    const fs::path png = stage_ / "treemap.png";
    const auto result =
        Subprocess::run({.executable = application.string(),
                         .environment = {{"HOME", stage_.string()},
                                         {"SORVEL_SCAN_PATH", staged(SORVEL_INSTALL_LIBEXECDIR).string()},
                                         {"SORVEL_RENDER_PNG", png.string()},
                                         {"QT_QPA_PLATFORM", "offscreen"}},
                         .timeout = std::chrono::minutes(1)});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_GT(fs::file_size(png), 100u);
}

}  // namespace
}  // namespace sorvel
