// The Home road in the real window, photographed for people to look at: the overview of the disk before a
// scan, a real scan of a fixture home, the review list (narrowed by its rail and search field), a real cleanup
// and the finished view, back to the overview with "Done"; light and dark, wide and narrow.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace home_review_tour {

using namespace std::chrono_literals;

void write(const std::filesystem::path& path, std::size_t bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Caches and logs the quick scan finds in a home.
void fillJunkHome(const std::filesystem::path& home) {
    write(home / "Library/Caches/com.example.editor/blobs/one.bin", 30'000'000);
    write(home / "Library/Caches/com.example.editor/blobs/two.bin", 12'000'000);
    write(home / "Library/Caches/com.example.mail/index.db", 8'000'000);
    write(home / "Library/Caches/com.example.music/artwork.cache", 22'000'000);
    write(home / "Library/Logs/DiagnosticReports/crash-1.ips", 400'000);
    write(home / "Library/Logs/com.example.mail/mail.log", 2'500'000);
    // What an app removed long ago left behind, and a developer's caches.
    write(home / "Library/Application Support/com.removed.sketch/library.db", 6'000'000);
    write(home / "Library/Caches/com.removed.sketch/cache.db", 3'000'000);
    write(home / "Library/Preferences/com.removed.sketch.plist", 300);
    // Untouched for two months, as leftovers are.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 60);
    for (const char* item :
         {"Application Support/com.removed.sketch/library.db", "Application Support/com.removed.sketch",
          "Caches/com.removed.sketch/cache.db", "Caches/com.removed.sketch", "Preferences/com.removed.sketch.plist"})
        std::filesystem::last_write_time(home / "Library" / item, old);
    write(home / ".npm/_cacache/content-v2/sha512/aa/package.tgz", 9'000'000);
    write(home / ".cargo/registry/cache/index/serde.crate", 4'000'000);
}

std::optional<ProbedWidget> startingWith(const RunningApp& app, const QString& prefix) {
    for (int i = 0; i < 100; ++i) {
        for (const auto& widget : app.widgets())
            if (widget.name.startsWith(prefix)) return widget;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

TEST(UiTour, HomeReview) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        const std::string scheme = dark ? "dark" : "light";
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillJunkHome});
        const auto shoot = [&](const std::string& name, std::chrono::milliseconds settle = 900ms) {
            tourPhotograph(app, out, "home-" + name, scheme, settle);
        };
        // Clicked where the widget stays: a page still scrolling or refitting moves it between two probes.
        const auto click = [&](const QString& name) {
            if (!app.waitFor(name, {}, 20s)) return false;
            const auto widget = app.waitUntilSettled(name);
            if (widget) app.click(*widget);
            return widget.has_value();
        };

        ASSERT_TRUE(app.waitFor(QStringLiteral("Your Mac at a glance"), {}, 60s)) << "the overview opens first";
        app.resizeMainWindow(QSize(1400, 880));
        shoot("01-overview-wide", 1500ms);
        app.resizeMainWindow(QSize(1000, 760));
        shoot("02-overview-narrow");
        app.resizeMainWindow(QSize(1400, 880));

        ASSERT_TRUE(click(QStringLiteral("Start scan")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Review details"), {}, 120s)) << "the real scan finds the caches";
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Your Mac at a glance"), {}, 10s)) << "a result hides the header";
        shoot("03-results");
        // Lower on the results page: the leftovers and the other cards.
        if (const auto window = app.mainWindow()) {
            for (int turn = 0; turn < 6; ++turn) app.click(window->center() + QPoint(turn % 2, 0), 5);
            shoot("03-results-lower");
            app.resizeMainWindow(QSize(1000, 760));
            shoot("03-results-lower-narrow");
            app.resizeMainWindow(QSize(1400, 880));
            for (int turn = 0; turn < 12; ++turn) app.click(window->center() + QPoint(turn % 2, 0), 4);
        }

        ASSERT_TRUE(click(QStringLiteral("Review details")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Filter temporary-file findings"), {}, 20s));
        shoot("04-review");
        ASSERT_TRUE(click(QStringLiteral("Logs & reports")));
        shoot("05-review-logs");
        ASSERT_TRUE(click(QStringLiteral("All temporary files")));
        ASSERT_TRUE(click(QStringLiteral("Filter temporary-file findings")));
        app.type("editor");
        shoot("06-review-search");
        if (const auto details = startingWith(app, QStringLiteral("Details for "))) {
            app.click(*details);
            shoot("07-review-details");
        }
        ASSERT_TRUE(click(QStringLiteral("Clear the findings filter")));
        app.resizeMainWindow(QSize(1000, 760));
        shoot("08-review-narrow");
        app.resizeMainWindow(QSize(1400, 880));
        std::this_thread::sleep_for(1500ms);  // the probe catches up with the wider window

        const auto clean = startingWith(app, QStringLiteral("Delete "));
        ASSERT_TRUE(clean.has_value()) << "the cleanup button names what it deletes";
        app.click(*clean);
        shoot("09-cleaning", 300ms);
        ASSERT_TRUE(app.waitFor(QStringLiteral("Done"), {}, 60s)) << "the finished view follows the cleanup";
        EXPECT_FALSE(std::filesystem::exists(app.home() / "Library/Caches/com.example.editor"));
        shoot("10-finished", 1500ms);
        if (click(QStringLiteral("Show what was deleted"))) shoot("11-finished-deleted");
        app.resizeMainWindow(QSize(1000, 760));
        shoot("12-finished-narrow");
        app.resizeMainWindow(QSize(1400, 880));

        app.key("Return");
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Done"), {}, 10s)) << "Return is the finished view's Done";
        shoot("13-after-done", 1500ms);
    }
}

}  // namespace home_review_tour
}  // namespace sorvel::real_window
