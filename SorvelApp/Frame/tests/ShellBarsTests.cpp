// The shell's bars as a user sees them: the header's gauge, appearance menu and scan controls, the bottom bar's
// cleanup progress and result, and the motion of the bars and the sidebar's selection.
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Frame/AppearanceMenuButton.h"
#include "SorvelApp/Frame/ShellBottomBar.h"
#include "SorvelApp/Frame/ShellSidebar.h"
#include "SorvelApp/Frame/ShellStatusBar.h"
#include "SorvelApp/Frame/SidebarRow.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/StorageGauge.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "platform/UserDirectories.h"

#include "FrameTestSupport.h"

#include "SorvelScanner/Scanning/VolumeScanner.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace frame_testing;
using S = SorvelSection;

TEST(ShellStatusBar, TheGaugeShowsTheVolumeOfTheLastScannedFolder) {
    FrameHarness h;
    h.volume.reset();
    SorvelShell* shell = h.makeShell();
    ShellStatusBar* bar = shell->statusBar();
    // Before a status arrives: "Storage" and the section, no gauge; the home folder is asked for.
    EXPECT_EQ(bar->volumeText()->text(), QStringLiteral("Storage"));
    EXPECT_EQ(bar->sectionText()->text(), QStringLiteral("Home"));
    EXPECT_FALSE(bar->gauge()->isVisible());
    ASSERT_FALSE(h.readLocations.empty());
    EXPECT_EQ(h.readLocations.back(), homeDirectory());

    h.volume = SorvelStorageStatus{"Data", 1'000'000'000'000, 380'000'000'000};
    h.session->lastScannedURL = FileURL("/data/Photos", true);
    ASSERT_TRUE(test::waitUntil([&] { return bar->gauge()->isVisible(); }));
    EXPECT_EQ(h.readLocations.back(), FileURL("/data/Photos", true));
    EXPECT_EQ(bar->volumeText()->text(), QStringLiteral("Data"));
    EXPECT_EQ(bar->gauge()->text()->text(), QStringLiteral("380 GB free"));
    EXPECT_EQ(bar->gauge()->accessibleName(), QStringLiteral("380 GB available of 1 TB"));
    EXPECT_DOUBLE_EQ(bar->gauge()->fraction(), 0.62);
    EXPECT_FALSE(bar->gauge()->isLowTint());

    struct Row {
        std::int64_t total;
        std::int64_t free;
        bool shown;
        double fraction;
        bool low;
    };
    const Row rows[] = {
        {1000, 100, true, 0.9, false},  // exactly a tenth free: violet
        {1000, 99, true, 0.901, true},  // just under: coral
        {1000, 2000, true, 0.0, false},  // more free than total: an empty bar
        {0, 0, false, 0.0, false},  // no total: no gauge
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.free);
        h.volume = SorvelStorageStatus{"Data", row.total, row.free};
        h.post(Notifications::StorageChanged{});
        test::processEvents();
        EXPECT_EQ(bar->gauge()->isVisible(), row.shown);
        if (!row.shown) continue;
        EXPECT_NEAR(bar->gauge()->fraction(), row.fraction, 1e-9);
        EXPECT_EQ(bar->gauge()->isLowTint(), row.low);
    }
    h.navigate("ssd");
    EXPECT_EQ(bar->sectionText()->text(), QStringLiteral("Move to SSD"));
}

// A free figure that needs more room (the first after a deletion, or a longer one) widens the pill in the same turn,
// so no frame shows it cut; its digits are of equal width, so one figure in place of another of as many digits
// leaves the pill as it was.
TEST(ShellStatusBar, TheGaugeFitsItsTextAsSoonAsTheTextChanges) {
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* gauge = new StorageGauge;
    layout->addWidget(gauge);
    layout->addStretch();
    bar.resize(600, 56);
    gauge->setStorage(270'000'000'000, 61'160'000'000);
    bar.show();
    test::processEvents();
    const int width = gauge->width();
    gauge->setStorage(270'000'000'000, 61'550'000'000);
    EXPECT_EQ(gauge->width(), width) << "as many digits, as wide";
    for (const std::int64_t free : {961'550'000'000LL, 9'500'000LL, 161'550'000'000LL}) {
        SCOPED_TRACE(free);
        gauge->setStorage(1'000'000'000'000, free);
        EXPECT_EQ(gauge->text()->text(), StorageGauge::freeText(free));
        EXPECT_GE(gauge->width(), gauge->sizeHint().width());
        EXPECT_GE(gauge->text()->width(), gauge->text()->sizeHint().width());
        EXPECT_LE(gauge->text()->geometry().right(), gauge->contentsRect().right());
    }
}

TEST(ShellStatusBar, TheAppearanceMenuWritesTheSettingAndTheWindowFollows) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    AppearanceMenuButton* button = shell->statusBar()->appearanceButton();
    EXPECT_EQ(button->symbol()->name(), "circle.lefthalf.filled");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Match System"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Appearance"));

    QStringList rows;
    for (QAction* action : button->menu()->actions()) rows << action->text();
    EXPECT_EQ(rows, (QStringList{"Appearance", "Match System", "Light", "Dark"}));

    button->action("dark")->trigger();
    test::processEvents();
    EXPECT_EQ(h.telemetry.defaults.stringForKey("appearance"), "dark");
    EXPECT_EQ(button->symbol()->name(), "moon.fill");
    EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Dark"));
    EXPECT_EQ(shell->colorScheme(), ColorScheme::dark);
    EXPECT_TRUE(button->action("dark")->isChecked());

    // Only the exact "dark" is dark: anything else neither "system" nor "dark" is light.
    for (const char* stored : {"light", "Dark", "sepia"}) {
        SCOPED_TRACE(stored);
        h.telemetry.defaults.set("appearance", std::string(stored));
        test::processEvents();
        EXPECT_EQ(shell->colorScheme(), ColorScheme::light);
        EXPECT_EQ(button->symbol()->name(), "sun.max.fill");
        EXPECT_EQ(button->toolTip(), QStringLiteral("Appearance: Light"));
        EXPECT_TRUE(button->action("light")->isChecked());
    }
}

// The appearance button while a deletion, a move or a scan runs: the menu opens, the choice is applied, and the
// Files result stays as it is.
TEST(ShellStatusBar, TheAppearanceMenuOpensDuringAnOperationAndLeavesTheFilesResult) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    file.close();
    FrameHarness h;
    h.session->lastScannedURL = FileURL(folder.path().toStdString(), true);
    h.session->applyResult(VolumeScanner(2).scan(FileURL(folder.path().toStdString(), true), {}), SizeMode::physical,
                           false);
    const auto tree = h.session->store.get();
    ASSERT_TRUE(tree);
    SorvelShell* shell = h.makeShell();
    AppearanceMenuButton* button = shell->statusBar()->appearanceButton();
    struct Case {
        const char* name;
        const char* section;
        bool cleanup;  // a deletion's progress, as a Files, Home or Duplicates deletion reports
        bool scanning;  // a folder scan or the refresh after a deletion
        const char* chosen;
    };
    for (const Case& c :
         {Case{"Files deletion", "explore", true, false, "light"},
          Case{"Home cleanup", "overview", true, false, "dark"},
          Case{"Duplicates deletion", "duplicates", true, false, "system"},
          Case{"move to a drive", "explore", false, false, "light"}, Case{"scan", "explore", false, true, "dark"}}) {
        SCOPED_TRACE(c.name);
        h.navigate(c.section);
        std::optional<OperationLock::Token> token;
        if (!c.scanning) token = h.lock.begin(c.cleanup ? std::nullopt : std::optional<std::string>("Moving"));
        if (c.cleanup) h.publishCleanupProgress();
        if (c.scanning) h.session->isScanning = true;
        test::processEvents();
        FrameHarness::click(button);
        EXPECT_TRUE(button->menu()->isVisible());
        button->action(c.chosen)->trigger();
        button->menu()->hide();
        test::processEvents();
        EXPECT_EQ(h.telemetry.defaults.stringForKey("appearance"), c.chosen);
        EXPECT_EQ(h.session->store.get(), tree);
        EXPECT_EQ(h.session->lastScannedURL.get(), FileURL(folder.path().toStdString(), true));
        if (c.scanning) h.session->isScanning = false;
        if (c.cleanup) h.cleanup->progress = std::nullopt;
        if (token) h.lock.end(*token);
        test::processEvents();
        EXPECT_EQ(h.session->store.get(), tree);
    }
}

TEST(ShellStatusBar, ScanControlsFollowTheSectionTheScanAndTheLock) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellStatusBar* bar = shell->statusBar();
    const auto shown = [bar] {
        QStringList visible;
        if (bar->spinner()->isVisible()) visible << "spinner";
        if (bar->cancelScanButton()->isVisible()) visible << "Cancel scan";
        if (bar->scanFolderButton()->isVisible()) visible << "Scan folder";
        if (bar->rescanButton()->isVisible()) visible << "rescan";
        return visible;
    };
    EXPECT_EQ(shown(), QStringList());  // Home
    for (const char* section : {"explore", "applications", "duplicates", "ssd", "activity", "history"}) {
        h.navigate(section);
        EXPECT_EQ(shown(), QStringList{"Scan folder"}) << section;
    }
    h.navigate("developer");
    EXPECT_EQ(shown(), QStringList());

    h.session->lastScannedURL = FileURL("/data/Photos", true);
    h.navigate("explore");
    EXPECT_EQ(shown(), (QStringList{"Scan folder", "rescan"}));
    FrameHarness::click(bar->rescanButton());
    EXPECT_EQ(h.started, std::vector<FileURL>{FileURL("/data/Photos", true)});
    EXPECT_FALSE(h.session->pendingFocus());
    h.session->cancelScan();  // its work never comes back here

    // A file operation holds the lock: both shown, both disabled.
    const auto token = h.lock.begin("Moving Photos");
    test::processEvents();
    EXPECT_FALSE(bar->scanFolderButton()->isEnabled());
    EXPECT_FALSE(bar->rescanButton()->isEnabled());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_TRUE(bar->scanFolderButton()->isEnabled());

    // While a scan runs: spinner and "Cancel scan", on Home too.
    h.session->isScanning = true;
    h.navigate("overview");
    EXPECT_EQ(shown(), (QStringList{"spinner", "Cancel scan"}));
    FrameHarness::click(bar->cancelScanButton());
    EXPECT_FALSE(h.session->isScanning.get());
}

TEST(ShellStatusBar, WithoutAScanSessionThereAreNoScanControlsAndNoPanel) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell(false);
    h.navigate("explore");
    EXPECT_FALSE(shell->statusBar()->scanFolderButton()->isVisible());
    h.post(Notifications::RequestOpenPanel{});
    EXPECT_TRUE(h.panelStarts.empty());
}

TEST(ShellBottomBar, ProgressWhileTheLockIsHeldThenTheResultWhereTheCleanupStarted) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    // What the bar shows, without its moves (BottomBarMovesInAndOutUnlessMotionIsReduced).
    Environment::setReduceMotion(shell, true);
    ShellBottomBar* bar = shell->bottomBar();
    EXPECT_FALSE(bar->isVisible());

    // A move to a drive: its own label, no stop button.
    auto token = h.lock.begin("Moving Photos to Backup");
    test::processEvents();
    EXPECT_TRUE(bar->progressLine()->isVisible());
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Moving Photos to Backup"));
    EXPECT_FALSE(bar->stopButton()->isVisible());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_FALSE(bar->isVisible());

    // A cleanup started on Apps, the user stays: progress, stop, then the notice.
    h.navigate("applications");
    token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Cleanup in progress"));
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_TRUE(bar->stopButton()->isEnabled());
    EXPECT_EQ(bar->stopButton()->toolTip(), ShellBottomBar::stopHelp);
    FrameHarness::click(bar->stopButton());
    EXPECT_TRUE(h.cleanup->cancellationRequested.get());
    EXPECT_EQ(bar->progressLabel()->text(), QStringLiteral("Stopping cleanup…"));
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_FALSE(bar->stopButton()->isEnabled());

    const Uuid first = Uuid::random();
    h.finishCleanup({first, 5, 3, 1, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    ASSERT_NE(bar->notice(), nullptr);
    EXPECT_TRUE(bar->notice()->isVisible());
    EXPECT_EQ(shell->cleanupFeedback(), (CleanupFeedbackScope{std::nullopt, "applications", first}));
    const auto completed = h.events("cleanup_completed");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].properties.at("requested_count"), SorvelTelemetryProperty::number(5));
    EXPECT_EQ(completed[0].properties.at("all_deleted"), SorvelTelemetryProperty::flag(false));

    // Leaving removes it; coming back does not bring it back.
    h.navigate("explore");
    EXPECT_EQ(bar->notice(), nullptr);
    h.navigate("applications");
    EXPECT_EQ(bar->notice(), nullptr);
    EXPECT_FALSE(bar->isVisible());

    // A cleanup started on Apps that ends while the user is on Files: no notice anywhere.
    token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    h.navigate("explore");
    h.finishCleanup({Uuid::random(), 1, 1, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    EXPECT_EQ(bar->notice(), nullptr);
    h.navigate("applications");
    EXPECT_EQ(bar->notice(), nullptr);

    // A cleanup on Duplicates, dismissed by its own close button.
    h.navigate("duplicates");
    token = h.lock.begin();
    h.publishCleanupProgress();
    h.finishCleanup({Uuid::random(), 2, 2, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    ASSERT_NE(bar->notice(), nullptr);
    FrameHarness::click(bar->notice());
    EXPECT_EQ(bar->notice(), nullptr);
    EXPECT_FALSE(shell->cleanupFeedback().resultSection);
}

TEST(ShellBottomBar, ACleanupStartedFromHomeShowsProgressButNoNotice) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    auto token = h.lock.begin();
    h.publishCleanupProgress();
    test::processEvents();
    h.navigate("explore");
    EXPECT_TRUE(shell->bottomBar()->progressLine()->isVisible());
    h.finishCleanup({Uuid::random(), 1, 1, 0, 0, 0});
    h.lock.end(*token);
    test::processEvents();
    EXPECT_EQ(shell->bottomBar()->notice(), nullptr);
    EXPECT_EQ(shell->cleanupFeedback().resultSection, "overview");
}

TEST(ShellBottomBar, BottomBarMovesInAndOutUnlessMotionIsReduced) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    ShellBottomBar* bar = shell->bottomBar();
    // Looked at before the event loop runs again: on a loaded machine one turn of it can outlast the whole move.
    auto token = h.lock.begin("Moving Photos to Backup");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isAnimating());
    // The layout takes the last frame's height a turn of the event loop after the move ends.
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isAnimating() && bar->height() == bar->sizeHint().height(); }));
    EXPECT_EQ(bar->graphicsEffect(), nullptr);

    // A change of section is no move; the end of the lock moves it out, then it is gone.
    h.navigate("explore");
    EXPECT_FALSE(bar->isAnimating());
    h.lock.end(*token);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isVisible(); }));
    EXPECT_FALSE(bar->isAnimating());

    // Under reduced motion it comes and goes at once.
    Environment::setReduceMotion(shell, true);
    token = h.lock.begin("Moving Photos to Backup");
    test::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isAnimating());
    h.lock.end(*token);
    test::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST(SidebarRow, SelectionEasesInUnlessMotionIsReduced) {
    FrameHarness h;
    SorvelShell* shell = h.makeShell();
    SidebarRow* home = shell->sidebar()->row(S::overview);
    SidebarRow* files = shell->sidebar()->row(S::explore);
    EXPECT_EQ(home->selectionAmount(), 1.0);  // the first look is drawn at once
    EXPECT_EQ(files->selectionAmount(), 0.0);
    shell->setSection(S::explore);
    EXPECT_TRUE(files->isSelected());
    EXPECT_LT(files->selectionAmount(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return files->selectionAmount() == 1.0 && home->selectionAmount() == 0.0; }));

    Environment::setReduceMotion(shell, true);
    shell->setSection(S::history);
    EXPECT_EQ(shell->sidebar()->row(S::history)->selectionAmount(), 1.0);
    EXPECT_EQ(files->selectionAmount(), 0.0);
}

}  // namespace
}  // namespace sorvel
