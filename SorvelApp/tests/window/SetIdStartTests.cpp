// The program as it is installed (root's, setgid to a group of its own, in a folder only root can change) started by
// an ordinary account: on a desktop whose platform theme refuses set-id processes it must still open its window, and
// the program with the test seams honours none of them there.
#include "SorvelApp/tests/window/RealWindow.h"

#include <QtCore/QLibraryInfo>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

namespace fs = std::filesystem;

// `from` copied into a folder only root can change, owned by root and setgid to the tests' application group.
class SetIdCopy {
public:
    explicit SetIdCopy(const std::string& from) {
        std::string pattern = "/sorvel-setid-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        const group* applicationGroup = ::getgrnam("sorvel-test-app");
        if (applicationGroup == nullptr) return;
        program_ = folder_ / "SorvelApp";
        fs::copy_file(from, program_);
        // chown clears the setgid bit: the mode comes after it.
        if (::chown(program_.c_str(), 0, applicationGroup->gr_gid) != 0 || ::chmod(program_.c_str(), 02755) != 0)
            program_.clear();
    }
    ~SetIdCopy() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    const fs::path& program() const { return program_; }
    // A hard link to the program in a folder of the account's, beside the root-only one.
    fs::path linkedFromAFolderOf(const passwd& account) const {
        const fs::path open = folder_ / "open";
        fs::create_directory(open);
        if (::chown(open.c_str(), account.pw_uid, account.pw_gid) != 0 ||
            ::link(program_.c_str(), (open / "SorvelApp").c_str()) != 0)
            return {};
        return open / "SorvelApp";
    }

private:
    fs::path folder_;
    fs::path program_;
};

TEST(SetIdStart, OpensItsWindowWhereTheDesktopThemeRefusesSetIdProcesses) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    if (::geteuid() != 0) GTEST_SKIP() << "installing a set-id copy needs root";
    ASSERT_NE(::getpwnam("sorveltest"), nullptr) << "the account sorveltest is missing (scripts/setup makes it)";
    // GTK ends a set-id process at its start: the test means something only where Qt could load its theme.
    const fs::path gtkTheme =
        QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platformthemes/libqgtk3.so";
    ASSERT_TRUE(fs::exists(gtkTheme)) << gtkTheme << " is missing (scripts/setup installs qt6-gtk-platformtheme)";
    const SetIdCopy installed(releaseProgram());
    ASSERT_FALSE(installed.program().empty()) << "couldn't install a set-id copy (scripts/setup makes its group)";

    for (const char* desktop : {"GNOME", "ubuntu:GNOME", "XFCE"}) {
        SCOPED_TRACE(desktop);
        const RunningApp app({.account = "sorveltest",
                              .program = installed.program().string(),
                              .environment = {{"XDG_CURRENT_DESKTOP", desktop}, {"DESKTOP_SESSION", "gnome"}}});
        const auto window = app.visibleWindow();
        ASSERT_TRUE(window.has_value()) << "no window; the program said:\n" << app.output();
        ASSERT_TRUE(app.running());
        // Painted: the welcome guide's text and artwork, not one flat colour.
        const QImage screen = app.photographUntil([&](const QImage& image) {
            return blackShare(image, *window) < 0.5 &&
                   shareOfColor(image, *window, image.pixel(window->center())) < 0.95;
        });
        keep(screen, std::string("set-id-start-") + (desktop[0] == 'u' ? "ubuntu" : desktop));
        EXPECT_LT(blackShare(screen, *window), 0.5);
        EXPECT_LT(shareOfColor(screen, *window, screen.pixel(window->center())), 0.95);
        const std::string said = app.output();
        EXPECT_EQ(said.find("Gtk"), std::string::npos) << said;
        EXPECT_EQ(said.find("setuid"), std::string::npos) << said;
    }
}

// The widget probe is asked for (as every launch of these tests asks for it) but not written: a set-id start is a
// person's, whatever program it runs.
TEST(SetIdStart, HonoursNoTestAid) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    if (::geteuid() != 0) GTEST_SKIP() << "installing a set-id copy needs root";
    const SetIdCopy installed(builtProgram());
    ASSERT_FALSE(installed.program().empty()) << "couldn't install a set-id copy (scripts/setup makes its group)";
    const RunningApp app({.account = "sorveltest", .program = installed.program().string()});
    const auto window = app.visibleWindow();
    ASSERT_TRUE(window.has_value()) << "no window; the program said:\n" << app.output();
    app.photographUntil([&](const QImage& image) { return blackShare(image, *window) < 0.5; });
    // The probe writes a few times a second once the program runs.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(fs::exists(app.home() / "widgets.tsv"));
}

// Qt reads qt.conf and plugins from beside the path a program was started by: started through a hard link in a
// folder its user can change, the program gives up the group at once; by its own path it keeps it, as its saved
// group only.
TEST(SetIdStart, HoldsItsGroupOnlyStartedFromAFolderOnlyRootCanChange) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    if (::geteuid() != 0) GTEST_SKIP() << "installing a set-id copy needs root";
    const passwd* account = ::getpwnam("sorveltest");
    ASSERT_NE(account, nullptr) << "the account sorveltest is missing (scripts/setup makes it)";
    const passwd user = *account;
    const SetIdCopy installed(releaseProgram());
    ASSERT_FALSE(installed.program().empty()) << "couldn't install a set-id copy (scripts/setup makes its group)";
    const fs::path linked = installed.linkedFromAFolderOf(user);
    ASSERT_FALSE(linked.empty());
    const std::string group = std::to_string(::getgrnam("sorvel-test-app")->gr_gid);
    const std::string own = std::to_string(user.pw_gid);
    for (const auto& [program, saved] : {std::pair{installed.program(), group}, std::pair{linked, own}}) {
        SCOPED_TRACE(program.string());
        const RunningApp app({.account = "sorveltest", .program = program.string()});
        ASSERT_TRUE(app.visibleWindow().has_value()) << "no window; the program said:\n" << app.output();
        // Real, effective, saved and file-system group, once the program set them up (the effective group is the
        // user's again).
        const auto groups = [&] {
            std::ifstream status("/proc/" + std::to_string(app.pid()) + "/status");
            std::string line;
            while (std::getline(status, line) && !line.starts_with("Gid:")) {}
            return line;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!groups().starts_with("Gid:\t" + own + "\t" + own + "\t") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(groups(), "Gid:\t" + own + "\t" + own + "\t" + saved + "\t" + own);
    }
}

}  // namespace
}  // namespace sorvel::real_window
