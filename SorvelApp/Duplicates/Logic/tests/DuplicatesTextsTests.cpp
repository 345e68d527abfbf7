/*
 * Checks the wording and figures shown around a search for copies: which phase the screen is in,
 * its layout width, the folder's name, the stage rows and the progress. The functions take plain
 * values, so a search is described by filling in a SearchState, and fields left out keep their
 * defaults. The stage test walks such states from the scan through the search for candidates to
 * the comparison. Only the folder name test creates anything on disk, because it needs a real
 * symbolic link.
 */
#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"

#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

using namespace DuplicatesTexts;
using AnalysisState = DuplicateAnalysisState;

// Running work wins over a finished analysis, so a new scan hides old results. Results need both a
// completed analysis and a scanned tree; completed without a tree falls back to the start.
TEST(DuplicatesTexts, PhaseFollowsTheSession) {
    struct Row {
        bool scanning, busy;
        AnalysisState state;
        bool tree;
        DuplicatesPhase expected;
    };
    const Row rows[] = {
        {true, false, AnalysisState::completed, true, DuplicatesPhase::scanning},
        {false, true, AnalysisState::running, true, DuplicatesPhase::scanning},
        {false, false, AnalysisState::notStarted, true, DuplicatesPhase::start},
        {false, false, AnalysisState::cancelled, true, DuplicatesPhase::start},
        {false, false, AnalysisState::completed, false, DuplicatesPhase::start},
        {false, false, AnalysisState::completed, true, DuplicatesPhase::results},
    };
    for (const Row& row : rows) EXPECT_EQ(phase(row.scanning, row.busy, row.state, row.tree), row.expected);
}

TEST(DuplicatesTexts, WideLayoutStartsAtAThousandPointsBesideTheSidebar) {
    // The limit is inclusive, and the padding switches at the same width as the layout, so the two
    // must change together.
    EXPECT_TRUE(isWide(1216));
    EXPECT_FALSE(isWide(1215));
    EXPECT_EQ(pagePadding(1216), 32);
    EXPECT_EQ(pagePadding(1215), 28);
}

TEST(DuplicatesTexts, ScopeNamesTheHomeFolderByItsRealPathOrAsGiven) {
    testing::ScratchFolder scratch;
    // The scratch path is resolved first because the temporary folder may itself lie behind a
    // link, which would make the "real" path differ from the resolved home.
    const std::string real = std::filesystem::canonical(scratch.path()).string() + "/real";
    std::filesystem::create_directories(real);
    const std::string link = std::filesystem::canonical(scratch.path()).string() + "/link";
    std::filesystem::create_directory_symlink(real, link);

    EXPECT_EQ(scopeName(std::nullopt, link), "your files");
    // The home folder is passed as the link, so the real path matches only after the link is
    // resolved. The next case matches as given.
    EXPECT_EQ(scopeName(FileURL(real, true), link), "Home");
    EXPECT_EQ(scopeName(FileURL(link, true), link), "Home");
    EXPECT_EQ(scopeName(FileURL("/Volumes/Photos", true), link), "Photos");
    // The root has no last component to use as a name, so the path itself is shown.
    EXPECT_EQ(scopeName(FileURL("/", true), link), "/");
    // A home folder that does not exist cannot be resolved. This must neither fail nor match, and
    // the folder keeps its own name.
    EXPECT_EQ(scopeName(FileURL("/elsewhere", true), "/no/such/home"), "elsewhere");
}

TEST(DuplicatesTexts, StatusMessageOfAStoppedOrFailedSearch) {
    // A cancelled search ignores the detail passed in. A failed one shows it, or a fixed sentence
    // when there is none, and the other states give no message even if a summary is present.
    EXPECT_EQ(statusMessage(AnalysisState::cancelled, "ignored"), "Search stopped. Nothing was changed.");
    EXPECT_EQ(statusMessage(AnalysisState::failed, "Duplicate analysis stopped: gone"),
              "Duplicate analysis stopped: gone");
    EXPECT_EQ(statusMessage(AnalysisState::failed, std::nullopt),
              "The comparison could not finish. Nothing was changed.");
    EXPECT_EQ(statusMessage(AnalysisState::completed, "summary"), std::nullopt);
    EXPECT_EQ(statusMessage(AnalysisState::notStarted, std::nullopt), std::nullopt);
}

// The four numbers share one type, so the compiler cannot catch a swap: candidates come before
// compared, and each count before its bytes.
DuplicateProgress comparingReport(std::int64_t candidates, std::int64_t candidateBytes, std::int64_t compared,
                                  std::int64_t comparedBytes, std::string path) {
    DuplicateProgress report;
    report.stage = DuplicateProgress::Stage::comparing;
    report.candidateCount = candidates;
    report.candidateBytes = candidateBytes;
    report.comparedCount = compared;
    report.comparedBytes = comparedBytes;
    report.currentPath = std::move(path);
    return report;
}

TEST(DuplicatesTexts, StagesAdvanceFromScanToComparison) {
    ScanProgress discovered;
    discovered.nodesDiscovered = 1234567;
    const SearchState scanning{.isScanning = true, .progress = discovered, .comparesAfterScan = true};
    auto rows = stageRows(scanning);
    EXPECT_EQ(rows[0].count, count(1234567) + " items");
    EXPECT_EQ(rows[0].state, StageState::now);
    EXPECT_EQ(rows[1].count, "");
    EXPECT_EQ(rows[2].state, StageState::todo);
    EXPECT_EQ(headline(scanning, "Home"), "Looking for copies in Home");
    EXPECT_EQ(subline(scanning), "Read-only. You can keep using your Mac.");
    // During the scan the total is still unknown, so there is no fraction.
    EXPECT_EQ(fraction(scanning), std::nullopt);

    // A scan started elsewhere, with no comparison announced.
    const SearchState plain{.isScanning = true};
    EXPECT_EQ(stageRows(plain)[0].count, "0 items");
    EXPECT_EQ(headline(plain, "Photos"), "Scanning Photos");
    EXPECT_EQ(subline(plain), "Read-only. When it finishes, you can compare it for copies here.");

    // With the scan over, the first row takes its count from treeCount. A default report counts as
    // the stage before comparing, so the second row is current and the third has no count yet.
    const SearchState sizes{.treeCount = 42, .duplicateBusy = true, .duplicateProgress = DuplicateProgress{}};
    rows = stageRows(sizes);
    EXPECT_EQ(rows[0].count, "42 items");
    EXPECT_EQ(rows[0].state, StageState::done);
    EXPECT_EQ(rows[1].count, "0 possible");
    EXPECT_EQ(rows[1].state, StageState::now);
    EXPECT_EQ(rows[2].count, "");
    EXPECT_EQ(stageValue(rows[2]), "Not started");
    EXPECT_EQ(stageValue(rows[0]), "Done, 42 items");

    const SearchState comparing{
        .treeCount = 42, .duplicateBusy = true, .duplicateProgress = comparingReport(9, 1000, 4, 999, "/Users/me/a")};
    rows = stageRows(comparing);
    EXPECT_EQ(rows[1].state, StageState::done);
    EXPECT_EQ(rows[2].count, "4 of 9");
    // The fraction goes by bytes, not files: 999 of 1000 is 99.9 percent, while 4 of 9 files would
    // be 44. It is rounded down, so 100 does not appear before the last byte is compared.
    EXPECT_EQ(progressValue(fraction(comparing)), "99 percent of contents compared");
    EXPECT_EQ(currentPath(comparing), "/Users/me/a");
}

TEST(DuplicatesTexts, EmptyCandidatesFillTheBar) {
    // With no candidate bytes the fraction would be 0 / 0, so it is set to a full bar instead.
    const SearchState empty{.duplicateBusy = true, .duplicateProgress = comparingReport(0, 0, 0, 0, "")};
    EXPECT_EQ(fraction(empty), 1.0);
    EXPECT_EQ(progressValue(fraction(empty)), "100 percent of contents compared");
    EXPECT_EQ(progressValue(std::nullopt), "Working");
}

TEST(DuplicatesTexts, HomeFolderIsWrittenAsATilde) {
    EXPECT_EQ(abbreviatingWithTilde("/home/me/Pictures/a b.jpg", "/home/me"), "~/Pictures/a b.jpg");
    EXPECT_EQ(abbreviatingWithTilde("/home/me", "/home/me"), "~");
    // The home path is only replaced where it ends at a path separator or at the end of the text.
    // A bare prefix check would turn this path into "~g/file".
    EXPECT_EQ(abbreviatingWithTilde("/home/meg/file", "/home/me"), "/home/meg/file");
    EXPECT_EQ(abbreviatingWithTilde("/srv/file", "/home/me"), "/srv/file");
}

}  // namespace
}  // namespace sorvel
