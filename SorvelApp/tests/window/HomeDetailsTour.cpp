// The Home screen's details walked in a real window on a home with caches and logs: the scanning card and its
// status cells, the results with the kinds list, a kind's page, its category sheet, the deep-storage list, the
// review list and a real cleanup to its outcome; light and dark, wide and narrow. Runs under scripts/ui-tour.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

void writeCache(const std::filesystem::path& path, std::size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(4096, 'c');
    for (std::size_t written = 0; written < bytes; written += block.size()) out << block;
}

// Browser and app caches, app logs and crash reports in their usual places.
void fillCachesHome(const std::filesystem::path& home) {
    writeCache(home / "Library/Caches/Google/Chrome/Default/Cache/data_1", 6 << 20);
    writeCache(home / "Library/Caches/Google/Chrome/Default/Code Cache/js/index", 2 << 20);
    writeCache(home / "Library/Caches/Firefox/Profiles/ab12.default/cache2/entries/E1", 3 << 20);
    writeCache(home / "Library/Caches/com.example.notes/Cache.db", 1 << 20);
    writeCache(home / "Library/Caches/com.example.music/Artwork/cover.bin", 4 << 20);
    writeCache(home / "Library/Logs/DiagnosticReports/Notes-2025-01-01.ips", 200 << 10);
    writeCache(home / "Library/Logs/DiagnosticReports/Music-2025-01-02.ips", 120 << 10);
    writeCache(home / "Library/Logs/com.example.notes/notes.log", 600 << 10);
}

class HomeWalk {
public:
    HomeWalk(RunningApp& app, std::filesystem::path out, std::string scheme)
        : app_(app), out_(std::move(out)), scheme_(std::move(scheme)) {}

    void shoot(const std::string& name, std::chrono::milliseconds settle = 800ms) {
        std::this_thread::sleep_for(settle);
        app_.photograph().save(QString::fromStdString((out_ / (name + "-" + scheme_ + ".png")).string()));
    }
    bool click(const QString& name, std::chrono::milliseconds limit = 10s) {
        const auto widget = app_.waitFor(name, {}, limit);
        if (widget) app_.click(*widget);
        return widget.has_value();
    }
    // The first visible widget whose name starts with the prefix.
    std::optional<ProbedWidget> startingWith(const QString& prefix, std::chrono::milliseconds limit = 20s) {
        for (auto waited = 0ms; waited < limit; waited += 100ms) {
            for (const auto& widget : app_.widgets()) {
                if (widget.name.startsWith(prefix)) return widget;
            }
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }

private:
    RunningApp& app_;
    std::filesystem::path out_;
    std::string scheme_;
};

TEST(UiTour, HomeDetails) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillCachesHome});
        HomeWalk walk(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Home"), {}, 60s));
        app.click(leftmost(app, QStringLiteral("Home")));
        ASSERT_TRUE(walk.click(QStringLiteral("Start scan"), 20s));
        if (app.waitFor(QStringLiteral("Cancel scan"), {}, 5s)) walk.shoot("home-01-scanning", 300ms);

        const auto row = walk.startingWith(QStringLiteral("Browser caches, "), 120s);
        ASSERT_TRUE(row) << "no kinds list after the scan";
        walk.shoot("home-02-results", 1200ms);
        app.click(*row);
        walk.shoot("home-03-kind-page");
        if (const auto review = walk.startingWith(QStringLiteral("Review "), 5s);
            review && review->name != QStringLiteral("Review details")) {
            app.click(*review);
            if (app.waitFor(QStringLiteral("Filter temporary-file locations"), {}, 10s)) {
                walk.shoot("home-04-category-sheet");
                app.type("chrome");
                walk.shoot("home-05-category-filtered");
                app.key("Escape");
                app.waitUntilGone({}, QStringLiteral("window:sorvel::SheetWindow"));
            }
        }
        if (const auto logs = walk.startingWith(QStringLiteral("Logs & reports, "), 3s)) {
            app.click(*logs);
            walk.shoot("home-06-logs-page");
        }

        // Narrow: the cards and the kinds list in a small window.
        app.resizeMainWindow({900, 700});
        walk.shoot("home-07-narrow", 1200ms);
        app.resizeMainWindow({1300, 860});

        // The cleanup, to its outcome.
        if (const auto clean = walk.startingWith(QStringLiteral("Delete "), 5s)) {
            app.click(*clean);
            walk.shoot("home-08-cleaning", 200ms);
            EXPECT_TRUE(app.waitFor(QStringLiteral("Scan again"), {}, 60s));
            walk.shoot("home-09-outcome", 1200ms);
        }
    }
}

}  // namespace
}  // namespace sorvel::real_window
