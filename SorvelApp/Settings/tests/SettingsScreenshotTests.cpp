// Renders every tab of the settings window in light and dark to build/screenshots/settings/ for people to look at.
#include "SorvelApp/Settings/tests/SettingsTestKit.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace settings_testing;

TEST(SettingsScreenshots, EveryTabInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString variant = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SettingsHarness h;
        SystemAppearance::instance().setColorSchemeOverride(scheme);
        h.defaults().set("exclusions",
                         PropertyListValue(PropertyListValue::Array{
                             PropertyListValue("/home/ada/Projects/archive"),
                             PropertyListValue("/Volumes/Backup/Old photos library"), PropertyListValue("/home/ada")}));
        h.defaults().set("weeklyReminder", true);
        h.open();
        // The banner's halo pulses for ever otherwise; at rest it shows its visible state.
        Environment::setReduceMotion(h.window, true);
        for (const auto& tab : SettingsPresenter::tabs()) {
            SCOPED_TRACE(tab + " " + variant.toStdString());
            h.choose(tab);
            ASSERT_TRUE(test::waitUntil([&] { return runningAnimationCount(h.window) == 0; }));
            test::processEvents();
            EXPECT_EQ(h.window->windowTitle(), QString::fromStdString(tab));
            // The whole column, not only what the window shows.
            QWidget* content = h.window->currentPage()->widget();
            const QString name =
                QString::fromStdString(tab).toLower().replace(QStringLiteral(" & "), QStringLiteral("-")) +
                QStringLiteral("-") + variant;
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("settings"), test::render(h.window, 1.0), name));
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("settings"), test::render(content, 1.0),
                                             name + QStringLiteral("-full")));
        }
    }
}

TEST(SettingsScreenshots, TheSmallestWindow) {
    SettingsHarness h;
    h.open();
    Environment::setReduceMotion(h.window, true);
    h.window->resize(600, 600);
    for (const char* tab : {"General", "Scan & safety"}) {
        h.choose(tab);
        ASSERT_TRUE(test::waitUntil([&] { return runningAnimationCount(h.window) == 0; }));
        test::processEvents();
        // Nothing is cut off at the side: the column fits the window.
        QWidget* content = h.window->currentPage()->widget();
        EXPECT_LE(content->width(), 600);
        EXPECT_TRUE(test::saveScreenshot(
            QStringLiteral("settings"), test::render(h.window, 1.0),
            QStringLiteral("smallest-") +
                QString::fromUtf8(tab).toLower().replace(QStringLiteral(" & "), QStringLiteral("-"))));
    }
}

}  // namespace
}  // namespace sorvel
