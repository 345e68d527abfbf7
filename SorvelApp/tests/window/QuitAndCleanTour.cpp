// The tour of the Home cards of leftovers of removed apps and of Mac-wide junk in the real program: a Home scan of a
// home whose Library holds caches and the leftovers of a removed app, wide and narrow, light and dark, with the
// summary that counts the chosen leftovers, the coverage sheet closed by Escape and, when /Library holds items,
// the Mac-wide review opened from its card. Then the
// quit-and-clean sheet of a Home cleanup whose caches belong to two running apps of ours, one that quits when asked
// and one that stays open: its waiting page, "Open app", the skip and the cleaning page. Runs only when
// SORVEL_TOUR_OUT names where the photographs go (scripts/ui-tour sets it).
#include "SorvelApp/tests/window/RealWindow.h"
#include "platform/tests/Sanitizers.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <string_view>
#include <thread>

#ifndef SORVEL_POLITE_QUIT_FAKE_APP
#define SORVEL_POLITE_QUIT_FAKE_APP ""
#endif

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
    // Its settings, which no found location covers: the leftovers card lists them.
    tourFile(home / "Library/Preferences/com.removed.drawing.plist", 40'000);
    const auto old = std::chrono::file_clock::now() - std::chrono::days(20);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "Library"))
        if (entry.path().string().find("com.removed.drawing") != std::string::npos)
            std::filesystem::last_write_time(entry.path(), old);
    for (const char* place : {"Library/Application Support/com.removed.drawing", "Library/Caches/com.removed.drawing"})
        std::filesystem::last_write_time(home / place, old);
}

// Two apps of ours, each a bundle around the polite quit test program with its own identifier, running on the
// tour's display with one window: "Mail Client" quits when asked, "Photo Editor" stays open as if it waited on
// its user. Both end with the tour.
class TourApps {
public:
    TourApps()
        : mail_(SORVEL_POLITE_QUIT_FAKE_APP, "Mail Client", "com.example.mailclient", {QStringLiteral("x11")}),
          photos_(SORVEL_POLITE_QUIT_FAKE_APP, "Photo Editor", "com.example.photoeditor",
                  {QStringLiteral("x11"), QStringLiteral("stays")}) {}
    bool ready() const { return mail_.ready() && photos_.ready(); }

private:
    BundledApp mail_;
    BundledApp photos_;
};

// The two apps' caches, and many small thumbnails of another app, so that the cleanup runs long enough to be seen.
void fillHomeWithAppCaches(const std::filesystem::path& home) {
    tourFile(home / "Library/Caches/com.example.mailclient/Messages/index.db", 12'000'000);
    tourFile(home / "Library/Caches/com.example.photoeditor/Previews/large.bin", 36'000'000);
    tourFile(home / "Library/Caches/com.example.browser/Cache/data_1", 6'000'000);
    for (int index = 0; index < 30000; ++index)
        tourFile(home / "Library/Caches/com.example.notes/Thumbs" / ("t" + std::to_string(index) + ".png"), 2048);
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
            tourPhotograph(app, out, name, scheme, settle);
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
        // Selecting every ready leftover from the card, in a real click, while the page shows its top: the
        // summary then counts them and its note says what they are.
        if (const auto box = app.find(QStringLiteral("Select all leftovers from 1 removed app"))) {
            app.click(*box);
            shoot("quit-clean-01b-leftovers-selected");
            EXPECT_TRUE(app.waitForPrefix(QStringLiteral("Includes "), 10s)) << "the leftovers note";
            // Back to the top of the page, where the summary and its notes are.
            if (const auto frame = app.mainWindow()) {
                for (int step = 0; step < 20; ++step) app.click(frame->center(), 4);
            }
            shoot("quit-clean-01b2-summary-with-leftovers");
        }
        // The coverage sheet over its veiled window, and Escape as its Done.
        if (const auto checked = app.waitFor(QStringLiteral("What was checked"), {}, 10s)) {
            app.click(*checked);
            ASSERT_TRUE(app.waitFor(QStringLiteral("Review file access"), {}, 10s)) << "the coverage sheet";
            shoot("quit-clean-01c-coverage-sheet");
            app.key("Escape");
            EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Review file access"), {}, 10s)) << "Escape closes it";
            shoot("quit-clean-01d-after-escape");
        }
        // The Mac-wide card's own "Review" (the nearest under its title) opens the Mac-wide review sheet when
        // /Library holds items; Done closes it. Wide, then narrow.
        for (const QSize size : {QSize(1280, 860), QSize(900, 700)}) {
            app.resizeMainWindow(size);
            std::this_thread::sleep_for(1500ms);  // the probe catches up with the resized window
            const auto window = app.mainWindow();
            std::optional<ProbedWidget> review;
            // Wheel steps down the page until the card's "Review" is inside the window.
            for (int step = 0; step < 10 && window; ++step) {
                const auto card = app.find(QStringLiteral("Mac-wide caches & leftovers"));
                review.reset();
                for (const auto& widget : app.widgets()) {
                    if (!card || widget.name != QStringLiteral("Review") || widget.rect.top() < card->rect.top())
                        continue;
                    if (!review || widget.rect.top() < review->rect.top()) review = widget;
                }
                if (review && review->rect.bottom() < window->bottom() - 10) break;
                review.reset();
                app.click(window->center() + QPoint(step % 2, 0), 5);
                std::this_thread::sleep_for(400ms);
            }
            if (!review) break;
            app.click(*review);
            if (!app.waitFor(QStringLiteral("Done"), {}, 5s)) break;
            shoot(size.width() < 1000 ? "quit-clean-02b-macwide-review-narrow" : "quit-clean-02b-macwide-review");
            if (const auto done = app.find(QStringLiteral("Done"))) app.click(*done);
            app.waitUntilGone(QStringLiteral("Done"), {}, 5s);
        }
        app.resizeMainWindow(QSize(1280, 860));
        // Scrolled down to the cards with the keyboard, then the narrow window.
        if (const auto card = app.find(QStringLiteral("Mac-wide caches & leftovers"))) {
            app.moveMouse(card->rect.center());
            app.key("Next");
            shoot("quit-clean-02-cards-scrolled");
        }
        app.resizeMainWindow(QSize(900, 700));
        shoot("quit-clean-03-cards-narrow");
    }
}

TEST(UiTour, QuitAndCleanSheet) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    if (std::string_view(SORVEL_POLITE_QUIT_FAKE_APP).empty()) GTEST_SKIP() << "built without the test apps";
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        // The apps come first, so that Sorvel's window opens above theirs.
        TourApps apps;
        ASSERT_TRUE(apps.ready());
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillHomeWithAppCaches});
        const std::string scheme = dark ? "dark" : "light";
        const auto shoot = [&](const std::string& name, std::chrono::milliseconds settle = 1000ms) {
            tourPhotograph(app, out, name, scheme, settle);
        };
        ASSERT_TRUE(app.waitFor(QStringLiteral("Home"), {}, 60s));
        app.click(leftmost(app, QStringLiteral("Home")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Start scan"), {}, 30s));
        std::this_thread::sleep_for(1500ms);  // the window settles before the first click
        for (int attempt = 0; attempt < 3 && !app.waitFor(QStringLiteral("Cancel scan"), {}, 3s); ++attempt) {
            if (app.find(QStringLiteral("Review details"))) break;
            if (const auto start = app.find(QStringLiteral("Start scan"))) app.click(*start);
        }
        app.resizeMainWindow(QSize(1280, 860));
        const auto review = app.waitFor(QStringLiteral("Review details"), {}, 120s);
        shoot("quit-clean-05-results");
        ASSERT_TRUE(review) << "the real scan finds the caches";

        // The two apps' caches wait for their apps; the user includes them in the review list.
        std::this_thread::sleep_for(1500ms);  // the probe catches up with the resized window
        for (int attempt = 0; attempt < 3 && !app.waitFor(QStringLiteral("Filter temporary-file findings"), {}, 5s);
             ++attempt)
            if (const auto button = app.find(QStringLiteral("Review details"))) app.click(*button);
        ASSERT_TRUE(app.find(QStringLiteral("Filter temporary-file findings")));
        std::this_thread::sleep_for(800ms);
        for (const QString& owner :
             {QStringLiteral("com.example.mailclient"), QStringLiteral("com.example.photoeditor")}) {
            for (const auto& widget : app.widgets()) {
                if (widget.name.startsWith(QStringLiteral("Select ")) && widget.name.contains(owner) &&
                    !widget.rect.isEmpty()) {
                    app.click(widget);
                    std::this_thread::sleep_for(500ms);
                    break;
                }
            }
        }
        const auto clean = app.waitForPrefix(QStringLiteral("Quit 2 apps & delete "), 10s);
        shoot("quit-clean-06-review-apps");
        ASSERT_TRUE(clean) << "the review does not offer to quit the two apps";

        // The run asks both apps at once: the mail client closes, the editor stays and turns amber at 4 s.
        app.click(*clean);
        ASSERT_TRUE(app.waitFor(QStringLiteral("Skip this app"), {}, 20s));
        shoot("quit-clean-07-waiting-wide");
        shoot("quit-clean-08-waiting-amber", 3500ms);
        // "Open app" brings the editor's window forward over Sorvel.
        if (const auto open = app.waitFor(QStringLiteral("Show Photo Editor"), {}, 3s)) {
            app.click(*open);
            shoot("quit-clean-09-open-app");
        }
        if (const auto window = app.mainWindow()) app.click(QPoint(window->center().x(), window->top() + 12));
        app.resizeMainWindow(QSize(900, 700));
        shoot("quit-clean-10-waiting-narrow");

        // Skipping the editor ends the wait; the cleaning page follows the engine, narrow in light, wide in dark.
        if (dark) {
            app.resizeMainWindow(QSize(1280, 860));
            std::this_thread::sleep_for(1500ms);  // the probe catches up with the resized window
        }
        const auto skip = app.waitFor(QStringLiteral("Skip this app"), {}, 5s);
        ASSERT_TRUE(skip);
        app.click(*skip);
        // The page is rebuilt as the engine reports, so either title may be the one on screen at a glance.
        for (auto waited = 0ms; waited < 10s; waited += 100ms) {
            if (app.find(QStringLiteral("Deleting selected files")) ||
                app.find(QStringLiteral("Checking selected files"))) {
                shoot("quit-clean-11-cleaning", 400ms);  // after its entrance
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        // Checking and removing the notes app's 30,000 thumbnails, when it is not open.
        EXPECT_TRUE(app.waitFor(QStringLiteral("Done"), {}, 60s * testing::sanitizerSlowdown));
        shoot("quit-clean-12-outcome");
    }
}

}  // namespace
}  // namespace sorvel::real_window
