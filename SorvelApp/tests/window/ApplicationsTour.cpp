// The Apps section in a real window on a home with its own Applications folder: the list, the selected app with its
// components, the updates section, apps checked for a bulk uninstall, and another app selected; light and dark, wide
// and narrow.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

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
    // Opens the section in the wide window, clicked again while the window is still settling.
    void open() {
        app_.resizeMainWindow(QSize(1400, 860));
        for (int attempt = 0; attempt < 10; ++attempt) {
            app_.click(leftmost(app_, QStringLiteral("Apps")));
            if (app_.waitFor(QStringLiteral("Search applications"), {}, 3s)) break;
        }
    }
    // Two apps checked for a bulk uninstall, from the narrow window, then in the wide one.
    void bulk(const std::string& prefix) {
        click(QStringLiteral("Select Beacon for uninstall"));
        click(QStringLiteral("Select Comet Mail for uninstall"));
        EXPECT_TRUE(app_.waitFor(QStringLiteral("Uninstall 2 apps permanently"), {}, 30s));
        shoot(prefix + "-bulk-narrow", 1500ms);
        app_.resizeMainWindow(QSize(1400, 860));
        shoot(prefix + "-bulk-wide", 1500ms);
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
        tour.open();
        const bool shown = app.waitFor(QStringLiteral("Uninstall Atlas"), {}, 30s).has_value();
        tour.shoot("apps-01-selected-wide", 1500ms);
        ASSERT_TRUE(shown) << "the first app is not shown";
        tour.click(QStringLiteral("Application updates"));
        tour.shoot("apps-02-updates-open");
        app.resizeMainWindow(QSize(1100, 780));
        tour.shoot("apps-03-selected-narrow", 1500ms);

        tour.bulk("apps-04");
        // The tour's program runs as root here, so these root-owned bundles are its own account's: the screen
        // offers them for removal as any app, which is what the photographs show. The removal itself is walked
        // offscreen by the screen's tests.
        tour.click(QStringLiteral("Drafts"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Clear selection"), {}, 10s));
        tour.click(QStringLiteral("Clear selection"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Uninstall Drafts"), {}, 30s));
        tour.shoot("apps-06-drafts-selected", 1500ms);
    }
}

// An ordinary account's home: its own apps, an app the administrator installed into its Applications folder, and
// what an app removed long ago left in its Library.
void fillAccountHome(const fs::path& home) {
    fillApplicationsHome(home);
    installTourApp(home, "Vault", "com.example.vault", 700'000);
    writeTourFile(home / "Library/Application Support/com.removed.sketch/library.db", std::string(2'000'000, 'l'));
    writeTourFile(home / "Library/Caches/com.removed.sketch/cache.db", std::string(900'000, 'c'));
    writeTourFile(home / "Library/Preferences/com.removed.sketch.plist", "<plist/>");
    // Untouched for two months, as leftovers are.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 60);
    for (const char* item :
         {"Application Support/com.removed.sketch/library.db", "Application Support/com.removed.sketch",
          "Caches/com.removed.sketch/cache.db", "Caches/com.removed.sketch", "Preferences/com.removed.sketch.plist"})
        fs::last_write_time(home / "Library" / item, old);
}

void giveVaultToTheAdministrator(const fs::path& home) {
    const fs::path bundle = home / "Applications/Vault.app";
    ::lchown(bundle.c_str(), 0, 0);
    for (const auto& item : fs::recursive_directory_iterator(bundle)) ::lchown(item.path().c_str(), 0, 0);
}

// The section as an ordinary account sees it (scripts/ui-tour names the account): its own apps can go, the
// administrator's bundle is measured and refused with its reason; light and dark, wide and narrow.
TEST(UiTour, ApplicationsAsAnOrdinaryAccount) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    const char* account = std::getenv("SORVEL_TOUR_ACCOUNT");
    if (out == nullptr || account == nullptr || *account == 0)
        GTEST_SKIP() << "scripts/ui-tour runs the tour with an account";
    if (::geteuid() != 0) GTEST_SKIP() << "running as another account needs the administrator";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    fs::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark,
                                     .prepareHome = fillAccountHome,
                                     .account = account,
                                     .prepareAsAdministrator = giveVaultToTheAdministrator});
        AppsTour tour(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Apps"), {}, 60s));
        tour.open();
        EXPECT_TRUE(app.waitFor(QStringLiteral("Uninstall Atlas"), {}, 30s)) << "an own app can go";
        tour.shoot("apps-account-01-list-wide", 1500ms);
        tour.click(QStringLiteral("Vault"));
        tour.shoot("apps-account-02-administrators-bundle", 1500ms);
        app.resizeMainWindow(QSize(1100, 780));
        tour.shoot("apps-account-03-administrators-bundle-narrow", 1500ms);
        tour.bulk("apps-account-04");
        if (tour.click(QStringLiteral("Leftovers from removed apps"))) tour.shoot("apps-account-05-leftovers", 1500ms);
    }
}

}  // namespace
}  // namespace sorvel::real_window
