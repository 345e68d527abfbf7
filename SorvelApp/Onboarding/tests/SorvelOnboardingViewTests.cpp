// The guide on screen over a Home scan of a fixture home: every step walked with real clicks to the hand-over,
// the permission cards' actions, and every step photographed in light and dark.
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Onboarding/SorvelOnboardingComponents.h"
#include "SorvelApp/Onboarding/Logic/SessionOnboardingGuide.h"
#include "SorvelApp/Onboarding/SorvelOnboardingView.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Step = SorvelOnboardingStep;

struct GuideHarness {
    explicit GuideHarness(SorvelOnboardingStaging staging = {}, SorvelTelemetry* telemetry = nullptr) {
        h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return home_testing::resultWith(
                {home_testing::candidate("/home/ada/Library/Caches/com.example.editor", 48'000'000),
                 home_testing::candidate("/home/ada/Library/Logs/old", 6'000'000, JunkCategory::user),
                 home_testing::candidate("/home/ada/Projects/site/node_modules", 210'000'000,
                                         JunkCategory::developer)});
        };
        auto guide = makeOnboardingGuide(
            *h.controller, *h.cleanup, helper, h.defaults,
            [this](std::string_view feature, std::string_view action) {
                events.push_back(std::string(feature) + ":" + std::string(action));
            },
            [this](bool start) { finishes.push_back(start); }, staging);
        view = new SorvelOnboardingView(SorvelOnboardingView::Services{
            .guide = std::move(guide),
            .homeScan = *h.controller,
            .cleanup = *h.cleanup,
            .systemJunk = systemJunk,
            .fullDiskAccess = access,
            .adminHelper = helper,
            .defaults = h.defaults,
            .executor = h.executor,
            .openAccessSettings = [this] { return settingsOpen; },
            .relaunch = [this] { ++relaunches; },
            .track =
                [this](std::string_view feature, std::string_view action) {
                    events.push_back(std::string(feature) + ":" + std::string(action));
                },
            .telemetry = telemetry,
        });
        Environment::setReduceMotion(view, true);
        view->resize(1100, 900);
        view->show();
        test::processEvents();
    }
    ~GuideHarness() {
        delete view;
        SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
    }

    template <class T>
    T* find(const QString& text) const {
        for (auto* widget : view->findChildren<T*>())
            if (widget->isVisibleTo(view) && widget->text() == text) return widget;
        return nullptr;
    }
    void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        h.executor.runPending();
        test::processEvents();
    }
    void clickText(const QString& text) {
        QAbstractButton* button = find<SorvelButton>(text);
        if (!button) button = find<SorvelLinkButton>(text);
        click(button);
    }
    void option(const QString& title) {
        for (auto* option : view->findChildren<SorvelOnboardingOption*>())
            if (option->isVisibleTo(view) && option->accessibleName().startsWith(title)) return click(option);
        FAIL() << title.toStdString();
    }
    QString headingTitle() const {
        for (auto* text : view->findChildren<Text*>())
            if (text->style().size >= 27) return text->text();
        return {};
    }
    Step step() const { return view->guide().page.get(); }

    home_testing::ControllerHarness h;
    SorvelFullDiskAccess access{[] { return FullDiskAccessStatus::unknown; }};
    SorvelAdminHelper helper{SorvelAdminHelper::Environment{.executable = "/nowhere/SorvelApp",
                                                            .installedApplication = "/usr/local/bin/SorvelApp",
                                                            .control = {}},
                             QtMainThreadExecutor::shared()};
    SystemJunkController systemJunk{{}, FileURL(h.scratch.path() + "/Library", true), 0, h.executor};
    bool settingsOpen = false;
    int relaunches = 0;
    std::vector<std::string> events;
    std::vector<bool> finishes;
    SorvelOnboardingView* view = nullptr;
};

TEST(SorvelOnboardingView, APersonWalksEveryStepToHome) {
    GuideHarness g;
    EXPECT_EQ(g.step(), Step::welcome);
    g.clickText(QStringLiteral("Get started"));
    EXPECT_EQ(g.step(), Step::goal);
    EXPECT_FALSE(g.find<SorvelButton>(QStringLiteral("See what bugs you"))->isEnabled());
    g.option(QStringLiteral("Free up space fast"));
    g.clickText(QStringLiteral("See what bugs you"));
    g.clickText(QStringLiteral("Skip to my plan"));
    EXPECT_EQ(g.step(), Step::plan);
    g.clickText(QStringLiteral("Back"));
    g.option(QStringLiteral("Caches and logs piling up"));
    g.clickText(QStringLiteral("Show my plan"));
    g.clickText(QStringLiteral("Choose my scan"));
    EXPECT_EQ(g.h.controller->scanMode.get(), JunkScanMode::deep) << "the goal suggests a Full scan";
    g.clickText(QStringLiteral("Set up permissions"));
    EXPECT_EQ(g.step(), Step::permissions);
    g.clickText(QStringLiteral("Start my first scan"));
    EXPECT_EQ(g.step(), Step::scanning);
    EXPECT_TRUE(g.find<SorvelLinkButton>(QStringLiteral("Cancel scan"))->isEnabled());
    g.h.finishWork();
    g.h.clock.advance(1.6);
    test::processEvents();
    EXPECT_EQ(g.step(), Step::results);
    EXPECT_EQ(g.headingTitle().toStdString(), "Sorvel found " + byteCountText(264'000'000) + " you can review.");
    EXPECT_TRUE(g.find<Text>(QStringLiteral("Developer storage")));
    g.clickText(QStringLiteral("Go to Home"));
    g.clickText(QStringLiteral("Go to Home"));
    EXPECT_EQ(g.finishes, std::vector<bool>{false});
    EXPECT_EQ(g.h.defaults.object("onboardingPains")->stringValue()->c_str(), std::string("caches_and_logs"));
}

TEST(SorvelOnboardingView, TheResultsAreTheGuidesOwnRunOnly) {
    GuideHarness g;
    g.view->guide().go(Step::permissions);
    test::processEvents();
    g.clickText(QStringLiteral("Start my first scan"));
    ASSERT_TRUE(g.h.controller->scanning.get());
    // A result that turns up while the guide's run has not completed is someone else's.
    g.h.controller->result = home_testing::resultWith({home_testing::candidate("/home/ada/.cache/other", 9'000'000)});
    g.h.controller->scanning = false;
    g.h.clock.advance(1.6);
    test::processEvents();
    EXPECT_EQ(g.find<Text>(QStringLiteral("Developer storage")), nullptr);
    EXPECT_NE(g.headingTitle().toStdString(), "Sorvel found " + byteCountText(9'000'000) + " you can review.");
}

TEST(SorvelOnboardingView, ModeCardsShareTheirRowAndTheProgressCardSaysHowFarItIs) {
    GuideHarness g;
    g.clickText(QStringLiteral("Get started"));
    g.option(QStringLiteral("Free up space fast"));  // suggests the Full scan: its card carries a pill
    g.clickText(QStringLiteral("See what bugs you"));
    g.clickText(QStringLiteral("Skip to my plan"));
    g.clickText(QStringLiteral("Choose my scan"));
    const auto card = [&](const char* title) {
        for (auto* button : g.view->findChildren<PlainButton*>())
            if (button->accessibleName() == QLatin1String(title)) return button;
        return static_cast<PlainButton*>(nullptr);
    };
    ASSERT_NE(card("Quick scan"), nullptr);
    ASSERT_NE(card("Full scan"), nullptr);
    // At some of these widths the two cards' texts wrap to different heights.
    for (int width = 640; width <= 1100; width += 20) {
        g.view->resize(width, 900);
        test::processEvents();
        EXPECT_EQ(card("Quick scan")->height(), card("Full scan")->height()) << width;
    }
    g.view->resize(1100, 900);

    g.clickText(QStringLiteral("Set up permissions"));
    g.clickText(QStringLiteral("Start my first scan"));
    ASSERT_EQ(g.step(), Step::scanning);
    const QRegularExpression value(QStringLiteral("^\\d+ percent, [\\d,.\u00a0]+ files checked$"));
    bool found = false;
    for (auto* widget : g.view->findChildren<QWidget*>())
        found = found || value.match(widget->accessibleDescription()).hasMatch();
    EXPECT_TRUE(found);
    g.h.finishWork();
}

// At the larger text size, in the window's narrowest width, every line of the welcome page shows whole: a line with
// a width of its own takes a second line instead of being cut.
TEST(SorvelOnboardingView, TheWelcomePageShowsWholeAtTheLargerTextSize) {
    GuideHarness g;
    Environment::setTextScale(g.view, 1.3);
    g.view->resize(1040, 600);
    test::processEvents();
    int lines = 0;
    for (const Text* text : g.view->findChildren<Text*>()) {
        if (!text->isVisibleTo(g.view) || text->text().isEmpty()) continue;
        ++lines;
        const int needed = text->hasHeightForWidth() ? text->heightForWidth(text->width()) : 0;
        if (text->wordWrap()) {
            EXPECT_GE(text->height(), needed) << text->text().toStdString();
        } else {
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        }
    }
    EXPECT_GT(lines, 5);
}

TEST(SorvelOnboardingView, EachShowingFocusesTheHeading) {
    GuideHarness g;
    const auto focused = [&] {
        auto* text = qobject_cast<Text*>(g.view->focusWidget());
        return text != nullptr ? text->text() : QString();
    };
    EXPECT_EQ(focused(), g.headingTitle());
    g.find<SorvelButton>(QStringLiteral("Get started"))->setFocus();
    g.view->hide();
    g.view->show();
    test::processEvents();
    EXPECT_EQ(focused(), g.headingTitle());
}

TEST(SorvelOnboardingView, PermissionCardsAnswerTheirButtons) {
    GuideHarness g(SorvelOnboardingStaging{.step = Step::permissions});
    EXPECT_TRUE(g.find<Text>(QStringLiteral("Reach what needs admin rights")));
    g.clickText(QStringLiteral("Not now"));
    EXPECT_TRUE(g.find<Text>(QStringLiteral("Skipped for now. Without it, some locations may be skipped.")));
    EXPECT_TRUE(g.view->findChildren<SorvelOnboardingOption*>().size() > 0);
    for (auto* pill : g.view->findChildren<QAbstractButton*>())
        if (pill->isVisibleTo(g.view) && pill->text() == QStringLiteral("Turn on")) {
            g.click(pill);
            break;
        }
    EXPECT_TRUE(g.find<Text>(QStringLiteral("System Settings could not be opened. Open Privacy & Security \u2192 "
                                            "Full Disk Access yourself, or continue with limited access.")));
    for (auto* pill : g.view->findChildren<QAbstractButton*>())
        if (pill->isVisibleTo(g.view) && pill->text() == QStringLiteral("Reopen Sorvel")) g.click(pill);
    EXPECT_EQ(g.relaunches, 1);
    EXPECT_EQ(g.h.defaults.object("onboardingResumeAtAccess")->boolValue(), true);
    EXPECT_EQ(std::count(g.events.begin(), g.events.end(), "onboarding_access:access_settings"), 2);
}

TEST(SorvelOnboardingView, TheConsentSwitchKeepsTheStoredCrashReportChoice) {
    telemetry_testing::TelemetryHarness telemetry;
    telemetry.defaults.set("shareCrashDiagnostics", PropertyListValue(true));
    GuideHarness g({}, &telemetry.telemetry);
    const auto shownSwitch = [&]() -> SorvelSwitchToggle* {
        auto* toggle = g.view->findChild<SorvelSwitchToggle*>();
        return toggle != nullptr && toggle->isVisibleTo(g.view) ? toggle : nullptr;
    };
    auto* consent = shownSwitch();
    ASSERT_NE(consent, nullptr) << "offered on the welcome step while analytics is configured";
    EXPECT_FALSE(telemetry.defaults.object("shareAnonymousAnalytics")) << "showing the switch stores nothing";
    g.click(consent);
    EXPECT_EQ(telemetry.defaults.object("shareAnonymousAnalytics")->boolValue(), true);
    EXPECT_EQ(telemetry.defaults.object("shareCrashDiagnostics")->boolValue(), true);
    g.clickText(QStringLiteral("Get started"));
    EXPECT_EQ(shownSwitch(), nullptr);
}

TEST(SorvelOnboardingScreenshots, EveryStepInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString variant = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        GuideHarness g;
        SystemAppearance::instance().setColorSchemeOverride(scheme);
        g.view->guide().chooseGoal(SorvelOnboardingGoal::developerClutter);
        g.view->guide().togglePain(SorvelOnboardingPain::developerTools);
        g.view->guide().togglePain(SorvelOnboardingPain::bigFiles);
        for (const auto step : SorvelOnboardingSteps::allCases) {
            if (step == Step::scanning) {
                g.view->guide().startFirstScan();
            } else if (step == Step::results) {
                g.h.finishWork();
                g.h.clock.advance(1.6);
            } else if (step != Step::welcome) {
                g.view->guide().go(step);
            }
            test::processEvents();
            ASSERT_EQ(g.step(), step);
            const QString name = QString::number(rawValue(step) + 1) + QStringLiteral("-") +
                                 QString::fromUtf8(progressName(step).data()).toLower().replace(' ', '-') +
                                 QStringLiteral("-") + variant;
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("onboarding"), test::render(g.view, 1.0), name));
        }
    }
}

}  // namespace
}  // namespace sorvel
