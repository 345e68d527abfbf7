// Renders every presentation state of the Home screen, and the coverage sheet, in light and dark to
// build/screenshots/home/ for people to look at, and checks what each shows.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Home/Scan/HomeCoverageList.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "platform/CancellationError.h"
#include "platform/SorvelError.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::resultWith;
using home_testing::showsText;
using home_testing::ViewHarness;

// Shared by the results, selection and coverage sheet cases. The four candidates add up to
// 8,880,000,000 bytes: 1,840 + 6,210 + 96 + 734 million. A change here alters several pictures at
// once.
JunkScanResult sampleResult() {
    const std::string home = "/home/ann";
    JunkCandidate quit = candidate(home + "/Library/Caches/com.example.editor", 734'000'000);
    // Three candidates keep what the helper gives them. This one has canReview off and names an
    // app to quit, so the list also shows an entry held back by a running app.
    quit.canReview = false;
    quit.appsToQuit = {"com.example.editor"};
    JunkScanResult result = resultWith({
        candidate(home + "/Library/Caches/com.example.browser", 1'840'000'000, JunkCategory::browser),
        candidate(home + "/Library/Developer/Xcode/DerivedData", 6'210'000'000, JunkCategory::developer),
        candidate(home + "/Library/Logs/DiagnosticReports", 96'000'000, JunkCategory::user),
        quit,
    });
    result.scannedLocations = 142;
    // One measured and one partial location. The coverage sheet test expects "Partly checked · 1",
    // so a second partial entry here would break it.
    result.coverage = {ScanCoverage(FileURL(home + "/Library/Caches", true), CoverageState::measured, ""),
                       ScanCoverage(FileURL(home + "/Library/Containers", true), CoverageState::partial,
                                    "Some files could not be read.")};
    return result;
}

// One row per screen. The loop below builds a new harness, runs prepare on it, compares the
// presenter's state with expected, then looks for shown. The name goes through fromLatin1 and
// becomes the start of the picture's name, so keep it ASCII; shown is read as UTF-8 and may hold
// characters such as … and ’.
struct ShownState {
    const char* name;
    HomePresentationState expected;
    std::function<void(ViewHarness&)> prepare;
    const char* shown;
};

TEST(HomeScreenshots, EveryStateInLightAndDark) {
    const ShownState states[] = {
        {"ready", HomePresentationState::ready,
         [](ViewHarness& h) { h.cleanup->history = std::vector<CleanupRecord>{}; },
         "Ready to find some breathing room?"},
        {"searching", HomePresentationState::searching,
         [](ViewHarness& h) {
             // finishWork is deliberately not called in this row: the scan has to be still under
             // way when the state is checked.
             h.controller->startScan();
             // The events are applied to a local copy, and the controller sees them together when
             // the copy is assigned back.
             ScanStageProgress stages = h.controller->stageProgress.get();
             stages.apply(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
             stages.apply(ScanTimingProgress::measuring(14, 40, 6));
             stages.apply(ScanTimingProgress::files(12'400));
             h.controller->stageProgress = stages;
             // The clock moves before the refresh, so the redraw sees the later time.
             h.clock.advance(42);
             h.view->refresh();
         },
         "Looking around your Mac…"},
        {"results", HomePresentationState::results,
         [](ViewHarness& h) {
             h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
                 return sampleResult();
             };
             h.controller->startScan();
             h.finishWork();
         },
         "selected for deletion"},
        {"empty", HomePresentationState::empty, [](ViewHarness& h) { h.scanTo({}); },
         "Nothing eligible in the places checked"},
        {"failure", HomePresentationState::failure,
         [](ViewHarness& h) {
             // The return type must be spelled out: a body that only throws would be deduced as
             // void and would not fit the scanner's signature.
             h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) -> JunkScanResult {
                 throw SorvelError("The Library folder could not be read.");
             };
             h.controller->startScan();
             h.finishWork();
         },
         "This scan couldn’t finish"},
        {"cancelled", HomePresentationState::cancelled,
         [](ViewHarness& h) {
             h.scanner = [&h](const JunkScanRequest&, const JunkScanCallbacks& reports,
                              std::stop_token stop) -> JunkScanResult {
                 // Cancelling from inside the scanner puts the stop request in the middle of a
                 // scan. The preview is reported after it, with 12 of 40 locations done and
                 // 1,510,000,000 bytes found, so there are findings to show. checkCancellation
                 // then ends the scan by throwing, and the empty result is not returned.
                 h.controller->cancel();
                 JunkScanPreview preview;
                 preview.completedLocations = 12;
                 preview.totalLocations = 40;
                 preview.categoryBytes = {{JunkCategory::applications, 310'000'000},
                                          {JunkCategory::browser, 1'200'000'000}};
                 reports.reportPreview(preview);
                 checkCancellation(stop);
                 return resultWith({});
             };
             h.controller->startScan();
             h.finishWork();
         },
         "Findings from the stopped scan"},
        {"selection", HomePresentationState::selection,
         [](ViewHarness& h) {
             h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
                 return sampleResult();
             };
             h.controller->startScan();
             h.finishWork();
             // The scan is the same as in the results row; only this switch, set once results
             // exist, leads to the selection state.
             h.view->screenController().setChoosingFiles(true);
         },
         "Review & choose"},
        {"cleaning", HomePresentationState::cleaning,
         [](ViewHarness& h) {
             h.scanTo({candidate("/home/ann/Library/Caches/app", 5'000'000)});
             // The run state is set by hand, so the picture needs no actual deletion. It must win
             // over the results the scan just produced.
             h.run->state = HomeCleanupRunState{.cleaning = true};
         },
         "Permanently deleting your selection…"},
        {"outcome", HomePresentationState::outcome,
         [](ViewHarness& h) {
             h.scanTo({});
             // An empty scan alone gives the empty state, as in the row above, so this also checks
             // that a finished cleanup takes precedence over it.
             h.run->state = HomeCleanupRunState{.cleanupOutcome = std::make_shared<const CleanupOutcome>()};
         },
         "Done"},
    };
    for (const ShownState& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            // A new harness for each state and scheme keeps one row's scanner, run state and clock
            // from leaking into the next. Nine rows in two schemes give 18 pictures, such as
            // "ready-light" and "ready-dark".
            ViewHarness h;
            Environment::setColorScheme(h.view.get(), scheme);
            state.prepare(h);
            test::processEvents();
            EXPECT_EQ(HomePresenter(h.view->facts()).presentationState(), state.expected);
            // The expected words may be plain text or a button's label, so either match counts.
            // These are EXPECT checks, so the picture is still saved when one fails.
            EXPECT_TRUE(showsText(h.content(), QString::fromUtf8(state.shown)) ||
                        home_testing::findButton(h.content(), QString::fromUtf8(state.shown)) != nullptr);
            home_testing::saveScreenshot(test::render(h.view.get(), 2.0, SorvelPalette::canvas.resolve(scheme)), name);
        }
    }
}

TEST(HomeScreenshots, TheCoverageSheetInLightAndDark) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ViewHarness h;
        JunkScanResult result = sampleResult();
        // Adds an unavailable location to the measured and partial ones, so the sheet has three
        // kinds of coverage to draw.
        result.coverage.push_back(ScanCoverage(FileURL("/home/ann/Library/Mail", true), CoverageState::unavailable,
                                               "Permission was denied."));
        result.issues = {"/home/ann/Library/Safari — A file changed while it was read."};
        h.scanner = [result](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return result; };
        h.controller->startScan();
        h.finishWork();
        h.view->openCoverage();
        // ASSERT, because the sheet is dereferenced next. A failure leaves the whole test, so the
        // dark pass is skipped too.
        ASSERT_NE(h.sheet, nullptr);
        // The scheme is set on the sheet itself, since it is the widget being rendered here, not
        // the Home view.
        Environment::setColorScheme(h.sheet, scheme);
        h.sheet->resize(620, 560);
        test::processEvents();
        auto* list = h.sheet->findChild<HomeCoverageList*>();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->toPlainText().contains(QStringLiteral("Partly checked · 1")));
        // The line break in the expected text checks that the heading ends its own line. The issue
        // set above gives the section something to list.
        EXPECT_TRUE(list->toPlainText().contains(QStringLiteral("Additional scan notes\n")));
        home_testing::saveScreenshot(test::render(h.sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     scheme == ColorScheme::dark ? QStringLiteral("coverage-dark")
                                                                 : QStringLiteral("coverage-light"));
    }
}

}  // namespace
}  // namespace sorvel
