// The settings window in a real window, opened with a real click on the sidebar's Settings button: each tab, the
// Scan & safety tab scrolled to its skipped folders, and a skipped folder removed; light and dark.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Class name that narrows a lookup to the tabs themselves: the settings window takes the open
// tab's title as its own, so the text alone could match either.
const QString tabKind = QStringLiteral("sorvel::SorvelSettingsTab");

TEST(UiTour, Settings) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    fs::create_directories(out);

    // Each scheme gets its own launch with both skipped folders given again, so the removal in the
    // light pass doesn't carry over through the defaults to the dark one.
    for (const bool dark : {false, true}) {
        const std::string scheme = dark ? "dark" : "light";
        RunningApp app(LaunchOptions{
            .dark = dark,
            .extraDefaults = "<key>exclusions</key><array><string>/Volumes/Backup/Old photos</string>"
                             "<string>/srv/archive</string></array>\n<key>weeklyReminder</key><true/>\n",
            .prepareHome = [](const fs::path& home) { fs::create_directories(home / "Projects"); },
        });
        const auto button =
            app.waitFor(QStringLiteral("Settings"), QStringLiteral("sorvel::SidebarSettingsButton"), 60s);
        ASSERT_TRUE(button) << "no Settings button in the sidebar";
        // Clicked again while the main window is still settling, until the settings window shows.
        std::optional<ProbedWidget> general;
        // Ten tries of up to 3 s each give the window about 30 s to show; the loop ends at the
        // first try that finds it. It is recognised by its title, General, the tab it opens on.
        for (int attempt = 0; attempt < 10 && !general; ++attempt) {
            app.click(*app.find(QStringLiteral("Settings"), QStringLiteral("sorvel::SidebarSettingsButton")));
            general = app.waitFor(QStringLiteral("General"), QStringLiteral("window:sorvel::SorvelSettings"), 3s);
        }
        ASSERT_TRUE(general) << "the settings window did not open";
        tourPhotograph(app, out, "settings-01-general", scheme, 1200ms);

        // Clicks a tab, then waits for the window's title to follow, which proves the switch
        // before a photograph is taken. A failure here is recorded with EXPECT, so the tour goes
        // on to the remaining tabs.
        const auto tab = [&](const char* title) {
            const auto widget = app.waitFor(QString::fromUtf8(title), tabKind, 10s);
            EXPECT_TRUE(widget) << title;
            if (widget) app.click(*widget);
            EXPECT_TRUE(app.waitFor(QString::fromUtf8(title), QStringLiteral("window:sorvel::SorvelSettings"), 10s))
                << title;
        };
        tab("Scan & safety");
        tourPhotograph(app, out, "settings-02-scan-safety", scheme, 1200ms);
        // Down to the skipped folders with the wheel.
        const auto hero = app.waitFor(QStringLiteral("Always protected").toUpper(), {}, 10s);
        ASSERT_TRUE(hero);
        // Button 5 is X11's wheel-down, so these are six notches, not presses. The position was
        // read before the scrolling, which keeps the pointer on one spot while the page moves
        // under it.
        for (int notch = 0; notch < 6; ++notch) app.click(hero->rect.center(), 5);
        tourPhotograph(app, out, "settings-03-skipped-folders", scheme, 800ms);
        // The path is part of the button's name, which tells this chip from the one for
        // /Volumes/Backup/Old photos; that one isn't clicked.
        const auto remove = app.waitFor(QStringLiteral("Stop skipping /srv/archive"), {}, 10s);
        ASSERT_TRUE(remove) << "no chip for /srv/archive";
        app.click(*remove);
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Stop skipping /srv/archive")));
        tourPhotograph(app, out, "settings-04-folder-removed", scheme, 800ms);

        tab("Privacy");
        tourPhotograph(app, out, "settings-05-privacy", scheme, 1200ms);
        tab("Updates");
        tourPhotograph(app, out, "settings-06-updates", scheme, 1200ms);
        // Back to the first tab, this time checked by a control on its page and not by the title
        // alone.
        tab("General");
        EXPECT_TRUE(app.waitFor(QStringLiteral("Color appearance"), QStringLiteral("sorvel::SorvelPicker"), 10s));
    }
}

}  // namespace
}  // namespace sorvel::real_window
