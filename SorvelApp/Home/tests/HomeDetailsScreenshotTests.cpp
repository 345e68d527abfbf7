// Renders the scanning card with its status cells, every kind's detail page, the category sheets and the
// deep-storage list, in light and dark, to build/screenshots/home/, and checks what each shows.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelScanner/Junk/StorageDetails.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::resultWith;
using home_testing::showsText;
using home_testing::ViewHarness;

// The scheme is part of the file name so that the light and dark passes of a test don't overwrite
// each other: "storage" becomes "storage-dark" or "storage-light". Anything other than dark gets
// the light suffix.
QString schemed(const QString& name, ColorScheme scheme) {
    return name + (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
}

// Builds the fixed result that both the scans and the loop over kinds use, so the pages opened
// always match the data scanned. Each blocked candidate is held back for a different reason, which
// gives the pages one example of each state. Changing a path, size or category here changes what
// several tests below find.
JunkScanResult kindsResult() {
    const std::string home = "/home/ann";
    // This bundle ID must stay equal to the one scanKinds lists as running; together they make the
    // case of a cache whose owner app is open.
    JunkCandidate quit = candidate(home + "/Library/Caches/com.example.editor", 734'000'000);
    quit.canReview = false;
    quit.appsToQuit = {"com.example.editor"};
    quit.runningOwnerBundleIDs = {"com.example.editor"};
    JunkCandidate tools = candidate(home + "/Library/Caches/Homebrew", 412'000'000, JunkCategory::system);
    tools.canReview = false;
    tools.toolsToClose = {"brew"};
    // Not recognized as junk, as opposed to blocked for the moment: no app or tool is named, only
    // a reason to show.
    JunkCandidate look = candidate(home + "/Library/Logs/Mail", 52'000'000, JunkCategory::user);
    look.canReview = false;
    look.recognizedJunk = false;
    look.blockReason = "Mail keeps these logs; they stay unless you remove them yourself.";
    // Shares the browser category with a candidate that isn't blocked, so that kind mixes the two.
    JunkCandidate partial = candidate(home + "/Library/Caches/Google/Chrome", 920'000'000, JunkCategory::browser);
    partial.canReview = false;
    partial.scanPartial = true;
    partial.blockReason = "Some files changed while Sorvel read them.";
    JunkCandidate storage = candidate(home + "/.ollama/models", 18'400'000'000, JunkCategory::applications);
    storage.owner = "Ollama";
    storage.evidence = "Downloaded language models";
    // The details have to exist before the arrow writes below can fill them. This is the one
    // candidate given details here, and its recurrence is what the storage list test expects to
    // read as "May return when…".
    storage.details = StorageDetails{};
    storage.details->kind = StorageAssetKind::unknown;
    storage.details->recurrence = StorageRecurrence::returnsIfReused;
    storage.details->handoff = StorageHandoff::ollama;
    storage.details->partial = true;
    JunkScanResult result = resultWith({
        candidate(home + "/Library/Caches/com.example.browser", 1'840'000'000, JunkCategory::browser),
        partial,
        candidate(home + "/Library/Caches/com.example.music", 640'000'000),
        candidate(home + "/Library/Logs/DiagnosticReports", 96'000'000, JunkCategory::user),
        look,
        tools,
        quit,
        storage,
    });
    // Developer is listed as scanned although no candidate above names it, so a category can be
    // scanned without a find of its own.
    result.scannedCategories = {JunkCategory::applications, JunkCategory::browser, JunkCategory::user,
                                JunkCategory::system, JunkCategory::developer};
    // The panels test depends on this being deep: it switches the controller to quick to get the
    // notice about results from a Full scan.
    result.mode = JunkScanMode::deep;
    return result;
}

// Takes a harness from idle to a finished scan. The running app and the scanner must be in place
// before startScan, and the events are processed last so that callers can look up the result
// widgets straight away.
void scanKinds(ViewHarness& h) {
    const JunkScanResult result = kindsResult();
    h.running = {home_testing::runningApp(501, "Editor", "com.example.editor")};
    // The result is captured by copy because the harness keeps this function after the local is
    // gone. It ignores the request, the callbacks and the stop token, so the scan gives the same
    // answer whatever mode was asked for.
    h.scanner = [result](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return result; };
    h.controller->startScan();
    h.finishWork();
    test::processEvents();
}

// The scan is started but finishWork is never called, so the card stays in its scanning state
// while the test writes progress and preview into the controller by hand.
TEST(HomeDetailsScreenshots, TheScanningCardWithItsStatusCells) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHarness h;
        Environment::setColorScheme(h.view.get(), scheme);
        h.controller->scanMode = JunkScanMode::deep;
        h.controller->startScan();
        ScanStageProgress stages(true);
        stages.apply(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
        stages.apply(ScanTimingProgress::measuring(14, 40, 6));
        stages.apply(ScanTimingProgress::files(12'400));
        h.controller->stageProgress = stages;
        JunkScanPreview preview;
        // Kept non-const until the scanned categories are filled in. Developer is then complete
        // with 6.21 GB while browser is still active with 1.2 GB, which puts a finished and a
        // checking cell side by side.
        auto done = std::make_shared<JunkScanResult>(resultWith({}));
        done->scannedCategories = {JunkCategory::developer};
        preview.completedResult = done;
        preview.activeCategory = JunkCategory::browser;
        preview.categoryBytes = {{JunkCategory::developer, 6'210'000'000}, {JunkCategory::browser, 1'200'000'000}};
        h.controller->preview = preview;
        // The harness clock moves only when told to, so the time since the start is the same on
        // every run. It has to advance before the refresh that draws it.
        h.clock.advance(83);
        h.view->refresh();
        test::processEvents();
        EXPECT_TRUE(showsText(h.content(), QStringLiteral("Developer storage")));
        EXPECT_TRUE(showsText(h.content(), QStringLiteral("Checking…")));
        // Six cells are expected although the preview has bytes for just two categories: waiting
        // steps have cells too.
        EXPECT_EQ(h.content()->findChildren<QWidget*>(QStringLiteral("home-step-cell")).size(), 6);
        // The sweep bar and the stage dot move, the light sweeps behind the mascot.
        auto* scanning = h.content()->findChild<QWidget*>(QStringLiteral("home-scanning"));
        ASSERT_NE(scanning, nullptr);
        const auto bars = scanning->findChildren<SorvelSweepBar*>();
        const auto dots = scanning->findChildren<SorvelActivityDot*>();
        const auto lights = scanning->findChildren<SorvelFocusedLight*>();
        // The counts are asserted, not just expected, because the lines below index element 0.
        ASSERT_EQ(bars.size(), 1);
        ASSERT_EQ(dots.size(), 1);
        ASSERT_EQ(lights.size(), 1);
        EXPECT_TRUE(bars[0]->isAnimating());
        EXPECT_TRUE(dots[0]->isAnimating());
        home_testing::saveScreenshot(test::render(h.view.get(), 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     schemed(QStringLiteral("scanning-card"), scheme));
        // Stopping stills them all; the card stays until the scan task ends.
        h.controller->cancel();
        test::processEvents();
        // Looked up again because handling the cancel may have rebuilt the content, which would
        // leave the earlier pointer dangling.
        scanning = h.content()->findChild<QWidget*>(QStringLiteral("home-scanning"));
        ASSERT_NE(scanning, nullptr);
        EXPECT_FALSE(scanning->findChild<SorvelSweepBar*>()->isAnimating());
        EXPECT_FALSE(scanning->findChild<SorvelActivityDot*>()->isAnimating());
        EXPECT_FALSE(scanning->findChild<SorvelFocusedLight*>()->isAnimating());
    }
}

// Every kind and scheme pair gets its own harness, so an open page or sheet from one pass can't
// leak into the next.
TEST(HomeDetailsScreenshots, EveryKindPageAndCategorySheet) {
    for (const auto& [kind, row] : HomeKinds::categorySummaries(kindsResult())) {
        const QString raw = QString::fromLatin1(rawValue(kind).data());
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // Names the kind and the scheme number in any failure inside the loop, which would
            // otherwise look the same for each pass.
            SCOPED_TRACE((raw + QString::number(static_cast<int>(scheme))).toStdString());
            ViewHarness h;
            Environment::setColorScheme(h.view.get(), scheme);
            scanKinds(h);
            // The harness is new, so this first toggle opens the page; a second one on the same
            // kind would not.
            h.view->screenController().toggleKind(kind);
            test::processEvents();
            auto* kinds = h.content()->findChild<QWidget*>(QStringLiteral("home-kinds"));
            ASSERT_NE(kinds, nullptr);
            ASSERT_NE(kinds->findChild<QWidget*>(QStringLiteral("home-kind-page")), nullptr);
            // Only the title is lowercased, so a title like "Old logs" gives "Scan old logs". The
            // match below is on the start of the accessible name, which leaves room for further
            // text after it.
            const QString rescan =
                QStringLiteral("Scan ") + QString::fromStdString(UnicodeText::lowercased(HomeKinds::info(kind).title));
            bool found = false;
            for (auto* button : kinds->findChildren<QAbstractButton*>()) {
                found = found || button->accessibleName().startsWith(rescan);
            }
            EXPECT_TRUE(found);
            home_testing::saveScreenshot(test::render(kinds, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                         schemed("kind-" + raw, scheme));

            // A kind without locations has nothing to review, so its page is captured but no sheet
            // is opened. This moves on to the next scheme, not the next kind.
            if (row.locations == 0) continue;
            h.view->screenController().openReview(kind);
            test::processEvents();
            ASSERT_NE(h.sheet, nullptr);
            // The sheet is given the scheme directly, then resized and its events processed, so
            // the picture has its final colours and layout.
            Environment::setColorScheme(h.sheet, scheme);
            h.sheet->adjustSize();
            test::processEvents();
            EXPECT_TRUE(showsText(h.sheet, QString::fromStdString(HomeKinds::info(kind).title)));
            home_testing::saveScreenshot(test::render(h.sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                         schemed("category-" + raw, scheme));
        }
    }
}

TEST(HomeDetailsScreenshots, TheDeepStorageList) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHarness h;
        scanKinds(h);
        h.view->perform(HomeButton{"", HomeCommand::showAppStorage});
        ASSERT_NE(h.sheet, nullptr);
        Environment::setColorScheme(h.sheet, scheme);
        QAbstractButton* row = nullptr;
        // Keeps the last matching row. The fixture has one candidate with storage details, so
        // which row wins doesn't matter until more are added.
        for (auto* button : h.sheet->findChildren<QAbstractButton*>(QStringLiteral("home-storage-row"))) row = button;
        ASSERT_NE(row, nullptr);
        row->click();
        test::processEvents();
        h.sheet->adjustSize();
        test::processEvents();
        // Both texts come from that single storage candidate: the sentence from its
        // returnsIfReused recurrence, the count from there being one of it.
        EXPECT_TRUE(
            showsText(h.sheet, QStringLiteral("May return when this project, model or environment is used again.")));
        EXPECT_TRUE(showsText(h.sheet, QStringLiteral("1 location")));
        home_testing::saveScreenshot(test::render(h.sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     schemed("storage", scheme));
    }
}

TEST(HomeDetailsScreenshots, TheScopeAndCoveragePanelsBesideAResult) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHarness h;
        Environment::setColorScheme(h.view.get(), scheme);
        h.access = FullDiskAccessStatus::notGranted;
        // Setting the access value only changes what the harness will answer; the reprobe makes
        // the app read it, before the scan, so the access prompt appears.
        h.fullDiskAccess.reprobe();
        scanKinds(h);
        // The paths are built on the controller's own home so that the panel can shorten them:
        // home plus "/VMs" is expected as "~/VMs".
        const std::string home = h.controller->home().path;
        h.controller->configuredLocations = {
            {FileURL(home + "/ml/huggingface", true), "Hugging Face", "HF_HOME", StorageHandoff::huggingFace}};
        h.controller->additionalRoots = {FileURL(home + "/VMs", true)};
        h.view->perform(HomeButton{"Scan options", HomeCommand::toggleScanOptions});
        h.controller->scanMode = JunkScanMode::quick;  // the result is a Full scan's
        test::processEvents();
        auto* panels = h.content()->findChild<QWidget*>(QStringLiteral("home-panels"));
        ASSERT_NE(panels, nullptr);
        EXPECT_NE(panels->findChild<QWidget*>(QStringLiteral("home-scope-panel")), nullptr);
        EXPECT_NE(panels->findChild<QWidget*>(QStringLiteral("home-coverage-panel")), nullptr);
        EXPECT_NE(panels->findChild<QWidget*>(QStringLiteral("home-access-prompt")), nullptr);
        EXPECT_TRUE(
            showsText(panels, QStringLiteral("These results are from a Full scan. Scan again to use Quick scan.")));
        EXPECT_TRUE(showsText(panels, QStringLiteral("Never part of a cleanup")));
        home_testing::saveScreenshot(test::render(panels, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     schemed(QStringLiteral("scan-panels-quick"), scheme));

        // Back to the mode of the result. The added folder and the custom location are checked in
        // this mode, and the panels are looked up anew after the change.
        h.controller->scanMode = JunkScanMode::deep;
        test::processEvents();
        panels = h.content()->findChild<QWidget*>(QStringLiteral("home-panels"));
        ASSERT_NE(panels, nullptr);
        EXPECT_TRUE(showsText(panels, QStringLiteral("~/VMs")));
        EXPECT_TRUE(showsText(panels, QStringLiteral("Hugging Face custom location (HF_HOME): ~/ml/huggingface")));
        home_testing::saveScreenshot(test::render(panels, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     schemed(QStringLiteral("scan-panels-full"), scheme));
    }
}

// The switch for open apps' caches depends on the editor cache in the fixture and the running app
// set by scanKinds; without either there would be no such cache to include.
TEST(HomeDetailsScreenshots, TheResultsPageWithItsFiguresAndOpenAppCaches) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHarness h;
        Environment::setColorScheme(h.view.get(), scheme);
        scanKinds(h);
        auto* results = h.content()->findChild<QWidget*>(QStringLiteral("home-results"));
        ASSERT_NE(results, nullptr);
        EXPECT_NE(results->findChild<QWidget*>(QStringLiteral("home-result-stats")), nullptr);
        EXPECT_NE(results->findChild<QWidget*>(QStringLiteral("home-also-found")), nullptr);
        EXPECT_TRUE(showsText(results, QStringLiteral("Include caches from open apps")));
        home_testing::saveScreenshot(test::render(results, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     schemed(QStringLiteral("results-open-apps"), scheme));
    }
}

}  // namespace
}  // namespace sorvel
