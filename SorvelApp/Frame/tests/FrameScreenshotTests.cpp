// Renders the main window in light and dark to build/screenshots/frame/ for people to look at, and
// checks what they must show.
#include "SorvelApp/Frame/ShellBottomBar.h"
#include "SorvelApp/Frame/ShellSidebar.h"
#include "SorvelApp/Frame/ShellStatusBar.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Frame/StorageGauge.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Updates/SorvelUpdatePrompt.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"

#include "FrameTestSupport.h"

#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace frame_testing;

// One new application for each picture. FrameHarness is the base, so it is built before the
// application and outlives it.
struct ScreenshotHarness : FrameHarness {
    ScreenshotHarness() { app = std::make_unique<SorvelMainApp>(appServices()); }
    ~ScreenshotHarness() {
        // The application goes first, so it is no longer there to react when the override is
        // cleared. The override sits in a shared instance and would carry over into later tests if
        // left set.
        app.reset();
        SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
    }
    std::unique_ptr<SorvelMainApp> app;
};

// Saves one picture for each appearance, then checks two background pixels and two fixed sizes, so
// that a wrong colour or size fails without anyone looking at the picture.
TEST(FrameScreenshots, MainWindowInLightAndDark) {
    struct Variant {
        const char* appearance;
        ColorScheme scheme;
        const char* name;
    };
    const Variant variants[] = {{"light", ColorScheme::light, "main-light"}, {"dark", ColorScheme::dark, "main-dark"}};
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        ScreenshotHarness h;
        // The preferences are in place before the window opens, so it need not change its look
        // afterwards.
        h.telemetry.defaults.set("appearance", std::string(variant.appearance));
        h.telemetry.defaults.set("onboardingCompletedVersion", 1);
        // Sample state set by hand, a scanned folder and twelve empty duplicate groups, so no scan
        // has to run.
        h.app->scanSession().lastScannedURL = FileURL("/data/Photos", true);
        h.app->duplicates().duplicates = std::vector<DuplicateGroup>(12);
        auto* window = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
        window->resize(1280, 820);
        h.navigate("explore");
        // Both conditions matter: a picture taken too early could lack the gauge or catch an
        // animation halfway.
        ASSERT_TRUE(test::waitUntil(
            [&] { return h.app->shell()->statusBar()->gauge()->isVisible() && runningAnimationCount(window) == 0; }));
        test::processEvents();

        // Rendered at a scale of 2, while the points given to pixelAt() below stay in window
        // coordinates.
        const QImage image = test::render(window, 2.0);
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("frame"), image, QString::fromLatin1(variant.name)));

        SorvelShell* shell = h.app->shell();
        // Four in from the sidebar's left edge, where the bare panel colour is expected.
        const QPoint sidebar = shell->sidebar()->mapTo(window, QPoint(4, 300));
        EXPECT_TRUE(
            test::near(test::pixelAt(image, sidebar.x(), sidebar.y()), SidebarStyle::panel.resolve(variant.scheme)));
        // The Files screen's margin, below its card.
        const QPoint canvas = shell->mapTo(window, QPoint(900, shell->height() - 6));
        EXPECT_TRUE(
            test::near(test::pixelAt(image, canvas.x(), canvas.y()), SorvelPalette::canvas.resolve(variant.scheme)));
        EXPECT_EQ(shell->sidebar()->width(), 216);
        EXPECT_EQ(shell->statusBar()->height(), 56);
    }
}

// Holding the operation lock and setting a progress value make the shell look as it does during a
// cleanup; no cleanup is started.
TEST(FrameScreenshots, CompactWindowWithACleanupRunning) {
    ScreenshotHarness h;
    h.telemetry.defaults.set("appearance", std::string("light"));
    h.telemetry.defaults.set("onboardingCompletedVersion", 1);
    h.telemetry.defaults.set("sorvelToolsExpanded", false);
    // The Duplicates screen's mascot floats for as long as it shows: a still picture asks for reduced motion.
    h.telemetry.defaults.set("reduceAnimations", true);
    auto* window = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
    window->resize(1080, 700);
    h.navigate("duplicates");
    // The token is kept because end() needs it to release the lock after the picture.
    auto token = h.app->operationLock().begin();
    h.app->cleanup().progress = CleanupProgress{};
    // The bar must be shown and have stopped moving. Animations are counted on the Duplicates page
    // alone, not in the whole window as in the test above.
    ASSERT_TRUE(test::waitUntil([&] {
        return h.app->shell()->bottomBar()->isVisible() && !h.app->shell()->bottomBar()->isAnimating() &&
               runningAnimationCount(h.app->shell()->page(SorvelSection::duplicates)) == 0;
    }));
    test::processEvents();
    // At 1080 wide the sidebar must be compact; the test above expects it 216 wide in a window of
    // 1280.
    EXPECT_TRUE(h.app->shell()->isSidebarCompact());
    EXPECT_TRUE(test::saveScreenshot(QStringLiteral("frame"), test::render(window, 2.0),
                                     QStringLiteral("main-compact-cleanup")));
    h.app->operationLock().end(*token);
}

// Opens the settings window by itself, without the main window, and checks its width in both
// appearances.
TEST(FrameScreenshots, MenuBarSettingsWindow) {
    for (const char* appearance : {"light", "dark"}) {
        ScreenshotHarness h;
        h.telemetry.defaults.set("appearance", std::string(appearance));
        QWidget* window = h.app->openWindow("menu-bar-settings");
        test::processEvents();
        EXPECT_EQ(window->width(), 520);
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("frame"), test::render(window, 2.0),
                                         QStringLiteral("menu-bar-settings-") + QString::fromLatin1(appearance)));
    }
}

// The prompt is a sheet, so the main window is opened first to give it something to attach to. The
// sheet alone is rendered.
TEST(FrameScreenshots, UpdatePromptInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(name.toStdString());
        ScreenshotHarness h;
        h.telemetry.defaults.set("appearance", name.toStdString());
        h.telemetry.defaults.set("onboardingCompletedVersion", 1);
        auto* window = qobject_cast<QMainWindow*>(h.app->openWindow("main"));
        window->resize(1280, 820);
        // This build's own version is not known under test: the prompt is shown with both.
        ASSERT_TRUE(SorvelUpdatePrompt::present("1.4.2", "1.4.1", {}));
        // The sheet is waited for even after present() succeeds, so the pointer taken next is not
        // null.
        ASSERT_TRUE(test::waitUntil([&] { return Sheets::attachedSheet(window) != nullptr; }));
        SheetWindow* sheet = Sheets::attachedSheet(window);
        test::processEvents();

        // On a transparent ground, whatever the sheet leaves unpainted stays see-through in the
        // picture.
        const QImage image = test::render(sheet, 2.0, Qt::transparent);
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("frame"), image, QStringLiteral("update-prompt-") + name));
        EXPECT_EQ(sheet->width(), 510);
        // The header band, and the card under the action row.
        EXPECT_TRUE(test::near(test::pixelAt(image, 60, 10), SorvelPalette::fill.resolve(scheme)));
        // 255 is the middle of the 510 width checked above, and the point lies 4 above the bottom
        // edge.
        EXPECT_TRUE(test::near(test::pixelAt(image, 255, sheet->height() - 4), SorvelPalette::card.resolve(scheme)));
        // Ended while the application still exists, since the harness destroys it at the close of
        // this turn of the loop.
        Sheets::end(sheet, 0);
    }
}

}  // namespace
}  // namespace sorvel
