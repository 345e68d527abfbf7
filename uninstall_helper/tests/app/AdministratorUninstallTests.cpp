// The release application as an administrator who is not root meets it: installed set-id where an installation puts
// it, in a root of the test's own where "/Applications", the program's folder and the helper's socket folder are
// root's alone, started by the test administrator under Xvfb with openbox and driven with keys and clicks at what
// the screen shows (the release program has no widget probe), served by the real helper daemon, which asks a
// stand-in for polkit. Root only, like the daemon tests.
#include "uninstall_helper/HelperConfiguration.h"
#include "uninstall_helper/tests/HelperWorld.h"
#include "uninstall_helper/tests/app/ScratchRoot.h"
#include "uninstall_helper/tests/app/XServer.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

namespace sorvel {
namespace {

using namespace testing::helper;
using testing::ChildProcess;
using testing::fileText;

// The primary button's fill in the light appearance (the design system's violet).
constexpr unsigned char primaryFill[3] = {0x57, 0x52, 0xC5};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A tool run as root on the display; its output lines.
std::vector<std::string> onDisplay(const std::string& display, std::vector<std::string> arguments) {
    ChildProcess::Launch launch;
    launch.arguments = std::move(arguments);
    launch.environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + display};
    ChildProcess tool(launch);
    return tool.remainingLines();
}

// The whole screen as 8-bit RGB, read from the binary PPM that ImageMagick's import writes.
struct Photograph {
    int width = 0, height = 0;
    std::string pixels;

    static Photograph take(const std::string& display, const std::string& file) {
        onDisplay(display, {"/usr/bin/import", "-window", "root", "-depth", "8", "ppm:" + file});
        Photograph photo;
        std::istringstream in(fileText(file));
        std::string magic;
        int maximum = 0;
        in >> magic >> photo.width >> photo.height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255) return {};
        photo.pixels.assign(std::istreambuf_iterator<char>(in), {});
        if (photo.pixels.size() < static_cast<std::size_t>(photo.width) * photo.height * 3) return {};
        return photo;
    }
    bool isPrimary(int x, int y) const {
        const auto* pixel = reinterpret_cast<const unsigned char*>(pixels.data()) + (y * width + x) * 3;
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(pixel[channel] - primaryFill[channel]) > 6) return false;
        return true;
    }
};

// The enabled primary button in the lower right quarter of `window` (where the Apps section's detail pane has its
// uninstall button), or nothing.
std::optional<Rect> primaryButton(const Photograph& photo, const Rect& window) {
    int left = photo.width, right = -1, top = photo.height, bottom = -1, count = 0;
    for (int y = window.y + window.height * 3 / 4; y < std::min(photo.height, window.y + window.height); ++y)
        for (int x = window.x + window.width / 2; x < std::min(photo.width, window.x + window.width); ++x)
            if (photo.isPrimary(x, y)) {
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y);
                bottom = std::max(bottom, y), ++count;
            }
    // A button's worth of fill, not a stray pixel of a picture.
    if (count < 1000) return std::nullopt;
    return Rect{left, top, right - left, bottom - top};
}

Rect geometryOf(const std::string& display, const std::string& window) {
    Rect frame;
    for (const auto& line : onDisplay(display, {"/usr/bin/xdotool", "getwindowgeometry", "--shell", window})) {
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const int value = equals == std::string::npos ? 0 : std::atoi(line.c_str() + equals + 1);
        if (key == "X") frame.x = value;
        if (key == "Y") frame.y = value;
        if (key == "WIDTH") frame.width = value;
        if (key == "HEIGHT") frame.height = value;
    }
    return frame;
}

// The main window of process `pid` (the largest of its windows), placed at the screen's corner, once it is mapped.
std::optional<std::pair<std::string, Rect>> mainWindow(const std::string& display, pid_t pid) {
    std::string window;
    int area = 0;
    for (const auto& found : onDisplay(display, {"/usr/bin/xdotool", "search", "--sync", "--all", "--onlyvisible",
                                                 "--pid", std::to_string(pid), "--name", "^Sorvel$"})) {
        const Rect frame = geometryOf(display, found);
        if (frame.width * frame.height > area) window = found, area = frame.width * frame.height;
    }
    if (window.empty()) return std::nullopt;
    onDisplay(display, {"/usr/bin/xdotool", "windowsize", "--sync", window, "1200", "760", "windowmove", "--sync",
                        window, "0", "0"});
    return std::make_pair(window, geometryOf(display, window));
}

// Keeps a photograph of the screen for people to look at, where the build keeps the others.
void keep(const std::string& display, const std::string& name) {
    const char* source = std::getenv("SORVEL_SOURCE_DIR");
    if (!source) return;
    const std::string folder = std::string(source) + "/build/screenshots/helper";
    std::filesystem::create_directories(folder);
    onDisplay(display, {"/usr/bin/import", "-window", "root", folder + "/" + name + ".png"});
}

class AdministratorDesktop {
public:
    AdministratorDesktop(const HelperWorld& world, const ScratchRoot& root, const std::string& display,
                         std::string program)
        : world_(world), root_(root), display_(display), program_(std::move(program)) {
        // A home whose welcome guide was finished, in the light appearance.
        world.tree().file("user/Library/Preferences/local.sorvel.app.plist",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>appearance</key><string>light</string>"
                          "<key>onboardingCompletedVersion</key><integer>1</integer></dict></plist>\n");
        testing::chownTree(world.tree() / "user", world.administrator().uid);
    }

    // Starts the program as the administrator, opens Apps (Ctrl+2) on the only app there is and presses its
    // uninstall button once it is ready. The running program, or nothing when a step found no screen to act on.
    std::unique_ptr<ChildProcess> uninstallTheOnlyApp(const std::string& name) {
        ChildProcess::Launch launch;
        launch.arguments = {program_};
        launch.root = root_.path();
        launch.account = &world_.administrator();
        launch.environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb",
                              "HOME=" + (world_.tree() / "user"), "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                              // A test aid the release program must not know.
                              "SORVEL_WIDGET_PROBE=" + probe()};
        launch.log = world_.tree() / "app.log";
        auto app = std::make_unique<ChildProcess>(launch);
        const auto window = mainWindow(display_, app->pid());
        if (!window) return nullptr;
        onDisplay(display_, {"/usr/bin/xdotool", "windowactivate", "--sync", window->first});
        // Apps is the second section (Go menu, Ctrl+2); asked again until the button shows, should a press come
        // before the window takes keys. The button counts once two photographs show it alike: the pane settled (the
        // helper's status read, the app measured).
        std::optional<Rect> button, before;
        app->pump([&] {
            onDisplay(display_, {"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+2"});
            before = std::exchange(
                button, primaryButton(Photograph::take(display_, world_.tree() / "screen.ppm"), window->second));
            return (button && before && *button == *before) || app->ended();
        });
        keep(display_, name + "-ready");
        if (!button || !before || !(*button == *before)) return nullptr;
        onDisplay(display_, {"/usr/bin/xdotool", "mousemove", std::to_string(button->x + button->width / 2),
                             std::to_string(button->y + button->height / 2), "click", "1"});
        return app;
    }

    std::string probe() const { return world_.tree() / "user/widgets.tsv"; }
    void keepScreen(const std::string& name) const { keep(display_, name); }

private:
    const HelperWorld& world_;
    const ScratchRoot& root_;
    std::string display_;
    std::string program_;
};

// The numbers after "<key>:" in /proc/<pid>/status.
std::string statusLine(pid_t pid, const std::string& key) {
    std::istringstream status(fileText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key + ":")) return line.substr(key.size() + 2);
    return {};
}

TEST(AdministratorUninstall, TheReleaseApplicationHasTheHelperRemoveARootOwnedBundleOnlyWhenTheAuthorityAllows) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    XServer x(world.newLog());
    if (x.display().empty() || !x.managed())
        GTEST_SKIP() << "Xvfb or openbox is missing (scripts/setup installs them); the application cannot show.";
    // Where the application looks for itself and the helper serves it: the installed path, in the test's own root.
    const std::string installed = HelperConfiguration().application;
    const std::string programs = std::filesystem::path(installed).parent_path().string();
    if (std::filesystem::exists(programs + "/sh") || std::filesystem::exists(programs + "/systemctl"))
        GTEST_SKIP() << "This build installs the application in " << programs
                     << ", which the test's own root would have to hold whole.";
    const ScratchRoot root(world.tree().folder("root"),
                           {"/Applications", programs,
                            std::filesystem::path(std::string(ProtectedUninstall::socketPath)).parent_path().string()});
    installApplication(SORVEL_RELEASE_APP_BINARY, root / installed);
    world.tree().file("etc/helper.conf", world.configuration(administratorGroup, installed));
    // Root's bundle in a root-only applications folder, as a package manager installs it.
    const std::string bundle = root / "/Applications/Probe.app";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::ofstream(bundle + "/Contents/Info.plist") << testing::plistBytes(
        {{"CFBundleIdentifier", "com.example.probe"}, {"CFBundleExecutable", "Probe"}}, PropertyListValue::Format::xml);
    std::ofstream(bundle + "/Contents/MacOS/Probe") << std::string(200'000, 'p');
    const auto before = contentsOf(bundle);
    // The service manager, which the helper's status is read from: its socket unit enabled and listening.
    world.tree().file("bin/systemctl",
                      "#!/bin/sh\ncase \"$1\" in\n  is-enabled) echo enabled ;;\n  is-active) echo active ;;\n"
                      "  *) exit 1 ;;\nesac\n");
    ::chmod((world.tree() / "bin/systemctl").c_str(), 0755);
    root.cover(world.tree() / "bin/systemctl", "/usr/bin/systemctl");

    ChildProcess::Launch helper;
    helper.arguments = {SORVEL_HELPER_BINARY,
                        "--configuration",
                        world.tree() / "etc/helper.conf",
                        "--socket",
                        std::string(ProtectedUninstall::socketPath),
                        "--idle-after-start",
                        "600",
                        "--idle-after-last",
                        "600"};
    helper.environment = cleanEnvironment();
    helper.root = root.path();
    Daemon daemon(world, helper);
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    AdministratorDesktop desktop(world, root, x.display(), installed);
    const std::string user = std::to_string(world.administrator().uid);

    {
        SCOPED_TRACE("the authority refuses");
        world.answerAuthority("1");
        const auto app = desktop.uninstallTheOnlyApp("refused");
        ASSERT_TRUE(app) << fileText(world.tree() / "app.log");
        EXPECT_TRUE(daemon.logged("The authority did not allow process " + std::to_string(app->pid()) + " of user " +
                                  user + " a removal"))
            << daemon.log() << fileText(world.tree() / "app.log");
        std::this_thread::sleep_for(std::chrono::seconds(1));  // for the photograph alone: the notice settles
        desktop.keepScreen("refused-outcome");
        EXPECT_EQ(contentsOf(bundle), before);
    }
    {
        SCOPED_TRACE("the authority allows");
        world.answerAuthority("0");
        const auto app = desktop.uninstallTheOnlyApp("allowed");
        ASSERT_TRUE(app) << fileText(world.tree() / "app.log");
        EXPECT_TRUE(daemon.logged("Removal for user " + user + ": deleted, Permanently deleted."))
            << daemon.log() << fileText(world.tree() / "app.log");
        EXPECT_FALSE(std::filesystem::exists(bundle));
        // The process the helper served: the group as its saved group only, its memory closed to its user's other
        // processes, and no test aid honoured.
        const std::string group = std::to_string(groupID(applicationGroup));
        const std::string own = std::to_string(world.administrator().gid);
        EXPECT_EQ(statusLine(app->pid(), "Gid"), own + "\t" + own + "\t" + group + "\t" + own);
        const std::string memory = "/proc/" + std::to_string(app->pid()) + "/mem";
        EXPECT_EQ(runAs(world.administrator(), [&] { return ::open(memory.c_str(), O_RDWR | O_CLOEXEC) < 0 ? 0 : 1; }),
                  0);
        EXPECT_FALSE(std::filesystem::exists(desktop.probe()));
        std::this_thread::sleep_for(std::chrono::seconds(1));  // for the photograph alone
        desktop.keepScreen("allowed-outcome");
    }
    // Each press asked the authority about the pressing process, with the person's interaction allowed, naming the
    // app and where it is for the prompt.
    std::istringstream asked(fileText(world.authorityLog()));
    int questions = 0;
    for (std::string line; std::getline(asked, line); ++questions) {
        EXPECT_TRUE(line.starts_with("--action-id local.sorvel.app.remove-protected --process ")) << line;
        EXPECT_TRUE(line.ends_with(
            "," + user + " --allow-user-interaction --detail item Probe --detail path /Applications/Probe.app"))
            << line;
    }
    EXPECT_EQ(questions, 2);
}

}  // namespace
}  // namespace sorvel
