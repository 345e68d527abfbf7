// The menu-bar extra's storage monitor in the real program: it samples only while a desktop tray shows its icon.
// What the program reads is counted by the kernel (/proc/PID/io): an idle window reads nothing, while each sample of
// the monitor reads /proc/stat, /proc/meminfo and /proc/net/dev, several kilobytes every 5 seconds.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

// Fewer bytes than one sample reads.
constexpr std::uint64_t lessThanASample = 2048;
// Longer than the monitor's 5 seconds between samples.
constexpr auto longerThanATick = 5500ms;

std::uint64_t bytesRead(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return 0;
}

// What the program reads in a time longer than a tick, once the last action has settled.
std::uint64_t readWhileIdle(const RunningApp& app) {
    std::this_thread::sleep_for(1s);
    const std::uint64_t before = bytesRead(app.pid());
    std::this_thread::sleep_for(longerThanATick);
    return bytesRead(app.pid()) - before;
}

// The setting as the program stored it.
std::optional<bool> storedMonitorSetting(const RunningApp& app) {
    std::ifstream plist(app.home() / "Library/Preferences/local.sorvel.app.plist");
    const std::string text((std::istreambuf_iterator<char>(plist)), std::istreambuf_iterator<char>());
    const std::string key = "<key>menuBarMonitor</key>";
    const auto at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    return text.compare(text.find('<', at + key.size()), 7, "<true/>") == 0;
}

// Clicks the settings window's switch until the program has stored the setting.
bool turnMonitor(const RunningApp& app, bool on) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto toggle = app.waitFor(QStringLiteral("Show storage in the menu bar"),
                                        QStringLiteral("sorvel::SorvelSwitchToggle"), 10s);
        if (!toggle) return false;
        app.click(*toggle);
        for (auto waited = 0ms; waited < 2s; waited += 100ms) {
            if (storedMonitorSetting(app) == on) return true;
            std::this_thread::sleep_for(100ms);
        }
    }
    return false;
}

TEST(MenuBarWindow, TheStorageMonitorSamplesOnlyWhileATrayShowsItsIcon) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    RunningApp app({.extraDefaults = "<key>menuBarMonitor</key><true/>\n"});
    ASSERT_TRUE(app.waitFor(QStringLiteral("Home"), {}, 60s));
    ASSERT_GT(bytesRead(app.pid()), 0u) << "the program's reads cannot be counted";
    EXPECT_LT(readWhileIdle(app), lessThanASample) << "sampling at launch with no tray to show it";

    SettingsWindow settings(app);
    ASSERT_TRUE(settings.open());
    ASSERT_TRUE(turnMonitor(app, false));
    EXPECT_LT(readWhileIdle(app), lessThanASample) << "sampling after the setting was turned off";

    // Turned on again, it samples once a tray comes: what the idle measurements above would have seen.
    ASSERT_TRUE(turnMonitor(app, true));
    std::optional<DesktopTray> tray(std::in_place);
    ASSERT_TRUE(tray->started()) << "trayer (scripts/setup installs it)";
    const std::uint64_t start = bytesRead(app.pid());
    for (auto waited = 0ms; waited < 8s && bytesRead(app.pid()) - start < lessThanASample; waited += 200ms)
        std::this_thread::sleep_for(200ms);
    EXPECT_GE(bytesRead(app.pid()) - start, lessThanASample) << "no sample with the icon in a tray";

    // The tray quits: nothing shows the icon any more.
    tray.reset();
    std::this_thread::sleep_for(2s);  // the program looks for its tray every 2 seconds
    EXPECT_LT(readWhileIdle(app), lessThanASample) << "still sampling after the tray went";
}

}  // namespace
}  // namespace sorvel::real_window
