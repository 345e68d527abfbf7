// Starts the application on /usr/share as a person would from the command line, and saves the main window
// once the scanned tree is drawn: build/screenshots/launch-usr-share.png.
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Treemap/TreemapView.h"

#include "FrameTestSupport.h"

#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace frame_testing;

TEST(LaunchScanScreenshot, FolderNamedAtLaunchIsScannedAndDrawn) {
    if (!std::filesystem::is_directory("/usr/share")) GTEST_SKIP() << "no /usr/share to scan";
    session_testing::TemporaryHome home;
    FrameHarness h;
    h.telemetry.defaults.set("onboardingCompletedVersion", 1);
    auto app = std::make_unique<SorvelMainApp>(h.appServices({"/app/Sorvel", "/usr/share"}, false));
    auto* window = qobject_cast<QMainWindow*>(app->openWindow("main"));
    ASSERT_NE(window, nullptr);
    window->resize(1280, 820);

    ScanSession* session = &app->scanSession();
    ASSERT_TRUE(test::waitUntil([&] { return session->store.get() != nullptr && !session->isScanning.get(); }, 120000));
    EXPECT_EQ(session->lastScannedURL.get()->path, std::filesystem::canonical("/usr/share").string());

    h.navigate("explore");
    ASSERT_TRUE(test::waitUntil(
        [&] {
            auto* view = window->findChild<TreemapView*>();
            return view != nullptr && view->isVisible() && view->rendered() != nullptr &&
                   runningAnimationCount(window) == 0;
        },
        30000));
    // The sidebar's selection and the page settle after the last render.
    test::waitUntil([] { return false; }, 800);
    test::processEvents();

    const QString folder = test::screenshotFolder(QStringLiteral("."));
    if (!folder.isEmpty()) {
        EXPECT_TRUE(test::render(window, 2.0).save(folder + QStringLiteral("/launch-usr-share.png")));
    }
}

}  // namespace
}  // namespace sorvel
