// The window manager's close of the main window while a Home cleanup deletes: without a tray the program cannot
// live on unseen, so the close is a quit and is refused with its sheet; with a tray's icon the window goes, the
// deletion finishes, and reopening from the tray shows Home with the finished cleanup where it was.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace sorvel::real_window {
namespace main_window_close {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Enough cache folders that their deletion lasts for seconds: each one a location of its own. Every wait is for a
// state on screen, bounded generously: on a loaded machine the scan and the deletion take minutes.
constexpr int locationCount = 6000;

void fillCaches(const fs::path& home) {
    for (int i = 0; i < locationCount; ++i) {
        const fs::path folder = home / "Library/Caches" / ("local.window.cache-" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "data", std::ios::binary) << std::string(2000, 'x');
    }
}

std::size_t cachesLeft(const fs::path& home) {
    std::size_t left = 0;
    std::error_code error;
    for (auto it = fs::directory_iterator(home / "Library/Caches", error); !error && it != fs::directory_iterator();
         it.increment(error))
        ++left;
    return left;
}

// Scans Home and starts deleting the whole result; true once the deletion runs.
bool startDeleting(const RunningApp& app) {
    const auto start = app.waitUntilSettled(QStringLiteral("Start scan"), 60s);
    if (!start) return false;
    app.click(*start);
    std::optional<ProbedWidget> remove;
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    while (!remove && std::chrono::steady_clock::now() < deadline && app.running()) {
        for (const auto& widget : app.ofKind(QStringLiteral("sorvel::HomeActionButton")))
            if (widget.name.startsWith(QStringLiteral("Delete ")) &&
                widget.name.endsWith(QStringLiteral(" permanently")))
                remove = widget;
        std::this_thread::sleep_for(200ms);
    }
    if (!remove || !(remove = app.waitUntilSettled(remove->name, 60s))) return false;
    app.click(*remove);
    return app.waitFor(QStringLiteral("CLEANUP IN PROGRESS"), {}, 60s).has_value();
}

TEST(MainWindowClose, WithoutATrayTheCloseOfARunningDeletionIsARefusedQuit) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    RunningApp app({.prepareHome = fillCaches});
    ASSERT_TRUE(startDeleting(app));
    app.key("alt+F4");
    EXPECT_TRUE(app.waitFor(QStringLiteral("A file operation is still running"), {}, 60s))
        << "no sheet says why the window stays";
    keep(app.photograph(), "main-window-close-refused");
    EXPECT_TRUE(app.running());
    EXPECT_TRUE(app.mainWindow()) << "the window went while its deletion runs";
    const auto keepOpen = app.waitFor(QStringLiteral("Keep Sorvel Open"), {}, 30s);
    ASSERT_TRUE(keepOpen);
    app.click(*keepOpen);
    EXPECT_TRUE(app.waitFor(QStringLiteral("CLEANUP FINISHED"), {}, 600s)) << "the deletion, on the window that stayed";
    EXPECT_EQ(cachesLeft(app.home()), 0u);
}

TEST(MainWindowClose, WithATrayTheWindowGoesAndReopensOnTheFinishedCleanup) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    DesktopTray tray;
    ASSERT_TRUE(tray.started()) << "trayer (scripts/setup installs it)";
    RunningApp app({.extraDefaults = "<key>menuBarMonitor</key><true/>\n", .prepareHome = fillCaches});
    ASSERT_TRUE(startDeleting(app));
    app.key("alt+F4");
    EXPECT_TRUE(app.waitUntilGone(QStringLiteral("CLEANUP IN PROGRESS"), {}, 60s)) << "the window stayed";
    ASSERT_TRUE(app.running()) << "the program lives on in the tray";

    // The deletion goes on without a window.
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    while (cachesLeft(app.home()) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(250ms);
    EXPECT_EQ(cachesLeft(app.home()), 0u);

    // Reopened from the tray's panel: Home shows the cleanup that ran, not a fresh start.
    std::optional<ProbedWidget> open;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        app.click(DesktopTray::iconCenter());
        open = app.waitFor(QStringLiteral("Open Sorvel"), {}, 15s);
    }
    ASSERT_TRUE(open) << "the tray's panel";
    app.click(*open);
    EXPECT_TRUE(app.waitFor(QStringLiteral("CLEANUP FINISHED"), {}, 60s));
    EXPECT_TRUE(app.waitFor(QString::number(locationCount) + QStringLiteral(" items deleted"), {}, 30s));
    EXPECT_FALSE(app.find(QStringLiteral("Start scan"))) << "reopened on a fresh Home";
    keep(app.photograph(), "main-window-reopened-after-cleanup");
}

}  // namespace main_window_close
}  // namespace sorvel::real_window
