// The tour of the Home cards of leftovers of removed apps and of Mac-wide junk in the real program: a Home scan of a
// home whose Library holds caches and the leftovers of a removed app, wide and narrow, light and dark. Runs only
// when SORVEL_TOUR_OUT names where the photographs go (scripts/ui-tour sets it).
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

void tourFile(const std::filesystem::path& path, std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << std::string(size, 'x');
}

// Caches of installed apps, and what a removed app left behind two weeks ago.
void fillHomeWithLeftovers(const std::filesystem::path& home) {
    tourFile(home / "Library/Caches/com.example.browser/Cache/data_1", 3'000'000);
    tourFile(home / "Library/Caches/com.example.browser/Cache/data_2", 1'500'000);
    tourFile(home / "Library/Logs/com.example.editor/editor.log", 400'000);
    for (const char* place : {"Library/Application Support/com.removed.drawing", "Library/Caches/com.removed.drawing"})
        tourFile(home / place / "state.bin", 2'000'000);
    const auto old = std::chrono::file_clock::now() - std::chrono::days(20);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "Library"))
        if (entry.path().string().find("com.removed.drawing") != std::string::npos)
            std::filesystem::last_write_time(entry.path(), old);
    for (const char* place : {"Library/Application Support/com.removed.drawing", "Library/Caches/com.removed.drawing"})
        std::filesystem::last_write_time(home / place, old);
}

TEST(UiTour, QuitAndClean) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillHomeWithLeftovers});
        const std::string scheme = dark ? "dark" : "light";
        const auto shoot = [&](const std::string& name, std::chrono::milliseconds settle = 1200ms) {
            std::this_thread::sleep_for(settle);
            app.photograph().save(
                QString::fromStdString((std::filesystem::path(out) / (name + "-" + scheme + ".png")).string()));
        };
        // The Applications section lists the removed apps' data; Home then shows it.
        ASSERT_TRUE(app.waitFor(QStringLiteral("Apps"), {}, 60s));
        app.click(leftmost(app, QStringLiteral("Apps")));
        std::this_thread::sleep_for(5s);
        app.click(leftmost(app, QStringLiteral("Home")));
        const auto start = app.waitFor(QStringLiteral("Start scan"), {}, 20s);
        ASSERT_TRUE(start);
        app.click(*start);
        // The cards come with the result; the leftovers card once the removed app's data is measured.
        ASSERT_TRUE(app.waitFor(QStringLiteral("Mac-wide caches & leftovers"), {}, 120s));
        // The leftovers card shows them once the leftovers search has checked; until then it says it is checking.
        app.waitFor(QStringLiteral("Select all leftovers from 1 removed app"), {}, 30s);
        app.resizeMainWindow(QSize(1280, 860));
        shoot("quit-clean-01-cards-wide");
        // Scrolled down to the cards with the keyboard, then the narrow window.
        if (const auto card = app.find(QStringLiteral("Mac-wide caches & leftovers"))) {
            app.moveMouse(card->rect.center());
            app.key("Next");
            shoot("quit-clean-02-cards-scrolled");
        }
        app.resizeMainWindow(QSize(900, 700));
        shoot("quit-clean-03-cards-narrow");
        // Selecting every ready leftover from the card, in a real click.
        if (const auto box = app.find(QStringLiteral("Select all leftovers from 1 removed app"))) {
            app.click(*box);
            shoot("quit-clean-04-leftovers-selected");
        }
    }
}

}  // namespace
}  // namespace sorvel::real_window
