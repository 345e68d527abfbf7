// The Apps section in a real window on a home with its own Applications folder: the list, the selected app with its
// components, the updates section, apps checked for a bulk uninstall, and another app selected; light and dark, wide
// and narrow.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void writeTourFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

// An app bundle under ~/Applications with its program, and its cache and preferences in ~/Library.
void installTourApp(const fs::path& home, const std::string& name, const std::string& identifier, std::size_t bytes) {
    const fs::path bundle = home / "Applications" / (name + ".app");
    writeTourFile(bundle / "Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>" +
                      identifier +
                      "</string><key>CFBundleExecutable</key><string>main</string>"
                      "<key>CFBundleShortVersionString</key><string>2.4</string></dict></plist>\n");
    writeTourFile(bundle / "Contents/MacOS/main", std::string(bytes, 'x'));
    writeTourFile(home / "Library/Caches" / identifier / "cache.db", std::string(bytes / 2, 'c'));
    writeTourFile(home / "Library/Preferences" / (identifier + ".plist"), "<plist/>");
}

void fillApplicationsHome(const fs::path& home) {
    installTourApp(home, "Atlas", "com.example.atlas", 3'000'000);
    installTourApp(home, "Beacon", "org.maps.beacon", 1'200'000);
    installTourApp(home, "Comet Mail", "com.example.comet", 800'000);
    installTourApp(home, "Drafts", "com.example.drafts", 400'000);
}

class AppsTour {
public:
    AppsTour(RunningApp& app, fs::path out, std::string scheme)
        : app_(app), out_(std::move(out)), scheme_(std::move(scheme)) {}

    void shoot(const std::string& name, std::chrono::milliseconds settle = 900ms) {
        tourPhotograph(app_, out_, name, scheme_, settle);
    }
    bool click(const QString& name, const QString& kind = {}) {
        const auto widget = app_.waitFor(name, kind, 15s);
        if (widget) app_.click(*widget);
        return widget.has_value();
    }

private:
    RunningApp& app_;
    fs::path out_;
    std::string scheme_;
};

TEST(UiTour, Applications) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    fs::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillApplicationsHome});
        AppsTour tour(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Apps"), {}, 60s));
        app.resizeMainWindow(QSize(1400, 860));
        // Clicked again while the window is still settling, until the section shows.
        for (int attempt = 0; attempt < 10; ++attempt) {
            app.click(leftmost(app, QStringLiteral("Apps")));
            if (app.waitFor(QStringLiteral("Search applications"), {}, 3s)) break;
        }
        const bool shown = app.waitFor(QStringLiteral("Uninstall Atlas"), {}, 30s).has_value();
        tour.shoot("apps-01-selected-wide", 1500ms);
        ASSERT_TRUE(shown) << "the first app is not shown";
        tour.click(QStringLiteral("Application updates"));
        tour.shoot("apps-02-updates-open");
        app.resizeMainWindow(QSize(1100, 780));
        tour.shoot("apps-03-selected-narrow", 1500ms);

        // Two apps checked for a bulk uninstall, in the narrow window and the wide one.
        tour.click(QStringLiteral("Select Beacon for uninstall"));
        tour.click(QStringLiteral("Select Comet Mail for uninstall"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Uninstall 2 apps permanently"), {}, 30s));
        tour.shoot("apps-04-bulk-narrow", 1500ms);
        app.resizeMainWindow(QSize(1400, 860));
        tour.shoot("apps-05-bulk-wide", 1500ms);
        // The tour's program runs as root here, so these bundles in a home are the administrator's and outside
        // /Applications: the screen refuses them and says why, which is what the photographs show. The removal
        // itself is walked offscreen by the screen's tests.
        tour.click(QStringLiteral("Drafts"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Clear selection"), {}, 10s));
        tour.click(QStringLiteral("Clear selection"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Uninstall Drafts"), {}, 30s));
        tour.shoot("apps-06-drafts-selected", 1500ms);
    }
}

}  // namespace
}  // namespace sorvel::real_window
