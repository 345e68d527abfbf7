#include "DuplicatesTestSupport.h"

#include "SorvelApp/Cleanup/Logic/CleanupResultText.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>

#include <linux/fs.h>

namespace sorvel {
namespace {

using namespace duplicates_testing;

using PathSets = std::set<std::set<std::string>>;

PathSets pathSets(const std::vector<DuplicateGroup>& groups) {
    PathSets sets;
    for (const DuplicateGroup& group : groups) {
        std::set<std::string> paths;
        for (const DuplicateFile& file : group.files) paths.insert(file.url.path);
        sets.insert(paths);
    }
    return sets;
}

// jdupes's groups of the folder, one path a line and a blank line between groups; none when it cannot run.
std::optional<PathSets> jdupesGroups(const std::string& root) {
    if (!fs::exists("/usr/bin/jdupes")) return std::nullopt;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("/usr/bin/jdupes -r -q '" + root + "'").c_str(), "r"),
                                               ::pclose);
    if (!pipe) return std::nullopt;
    PathSets sets;
    std::set<std::string> current;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), int(buffer.size()), pipe.get()) != nullptr) {
        std::string line(buffer.data());
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (line.empty()) {
            if (!current.empty()) sets.insert(current);
            current.clear();
        } else {
            current.insert(line);
        }
    }
    if (!current.empty()) sets.insert(current);
    return sets;
}

TEST_F(DuplicatesFixture, GroupsMatchJdupesAndNothingIsSelected) {
    defaults.set("preferredScanFolder", "");
    search();
    EXPECT_EQ(chooserStarts, (std::vector<std::optional<std::string>>{std::nullopt}));
    const PathSets found = pathSets(controller->groups());
    EXPECT_EQ(found.size(), 3u);
    EXPECT_TRUE(found.contains({root + "/odd/caf\xe9.bin", root + "/odd/na\xefve copy.bin"}));
    const DuplicateGroup* many = groupOf(root + "/many/copy 01.dat");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->files.size(), 30u);
    EXPECT_EQ(groupOf(root + "/links/original.txt"), nullptr);
    EXPECT_EQ(groupOf(root + "/empty/one"), nullptr);
    EXPECT_TRUE(controller->selected->empty());
    EXPECT_EQ(controller->phase(), DuplicatesPhase::results);

    const auto reference = jdupesGroups(root);
    if (!reference) GTEST_SKIP() << "jdupes is not installed";
    EXPECT_EQ(found, *reference);
}

TEST_F(DuplicatesFixture, KeeperChangesUnderTheLockAndLeavesTheSelection) {
    search();
    const std::string copy = root + "/docs copy/report copy.pdf";
    const DuplicateGroup before = *groupOf(copy);
    ASSERT_NE(before.keeper().url.path, copy);
    controller->setCopySelected(copy, true);
    const std::string other = before.files[1].url.path == copy ? before.files[2].url.path : before.files[1].url.path;
    controller->setCopySelected(other, true);

    controller->keepInstead(before, copy);
    EXPECT_TRUE(cleanup->busy.get());
    // While the change runs every card's commands wait.
    EXPECT_TRUE(controller->isBusy());
    settleCleanup();

    const DuplicateGroup* after = groupOf(copy);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->keeper().url.path, copy);
    EXPECT_EQ(after->id, before.id);
    EXPECT_EQ(controller->selected.get(), (DuplicateResults::Selection{other}));
    EXPECT_TRUE(cleanup->keepers().contains(copy));
    EXPECT_FALSE(cleanup->keepers().contains(before.keeper().url.path));
    EXPECT_EQ(featureActions(), (std::vector<std::string>{"choose_folder", "switch_keeper"}));

    // Another operation holds the lock: the press is counted and nothing changes.
    const auto held = cleanup->beginExternalOperation();
    ASSERT_TRUE(held);
    controller->keepInstead(*after, before.keeper().url.path);
    cleanup->endExternalOperation(*held);
    settleCleanup();
    EXPECT_EQ(groupOf(copy)->keeper().url.path, copy);
}

TEST_F(DuplicatesFixture, AKeeperWhoseCopyChangedStaysWithTheEnginesRefusal) {
    search();
    const DuplicateGroup before = *groupOf(root + "/odd/caf\xe9.bin");
    const std::string copy = before.files[1].url.path;
    writeFile(copy, 777, 'X');
    controller->keepInstead(before, copy);
    settleCleanup();
    EXPECT_EQ(groupOf(copy)->keeper().url.path, before.keeper().url.path);
    ASSERT_TRUE(cleanup->lastOutcome.get());
    ASSERT_EQ(cleanup->lastOutcome.get()->entries.size(), 1u);
    EXPECT_EQ(cleanup->lastOutcome.get()->entries[0].status, CleanupStatus::blocked);
    EXPECT_EQ(cleanup->lastOutcome.get()->entries[0].message.rfind("Keeper unchanged: ", 0), 0u);
}

TEST_F(DuplicatesFixture, SelectedCopiesAreDeletedThroughTheEngineWithTheirBytes) {
    search();
    const DuplicateGroup many = *groupOf(root + "/many/copy 01.dat");
    controller->toggleVisibleExtraCopies();
    EXPECT_EQ(controller->selected->size(), 29u + 2u + 1u);
    controller->toggleVisibleExtraCopies();
    EXPECT_TRUE(controller->selected->empty());

    const std::string first = many.files[1].url.path;
    const std::string second = many.files[2].url.path;
    controller->setCopySelected(first, true);
    controller->setCopySelected(second, true);
    controller->setCopySelected(many.keeper().url.path, true);  // never counted
    controller->deleteSelectedCopies();
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].urls.size(), 2u);
    EXPECT_EQ(confirmations[0].bytes, 4096);

    // The pairs were fixed when the confirmation opened.
    controller->setCopySelected(many.files[3].url.path, true);
    confirmations[0].onConfirm();
    settleCleanup();

    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(many.files[3].url.path));
    EXPECT_TRUE(fs::exists(many.keeper().url.path));
    ASSERT_TRUE(cleanup->lastOutcome.get());
    std::int64_t freed = 0;
    for (const auto& entry : cleanup->lastOutcome.get()->entries) {
        EXPECT_EQ(entry.status, CleanupStatus::deleted) << entry.message;
        freed += entry.bytes;
    }
    EXPECT_EQ(freed, 4096);
    EXPECT_TRUE(controller->selected->empty());
    const auto actions = featureActions();
    EXPECT_EQ(actions.back(), "clean_selection");
    // The deletion changed the scanned tree: the comparison is over, untouched groups included, until run again.
    EXPECT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::notStarted);
    EXPECT_TRUE(session->duplicateAnalysis.duplicates->empty());
    // The screen leaves the results at once; the tree's own update may still be under way.
    EXPECT_NE(controller->phase(), DuplicatesPhase::results);
}

// The result line's figure and icon follow what went: a copy that changed since the analysis, a copy gone and a copy
// the system refuses to remove stay out of the freed bytes, and any of them turns the icon to the warning.
TEST_F(DuplicatesFixture, TheResultCountsOnlyTheCopiesThatWent) {
    search();
    const DuplicateGroup many = *groupOf(root + "/many/copy 01.dat");
    ASSERT_GE(many.files.size(), 6u);
    const std::string changed = many.files[1].url.path, gone = many.files[2].url.path, locked = many.files[3].url.path;
    for (std::size_t i = 1; i < 6; ++i) controller->setCopySelected(many.files[i].url.path, true);
    controller->deleteSelectedCopies();
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].bytes, 5 * 2048);

    writeFile(changed, 2048, 'X');
    fs::remove(gone);
    // Locked with the immutable flag, where the file system has it: never removed.
    const bool lockable = testing::ReviewTree::setInodeFlags(locked, FS_IMMUTABLE_FL);
    confirmations[0].onConfirm();
    settleCleanup();
    if (lockable) testing::ReviewTree::setInodeFlags(locked, 0);

    const auto outcome = cleanup->lastOutcome.get();
    ASSERT_TRUE(outcome);
    std::int64_t went = 0;
    for (const auto& entry : outcome->entries) {
        // Gone before the run: refused, as the engine finds nothing to match.
        const bool present = fs::exists(entry.url.path) || entry.url.path == gone;
        EXPECT_EQ(entry.status == CleanupStatus::deleted, !present) << entry.url.path << ": " << entry.message;
        if (entry.status == CleanupStatus::deleted)
            went += 2048;
        else
            EXPECT_EQ(entry.bytes, 0) << entry.url.path;
    }
    EXPECT_EQ(outcome->deletedBytes(), went);
    EXPECT_EQ(went, (lockable ? 2 : 3) * 2048);
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_FALSE(CleanupResultText::allDeleted(*outcome));
    EXPECT_EQ(CleanupResultText::headline(*outcome),
              "Deleted about " + sharedByteCountFormatter().string(went) + " of files");
}

TEST_F(DuplicatesFixture, ABusySessionRefusesDeletionAndASearchClearsTheSelection) {
    search();
    const DuplicateGroup many = *groupOf(root + "/many/copy 01.dat");
    controller->setCopySelected(many.files[1].url.path, true);
    controller->deleteSelectedCopies();
    ASSERT_EQ(confirmations.size(), 1u);

    // A folder scan starts while the sheet is open: confirming deletes nothing and sends nothing.
    session->startScan(FileURL(root, true));
    EXPECT_TRUE(controller->selected->empty());
    const auto before = featureActions();
    confirmations[0].onConfirm();
    EXPECT_EQ(featureActions(), before);
    EXPECT_FALSE(cleanup->busy.get());
    settle(*session);
    EXPECT_TRUE(fs::exists(many.files[1].url.path));
}

TEST_F(DuplicatesFixture, StartActionsAndTheirEvents) {
    // Dismissing the panel scans nothing.
    defaults.set("preferredScanFolder", "/stale/folder");
    controller->chooseFolder();
    EXPECT_EQ(chooserStarts.back(), std::optional<std::string>("/stale/folder"));
    EXPECT_FALSE(session->isScanning.get());
    // "Scan again" without a scanned folder does nothing.
    controller->scanAgain();
    EXPECT_EQ(featureActions(), (std::vector<std::string>{"choose_folder", "picker_cancelled"}));

    // A plain scan offers the comparison; "Compare" runs it.
    scan();
    EXPECT_EQ(controller->phase(), DuplicatesPhase::start);
    EXPECT_TRUE(controller->hasScannedTree());
    EXPECT_EQ(controller->scopeName(), "tree");
    controller->compareCurrentScan();
    settle(*session);
    EXPECT_EQ(controller->phase(), DuplicatesPhase::results);

    // Cancelling a search that was to compare returns to the start with its message.
    controller->scanAgain();
    EXPECT_TRUE(session->duplicateAnalysis.comparesAfterScan.get());
    controller->cancelSearch();
    settle(*session);
    EXPECT_EQ(controller->phase(), DuplicatesPhase::start);
    EXPECT_EQ(controller->statusMessage(), "Search stopped. Nothing was changed.");
    EXPECT_EQ(featureActions(),
              (std::vector<std::string>{"choose_folder", "picker_cancelled", "compare", "start_scan"}));
}

}  // namespace
}  // namespace sorvel
