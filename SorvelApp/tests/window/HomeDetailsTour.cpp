// The Home screen's details walked in a real window on a home with caches and logs and an open app that owns
// one of them: "Scan options" before the first scan, the scanning card with its moving indicators and status
// cells, the results with the open-app caches option and, beside the coverage panel, the next-scan panel (Full
// scan chosen, a tool's folder included), the kinds list, a kind's page, its category sheet, the deep-storage
// list, the review list and a real cleanup to its outcome; light and dark, wide and narrow. Runs under
// scripts/ui-tour.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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

// Browser, app and package caches, app logs and crash reports in their usual places.
void fillCachesHome(const std::filesystem::path& home) {
    writeCache(home / "Library/Caches/Google/Chrome/Default/Cache/data_1", 6 << 20);
    writeCache(home / "Library/Caches/Google/Chrome/Default/Code Cache/js/index", 2 << 20);
    writeCache(home / "Library/Caches/Firefox/Profiles/ab12.default/cache2/entries/E1", 3 << 20);
    writeCache(home / "Library/Caches/com.example.notes/Cache.db", 1 << 20);
    writeCache(home / "Library/Caches/com.example.music/Artwork/cover.bin", 4 << 20);
    writeCache(home / "Library/Logs/DiagnosticReports/Notes-2025-01-01.ips", 200 << 10);
    writeCache(home / "Library/Logs/DiagnosticReports/Music-2025-01-02.ips", 120 << 10);
    writeCache(home / "Library/Logs/com.example.notes/notes.log", 600 << 10);
    // Many small thumbnails keep the scan running long enough to photograph its card.
    for (int index = 0; index < 6000; ++index) {
        const auto folder = home / "Library/Caches/com.example.photos/thumbnails" / std::to_string(index / 200);
        if (index % 200 == 0) std::filesystem::create_directories(folder);
        std::ofstream(folder / (std::to_string(index) + ".jpg")) << "t";
    }
    // Package caches, counted under Developer storage.
    writeCache(home / ".npm/_cacache/content-v2/sha512/ab/package.tgz", 5 << 20);
    writeCache(home / "Library/Caches/pip/http/wheel.whl", 2 << 20);
    // Where OLLAMA_MODELS points: a tool's folder the next Full scan can include.
    writeCache(home / "models/ollama/blobs/sha256-1", 1 << 20);
}

// An open app that owns the notes cache: the windowed fake app copied into a bundle named for that cache, so the
// results page offers to include its caches. Nothing when the fake app was not built.
std::filesystem::path bundleOpenApp(const std::filesystem::path& home) {
#ifdef SORVEL_POLITE_QUIT_FAKE_APP
    const auto bundle = home / "Applications/Notes.app/Contents";
    std::filesystem::create_directories(bundle / "MacOS");
    std::filesystem::copy_file(SORVEL_POLITE_QUIT_FAKE_APP, bundle / "MacOS/Notes");
    std::ofstream(bundle / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "<key>CFBundleIdentifier</key><string>com.example.notes</string>\n"
        << "<key>CFBundleName</key><string>Notes</string>\n</dict>\n</plist>\n";
    return bundle / "MacOS/Notes";
#else
    (void)home;
    return {};
#endif
}

// Starts the open app on the tour's display; 0 when there is none.
pid_t startOpenApp(const std::filesystem::path& program) {
    if (program.empty()) return 0;
    ::setenv("DISPLAY", RealDisplay::shared().name().c_str(), 1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(program.c_str(), program.c_str(), "x11", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid > 0 ? pid : 0;
}

void stopOpenApp(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

class HomeWalk {
public:
    HomeWalk(RunningApp& app, std::filesystem::path out, std::string scheme)
        : app_(app), out_(std::move(out)), scheme_(std::move(scheme)) {}

    void shoot(const std::string& name, std::chrono::milliseconds settle = 800ms) {
        tourPhotograph(app_, out_, name, scheme_, settle);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        std::printf("%s-%s at %.1f s\n", name.c_str(), scheme_.c_str(), seconds);
    }
    // Photographs around the widget in the wide window, then again in a narrow one, and widens the window again.
    void shootWideAndNarrow(const QString& prefix, const std::string& name) {
        shoot(name);
        app_.resizeMainWindow({900, 700});
        std::this_thread::sleep_for(800ms);
        scrolledTo(prefix);
        shoot(name + "-narrow");
        app_.resizeMainWindow({1300, 860});
        std::this_thread::sleep_for(800ms);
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

    // Scrolls the Home page until the widget is inside the window, and answers where it is then.
    std::optional<ProbedWidget> scrolledTo(const QString& prefix) {
        // The probe writes where things are every 150 ms: a rectangle read sooner may be from before the last change.
        std::this_thread::sleep_for(300ms);
        const auto window = app_.mainWindow();
        for (int turn = 0; turn < 40; ++turn) {
            const auto widget = startingWith(prefix, 2s);
            if (!widget || !window) return widget;
            if (widget->rect.bottom() < window->bottom() - 20 && widget->rect.top() > window->top() + 120)
                return widget;
            // A point one pixel off the last one: xdotool's synchronous move waits for the pointer to move, and
            // stalls for seconds when it is already there.
            const QPoint over(window->left() + window->width() * 2 / 3 + turn % 2,
                              window->top() + window->height() / 2);
            app_.click(over, widget->rect.top() > window->top() + 120 ? 5 : 4);
            std::this_thread::sleep_for(300ms);
        }
        return startingWith(prefix, 2s);
    }

private:
    RunningApp& app_;
    std::filesystem::path out_;
    std::string scheme_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

TEST(UiTour, HomeDetails) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    // The program reads its tools' folders from the environment it inherits.
    ::setenv("OLLAMA_MODELS", "~/models/ollama", 1);
    for (const bool dark : {false, true}) {
        std::filesystem::path openApp;
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = [&openApp](const std::filesystem::path& home) {
                                         fillCachesHome(home);
                                         openApp = bundleOpenApp(home);
                                     }});
        const pid_t notes = startOpenApp(openApp);
        HomeWalk walk(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Home"), {}, 60s));
        app.click(leftmost(app, QStringLiteral("Home")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Start scan"), {}, 30s));
        std::this_thread::sleep_for(1000ms);  // the window settles before the first click

        // Before the first scan: the next scan's options, Full scan chosen, wide and narrow.
        ASSERT_TRUE(walk.click(QStringLiteral("Scan options")));
        ASSERT_TRUE(app.waitFor(QStringLiteral("Quick scan"), {}, 10s));
        if (walk.scrolledTo(QStringLiteral("Scan one kind"))) walk.shoot("home-00-ready-options");
        app.resizeMainWindow({900, 700});
        walk.shoot("home-00-ready-options-narrow", 1000ms);
        app.resizeMainWindow({1300, 860});
        std::this_thread::sleep_for(800ms);
        // A Quick scan leaves the tool's folder unmeasured, so the Full scan after it offers it.
        if (const auto quick = walk.scrolledTo(QStringLiteral("Quick scan"))) app.click(*quick);
        std::this_thread::sleep_for(300ms);

        for (int attempt = 0; attempt < 3 && !app.waitFor(QStringLiteral("Cancel scan"), {}, 3s); ++attempt) {
            if (walk.startingWith(QStringLiteral("Delete "), 1s)) break;
            if (const auto start = walk.scrolledTo(QStringLiteral("Start scan"))) app.click(*start);
        }
        if (app.waitFor(QStringLiteral("Cancel scan"), {}, 1s)) walk.shoot("home-01-scanning", 150ms);

        ASSERT_TRUE(walk.startingWith(QStringLiteral("Browser caches, "), 120s)) << "no kinds list after the scan";
        walk.shoot("home-02-results", 1200ms);
        // The open app's caches, offered app by app, wide and narrow.
        if (notes != 0) {
            if (walk.scrolledTo(QStringLiteral("Quit Notes"))) {
                walk.shootWideAndNarrow(QStringLiteral("Quit Notes"), "home-02-open-apps");
            } else {
                ADD_FAILURE() << "the open app's caches were not offered";
            }
        }

        // Beside the result: Full scan chosen again and the tool's folder included, beside what was checked.
        if (const auto full = walk.scrolledTo(QStringLiteral("Full scan"))) {
            app.click(*full);
            if (const auto include = walk.scrolledTo(QStringLiteral("Include in next scan"))) app.click(*include);
            if (walk.scrolledTo(QStringLiteral("Remove ~/models/ollama from the next scan"))) {
                walk.shootWideAndNarrow(QStringLiteral("Remove ~/models/ollama from the next scan"), "home-02-panels");
            } else {
                ADD_FAILURE() << "the tool's folder was not included";
            }
        }
        const auto row = walk.scrolledTo(QStringLiteral("Browser caches, "));
        ASSERT_TRUE(row);
        app.click(*row);
        walk.shoot("home-03-kind-page");
        if (const auto review = walk.scrolledTo(QStringLiteral("Review 1 location"))
                                    ? walk.scrolledTo(QStringLiteral("Review 1 location"))
                                    : walk.scrolledTo(QStringLiteral("Review 2 locations"))) {
            app.click(*review);
            if (app.waitFor(QStringLiteral("Filter temporary-file locations"), {}, 10s)) {
                walk.shoot("home-04-category-sheet");
                walk.click(QStringLiteral("Filter temporary-file locations"));
                app.type("chrome");
                walk.shoot("home-05-category-filtered");
                walk.click(QStringLiteral("Close"));
                app.waitUntilGone(QStringLiteral("Filter temporary-file locations"), {}, 5s);
            }
        }
        if (const auto logs = walk.scrolledTo(QStringLiteral("Logs & reports, "))) {
            app.click(*logs);
            walk.shoot("home-06-logs-page");
        }

        // Narrow: the cards and the kinds list in a small window.
        app.resizeMainWindow({900, 700});
        walk.shoot("home-07-narrow", 1200ms);
        app.resizeMainWindow({1300, 860});

        // The cleanup, to its outcome.
        if (const auto clean = walk.scrolledTo(QStringLiteral("Delete "))) {
            app.click(*clean);
            walk.shoot("home-08-cleaning", 200ms);
            EXPECT_TRUE(app.waitFor(QStringLiteral("Done"), {}, 60s));
            walk.shoot("home-09-outcome", 1200ms);
        }
        stopOpenApp(notes);
    }
}

}  // namespace
}  // namespace sorvel::real_window
