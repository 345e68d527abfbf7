// The tour of the menu-bar extra in the real program: a desktop tray (trayer) beside openbox, started after the
// program, the icon in its square slot and the tooltip with the meters, the panel a double click opens, the polite quit of a running app of ours with its
// confirmation, "Full scan" into Home and "Open Sorvel", light and dark. Runs only when SORVEL_TOUR_OUT names where
// the photographs go (scripts/ui-tour sets it).
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

#ifndef SORVEL_POLITE_QUIT_FAKE_APP
#define SORVEL_POLITE_QUIT_FAKE_APP ""
#endif

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

const std::string menuBarDefaults =
    "<key>menuBarMonitor</key><true/>\n<key>menuBarShowMemory</key><true/>\n<key>menuBarShowCPU</key><true/>\n"
    "<key>onboardingCompletedVersion</key><integer>1</integer>\n";

TEST(UiTour, MenuBarExtra) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    if (std::string_view(SORVEL_POLITE_QUIT_FAKE_APP).empty()) GTEST_SKIP() << "built without the test apps";
    std::filesystem::create_directories(out);
    // Started only once the first run of the program is up: the icon docks in a tray that comes later.
    std::optional<DesktopTray> tray;

    for (const bool dark : {false, true}) {
        // "Photo Editor", which quits when its window is asked to close.
        BundledApp editor(SORVEL_POLITE_QUIT_FAKE_APP, "Photo Editor", "com.example.photoeditor",
                          {QStringLiteral("x11")});
        ASSERT_TRUE(editor.ready());
        RunningApp app(LaunchOptions{.dark = dark, .extraDefaults = menuBarDefaults});
        const std::string scheme = dark ? "dark" : "light";
        const auto shoot = [&](const std::string& name, std::chrono::milliseconds settle = 1200ms) {
            tourPhotograph(app, out, name, scheme, settle);
        };
        ASSERT_TRUE(app.waitFor(QStringLiteral("Home"), {}, 60s));
        if (!tray) {
            tray.emplace();
            ASSERT_TRUE(tray->started()) << "trayer (scripts/setup installs it)";
        }
        std::this_thread::sleep_for(6s);  // the icon docks and its meters fill from the first samples
        // The icon, and its tooltip saying the meters.
        app.moveMouse(DesktopTray::iconCenter());
        shoot("menubar-01-tray-tooltip", 2500ms);
        // The tray itself, four times enlarged: the symbol whole in the tray's square slot.
        const int width = RealDisplay::shared().screenSize().width();
        app.photograph()
            .copy(QRect(width - 160, 0, 160, 30))
            .scaled(640, 120)
            .save(
                QString::fromStdString((std::filesystem::path(out) / ("menubar-00-tray-" + scheme + ".png")).string()));

        // A double click on the icon opens the panel and leaves it open (a single click opens it further on).
        app.doubleClick(DesktopTray::iconCenter());
        ASSERT_TRUE(app.waitFor(QStringLiteral("Open Sorvel"), {}, 10s)) << "the panel opens";
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(app.find(QStringLiteral("Open Sorvel"))) << "the second click of the double click left it open";
        shoot("menubar-02-panel", 2500ms);

        // Asking Photo Editor to quit: the confirmation, then the polite request, which it obeys.
        const auto quit =
            app.waitFor(QStringLiteral("Quit Photo Editor"), QStringLiteral("sorvel::MenuBarButton"), 10s);
        ASSERT_TRUE(quit) << "the app is listed among those using the most memory";
        app.click(*quit);
        const auto confirm =
            app.waitFor(QStringLiteral("Quit Photo Editor"), QStringLiteral("sorvel::SorvelDialogActionButton"), 10s);
        shoot("menubar-03-quit-dialog", 800ms);
        ASSERT_TRUE(confirm) << "the confirmation";
        app.click(*confirm);
        EXPECT_TRUE(editor.ended(10s)) << "the app was asked politely and quit";
        EXPECT_TRUE(app.waitForPrefix(QStringLiteral("Quit requested."), 10s));
        shoot("menubar-04-quit-requested");

        // "Full scan" closes the panel and starts a deep Home scan in the main window.
        if (!app.find(QStringLiteral("Open Sorvel"))) app.click(DesktopTray::iconCenter());
        const auto scan = app.waitFor(QStringLiteral("Full scan"), QStringLiteral("sorvel::MenuBarButton"), 10s);
        ASSERT_TRUE(scan);
        app.click(*scan);
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Open Sorvel"), {}, 10s)) << "the panel closes";
        // The fresh home is small: the scan may be over before it is seen running.
        EXPECT_TRUE(app.waitFor(QStringLiteral("Cancel scan"), {}, 3s) ||
                    app.waitFor(QStringLiteral("Scan again"), {}, 60s))
            << "Home scans";
        shoot("menubar-05-full-scan-home", 1500ms);

        // "Open Sorvel" from a reopened panel brings the main window.
        app.click(DesktopTray::iconCenter());
        const auto open = app.waitFor(QStringLiteral("Open Sorvel"), {}, 10s);
        ASSERT_TRUE(open);
        EXPECT_TRUE(app.waitForPrefix(QStringLiteral("Last scan: "), 10s)) << "the panel shows the scan it started";
        shoot("menubar-06-panel-last-scan", 1500ms);
        app.click(*open);
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Open Sorvel"), {}, 10s));
        shoot("menubar-07-open-sorvel");
    }
}

}  // namespace
}  // namespace sorvel::real_window
