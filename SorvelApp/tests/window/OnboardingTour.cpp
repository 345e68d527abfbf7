// The welcome guide of a first launch in a real window, walked with real clicks over a developer's home: every
// step, the guide's own first scan finding the home's junk, and the hand-over to Home; light and dark.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Walks the guide once per colour scheme. Each button pressed leads to the page whose button is
// waited for next, so the presses cannot be reordered. A page that fails an ASSERT ends the whole
// test, so a failure in the light pass means the dark one never runs.
TEST(UiTour, Onboarding) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    fs::create_directories(out);

    for (const bool dark : {false, true}) {
        const std::string scheme = dark ? "dark" : "light";
        // Built inside the loop, so the dark pass gets a first launch of its own instead of
        // continuing after the light pass has finished the guide.
        RunningApp app(LaunchOptions{.dark = dark, .firstRun = true, .prepareHome = fillDeveloperHome});
        // A gtest ASSERT cannot be used in a lambda that returns a value, so a missing button is
        // recorded with EXPECT and not clicked. The walk then goes on until the next ASSERT stops
        // it.
        const auto press = [&](const char* name, std::chrono::milliseconds limit = 20s) {
            const auto widget = app.waitFor(QString::fromUtf8(name), {}, limit);
            EXPECT_TRUE(widget) << name;
            if (widget) app.click(*widget);
            return widget.has_value();
        };
        ASSERT_TRUE(app.waitFor(QStringLiteral("Get started"), {}, 60s)) << "a first launch opens the guide";
        // The sidebar row stands for the shell: absent here, and expected once the guide has
        // handed over.
        EXPECT_FALSE(app.find(QStringLiteral("Files"), QStringLiteral("sorvel::SidebarRow")));
        tourPhotograph(app, out, "onboarding-01-welcome", scheme, 1500ms);
        press("Get started");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Free up space fast")));
        press("Free up space fast");
        tourPhotograph(app, out, "onboarding-02-goal", scheme, 600ms);
        press("See what bugs you");
        press("Caches and logs piling up");
        tourPhotograph(app, out, "onboarding-03-pains", scheme, 600ms);
        press("Show my plan");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Choose my scan")));
        tourPhotograph(app, out, "onboarding-04-plan", scheme, 600ms);
        press("Choose my scan");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Set up permissions")));
        tourPhotograph(app, out, "onboarding-05-scan", scheme, 600ms);
        press("Set up permissions");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Start my first scan")));
        tourPhotograph(app, out, "onboarding-06-permissions", scheme, 600ms);
        press("Start my first scan");
        // A shorter settle than on the other pages, because a small home's scan may soon give way
        // to its results.
        tourPhotograph(app, out, "onboarding-07-scanning", scheme, 300ms);
        ASSERT_TRUE(app.waitFor(QStringLiteral("Go to Home"), {}, 120s)) << "the first scan never ended";
        // Five seconds are enough here, since the wait above has already seen the scan end.
        EXPECT_TRUE(app.waitFor(QStringLiteral("Developer storage"), {}, 5s)) << "the home's build folders";
        tourPhotograph(app, out, "onboarding-08-results", scheme, 800ms);
        press("Go to Home");
        EXPECT_TRUE(app.waitFor(QStringLiteral("Files"), QStringLiteral("sorvel::SidebarRow"), 20s))
            << "the guide hands over to the shell";
        EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Go to Home")));
        tourPhotograph(app, out, "onboarding-09-home", scheme, 1500ms);
    }
}

}  // namespace
}  // namespace sorvel::real_window
