// Home's "Review" on the leftovers of removed apps, taken on a fresh launch before the Apps section was ever
// opened: the section is built by that click, with an installed app it selects at once while it shows the
// leftovers, so the app's detail pane does not exist yet.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace sorvel::real_window {
namespace leftovers_from_home {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void put(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// One installed app, and what an app removed two months ago left in the Library.
void fillHome(const fs::path& home) {
    const fs::path contents = home / "Applications/Atlas.app/Contents";
    fs::create_directories(contents);
    std::ofstream(contents / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.atlas</string>"
           "<key>CFBundleExecutable</key><string>main</string></dict></plist>\n";
    put(contents / "MacOS/main", 2'000'000);
    put(home / "Library/Application Support/com.removed.sketch/library.db", 2'000'000);
    put(home / "Library/Caches/com.removed.sketch/cache.db", 900'000);
    put(home / "Library/Preferences/com.removed.sketch.plist", 300);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 60);
    for (const char* item :
         {"Application Support/com.removed.sketch/library.db", "Application Support/com.removed.sketch",
          "Caches/com.removed.sketch/cache.db", "Caches/com.removed.sketch", "Preferences/com.removed.sketch.plist"})
        fs::last_write_time(home / "Library" / item, old);
}

// The card's own "Review" (every Home card has one).
std::optional<ProbedWidget> reviewIn(const RunningApp& app, const QRect& card) {
    for (const auto& widget : app.widgets())
        if (widget.name == QStringLiteral("Review") && card.contains(widget.rect.center())) return widget;
    return std::nullopt;
}

std::optional<ProbedWidget> settledCard(const RunningApp& app) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::optional<ProbedWidget> seen;
    do {
        const auto card =
            app.find(QStringLiteral("Leftovers from removed apps"), QStringLiteral("sorvel::HomeCategoryCardView"));
        if (card && seen && card->rect == seen->rect) return card;
        seen = card;
        // Longer than the probe's period: the next look is at a later probe.
        std::this_thread::sleep_for(300ms);
    } while (std::chrono::steady_clock::now() < deadline && app.running());
    return std::nullopt;
}

TEST(LeftoversFromHome, ReviewOpensTheAppsLeftoversOnAFreshLaunch) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    RunningApp app(LaunchOptions{.prepareHome = fillHome});
    ASSERT_TRUE(app.waitFor(QStringLiteral("Start scan"), {}, 60s));
    // Clicked again while the window is still settling.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (const auto start = app.find(QStringLiteral("Start scan"))) app.click(*start);
        if (app.waitUntilGone(QStringLiteral("Start scan"), {}, 3s)) break;
    }
    ASSERT_TRUE(app.waitFor(QStringLiteral("1 removed app"), {}, 120s)) << "the card lists the removed app";
    // The cards still move while the other kinds finish measuring: the click goes where the card has stayed, and
    // again while the card is still there (the Review of a moving card can be missed).
    bool clicked = false;
    for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
        const auto card = settledCard(app);
        ASSERT_TRUE(card) << "the leftovers card stays in one place";
        const auto review = reviewIn(app, card->rect);
        ASSERT_TRUE(review);
        app.click(*review);
        clicked = app.waitUntilGone(QStringLiteral("Leftovers from removed apps"),
                                    QStringLiteral("sorvel::HomeCategoryCardView"), 10s);
    }
    ASSERT_TRUE(clicked) << "Review leaves Home";

    const auto installed = app.waitForPrefix(QStringLiteral("Installed apps"));
    EXPECT_TRUE(app.waitFor(QStringLiteral("Select all 1 app"), {}, 20s)) << "Apps shows the leftovers";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(app.running()) << "the program ended on the way to the leftovers";
    // The app it selected meanwhile is shown whole once the installed list is.
    ASSERT_TRUE(installed);
    app.click(*installed);
    EXPECT_TRUE(app.waitFor(QStringLiteral("Uninstall Atlas"), {}, 30s));
    EXPECT_TRUE(app.running());
}

}  // namespace leftovers_from_home
}  // namespace sorvel::real_window
