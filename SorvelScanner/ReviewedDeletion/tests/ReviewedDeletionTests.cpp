/*
 * Runs ReviewedDeletion on real trees: validate holds a captured manifest against the disk, and
 * remove validates first and then deletes children before their folders. Step hooks and a policy
 * that fires on a chosen validation place changes at exact moments between those stages. Outcomes
 * become text that separates a refusal before deletion from a failure after it began, with the
 * state of the files checked alongside. CleanupWork, which carries counts, phase and cancellation
 * through both stages, is also tested alone.
 */
#include "ReviewFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace sorvel {
namespace {

using testing::ReviewTree;
using testing::Unprivileged;
using Phase = CleanupWork::Snapshot::Phase;

// The DeletionFailure handler stands first so that its flags and reason reach the text; the
// general handler would reduce it to a message. The "refused:" prefix marks other exceptions.
std::string outcomeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const DeletionFailure& failure) {
        return "removed " + std::to_string(failure.removedContents()) + " denied " +
               std::to_string(failure.permissionDenied()) + ": " + failure.reason();
    } catch (const std::exception& error) {
        return std::string("refused: ") + error.what();
    }
    return "passed";
}

// ReviewPlan words the same finding differently, so a match also shows that ReviewedDeletion
// itself refused.
const std::string changedAfterReview =
    "refused: Files changed after review. Review this location again; other selected locations can continue.";

class ReviewedDeletionTest : public ::testing::Test {
protected:
    ReviewedDeletionTest() { tree.folder("home"); }
    FilePolicy policy() const { return FilePolicy({}, {}, tree.url("home", true)); }
    // The URL is marked as a folder even for a plain file, as in capture("single") below; the
    // identity read from disk carries the real type.
    ReviewedItem capture(const std::string& relative) {
        const FileURL url = tree.url(relative, true);
        return ReviewPlan::capture(url, FileIdentity::read(url), "Selected", policy(), false);
    }
    // Swaps the manifest, and optionally the volume, while keeping URL and reason. This gives
    // validate malformed manifests that a capture of the real folder would not produce.
    ReviewedItem with(const ReviewedItem& item, ReviewInventory inventory, std::optional<std::string> volume = {}) {
        return ReviewedItem(item.url(), item.reason(), volume.value_or(item.volumeID()), std::move(inventory));
    }
    ReviewTree tree;
};

TEST(CleanupWorkTest, CountsAndPhases) {
    CleanupWork work;
    const auto start = work.snapshot();
    EXPECT_EQ(start.phase, Phase::checking);
    EXPECT_EQ(start.currentName, "");
    EXPECT_EQ(start.checked, 0);
    EXPECT_EQ(start.deleted, 0);

    // The flag picks the counter: false adds to checked, true to deleted. Both feed the same
    // interval, 100 + 27 = 127, one short of the clock update.
    for (int i = 0; i < 100; ++i) work.record(false);
    for (int i = 0; i < 27; ++i) work.record(true);
    EXPECT_EQ(work.snapshot().lastActivity, start.lastActivity);  // 127 entries: the clock stays
    // Entry 128 is where the time may move. The comparison allows equality because two clock
    // readings can be the same.
    work.record(true);
    const auto at128 = work.snapshot();
    EXPECT_GE(at128.lastActivity, start.lastActivity);
    EXPECT_EQ(at128.checked, 100);
    EXPECT_EQ(at128.deleted, 28);

    // A new phase changes the name shown but keeps the counts, so progress runs on from checking
    // into deleting.
    work.phase(Phase::deleting, "Caches");
    const auto deleting = work.snapshot();
    EXPECT_EQ(deleting.phase, Phase::deleting);
    EXPECT_EQ(deleting.currentName, "Caches");
    EXPECT_EQ(deleting.checked, 100);
    EXPECT_EQ(deleting.deleted, 28);
    EXPECT_GE(deleting.lastActivity, at128.lastActivity);
}

// There are two separate ways to stop: a token passed with the call, and the object's own
// cancel().
TEST(CleanupWorkTest, Cancellation) {
    CleanupWork work;
    std::stop_source task;
    EXPECT_NO_THROW(work.checkCancellation(task.get_token()));
    task.request_stop();
    EXPECT_THROW(work.checkCancellation(task.get_token()), CancellationError);
    // The stopped token is not remembered. A call without it passes until cancel() is used.
    EXPECT_NO_THROW(work.checkCancellation());
    work.cancel();
    // Cancelling must be seen from another thread, as the one asking to stop need not be the one
    // doing the work. The join comes before the object is used again here.
    std::thread other([&] { EXPECT_THROW(work.checkCancellation(), CancellationError); });
    other.join();
    // Throwing does not use up the cancellation; later checks throw too.
    EXPECT_THROW(work.checkCancellation(), CancellationError);
}

// Unlinking one name of a file lowers its link count and renews its change time. matches allows
// exactly that pair, so that removing one reviewed name does not make the other look altered.
TEST(ReviewedDeletionMatchTest, OtherNamesOfTheSameFile) {
    FileIdentity reviewed;
    reviewed.mode = S_IFREG | 0644;
    reviewed.links = 2;
    reviewed.changedSeconds = 10;
    FileIdentity present = reviewed;
    EXPECT_TRUE(ReviewedDeletion::matches(present, reviewed));
    // From 2 links at time 10 to 1 link at time 11 is what an unlink leaves behind.
    present.links = 1;
    present.changedSeconds = 11;
    EXPECT_TRUE(ReviewedDeletion::matches(present, reviewed));
    // The lower link count excuses the change time but no other difference; one byte of size is
    // enough to refuse.
    present.size = 1;
    EXPECT_FALSE(ReviewedDeletion::matches(present, reviewed));
    present = reviewed;
    present.links = 1;
    present.changedSeconds = 9;  // a change time that went back is a change
    EXPECT_FALSE(ReviewedDeletion::matches(present, reviewed));
    present = reviewed;
    // More links than reviewed means that a name was added, which no removal explains.
    present.links = 3;
    EXPECT_FALSE(ReviewedDeletion::matches(present, reviewed));
    // For folders the count gets no leeway: 2 against 1 is refused even with the same times.
    FileIdentity folder = reviewed;
    folder.mode = S_IFDIR | 0755;
    FileIdentity fewer = folder;
    fewer.links = 1;
    EXPECT_FALSE(ReviewedDeletion::matches(fewer, folder));
}

TEST_F(ReviewedDeletionTest, ValidateWalksTheManifest) {
    tree.file("item/a/b");
    const auto item = capture("item");
    CleanupWork work;
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(item, policy(), false, &work); }), "passed");
    // The root, a and a/b.
    EXPECT_EQ(work.snapshot().checked, 3);
    EXPECT_EQ(work.snapshot().currentName, "item");

    // Real identities are reused below, so a case fails because of its keys or volume and not
    // because the files differ.
    const FileIdentity root = item.inventory().at("");
    const FileIdentity a = item.inventory().at("a");
    const FileIdentity b = item.inventory().at("a/b");
    struct Case {
        std::string name;
        ReviewedItem item;
        std::string outcome;
    };
    // Also expected for a manifest that is empty or lacks the "" entry, since without a root there
    // is nothing to tie the item to its place.
    const std::string volumeText =
        "refused: The reviewed volume is unavailable or changed. Review this location again.";
    // Keys become paths beneath the item during removal. An empty component or ".." could lead
    // elsewhere, and a child without its parent would have no checked folder to be reached
    // through.
    const std::vector<Case> cases = {
        {"other volume", with(item, item.inventory(), "elsewhere"), volumeText},
        {"empty", with(item, {}), volumeText},
        {"no root", with(item, {{"a", a}}), volumeText},
        {"doubled slash", with(item, {{"", root}, {"a", a}, {"a//b", b}}), "refused: Invalid reviewed path."},
        {"dot dot", with(item, {{"", root}, {"../x", b}}), "refused: Invalid reviewed path."},
        {"missing parent", with(item, {{"", root}, {"a/b", b}}), "refused: Incomplete reviewed manifest."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(c.item, policy(), false); }), c.outcome) << c.name;

    FilePolicy keeping = policy();
    tree.file("keeper");
    FileIdentity stale = tree.identity("keeper");
    // The keeper now seems to be another file, so deleting its duplicates might lose the last good
    // copy. remove must stop before it touches the item.
    stale.inode += 1;
    keeping.setKeepers({{tree / "keeper", stale}});
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, keeping); }),
              "refused: A duplicate keeper changed. Analyze again.");
    EXPECT_TRUE(tree.exists("item/a/b"));

    // An entry that the manifest does not know refuses the item, and so does a reviewed entry that
    // has gone missing further down.
    tree.file("item/a/new");
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(item, policy(), false); }), changedAfterReview);
    std::filesystem::remove(tree / "item/a/new");
    std::filesystem::remove(tree / "item/a/b");
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(item, policy(), false); }), changedAfterReview);
}

TEST_F(ReviewedDeletionTest, AFolderChangingWhileItsEntriesAreCheckedStopsTheCheck) {
    tree.file("item/a");
    const auto item = capture("item");
    // The second validation of the folder falls while its entries are being compared, too late for
    // a check made just at opening.
    const FilePolicy p =
        testing::changingOnValidation(policy(), item.url(), 2, [&] { tree.file("item/dropped in meanwhile"); });
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, p); }),
              "refused: Folder changed while checking the reviewed files.");
    // The change came up during the check, so even the reviewed file is still there.
    EXPECT_TRUE(tree.exists("item/a"));
}

TEST_F(ReviewedDeletionTest, AnotherOwnersFileInAFolderOthersMayChangeIsNotRemovedWithItsRights) {
    // The removal acts for another account (as the administrator helper does for its caller): a file that
    // account does not own, in a folder anyone may change, could have been put there to be removed with its
    // rights.
    tree.file("item/open/file");
    ASSERT_EQ(::chmod((tree / "item/open").c_str(), 0777), 0);
    const auto item = capture("item");
    FilePolicy p = policy();
    // Adding one yields an account that does not own these files, whoever runs the test.
    p.systemJunkAccess = ProtectedBundleAccess{::getuid() + 1};
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(item, p, false); }),
              "refused: A protected file sits in a folder you can change.");
    // Closing the folder does not revive the item. Its manifest holds 0777, so it would have to be
    // captured again.
    ASSERT_EQ(::chmod((tree / "item/open").c_str(), 0755), 0);
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::validate(item, p, false); }), changedAfterReview)
        << "the mode is part of what was reviewed";
}

TEST_F(ReviewedDeletionTest, RemovingOneNameOfAFileLeavesTheOtherReviewedName) {
    if (::getuid() != 0) GTEST_SKIP() << "hard links pass the policy only in trusted places; runs as root in CI";
    tree.file("Some.app/Contents/Info.plist", testing::infoPlist("com.example.some"));
    tree.file("Some.app/Contents/x");
    tree.folder("kept");
    // The second name lies outside the bundle, so x is recorded with two links although the
    // manifest holds one of its names.
    ASSERT_EQ(::link((tree / "Some.app/Contents/x").c_str(), (tree / "kept/y").c_str()), 0);
    FilePolicy p = policy();
    p.applicationBundleRoot = tree.url("Some.app", true);
    const FileURL url = tree.url("Some.app", true);
    const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "Uninstall", p, false);
    // x now has one link and a newer change time. The removal passes because matches accepts that
    // pair.
    ASSERT_EQ(::unlink((tree / "kept/y").c_str()), 0);
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, p); }), "passed");
    EXPECT_FALSE(tree.exists("Some.app"));
}

TEST_F(ReviewedDeletionTest, RemovesChildrenBeforeTheirFolder) {
    tree.file("item/a");
    tree.file("item/b/c");
    const auto item = capture("item");
    std::vector<std::string> order;
    CleanupWork work;
    // Records two moments per folder: when it is reached and when it is about to be removed. Other
    // steps are ignored.
    auto hook = [&](ReviewedDeletion::Step step, const std::string& key) {
        if (step == ReviewedDeletion::Step::beforeEntry) order.push_back(key);
        if (step == ReviewedDeletion::Step::beforeFolderRemoval) order.push_back(key + " (folder)");
    };
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, policy(), &work, {}, hook); }), "passed");
    // Folders are reached before their contents and removed after them, since a folder must be
    // empty to go. The entry " (folder)" is the root, whose key is "".
    EXPECT_EQ(order, (std::vector<std::string>{"", "a", "b", "b/c", "b (folder)", " (folder)"}));
    EXPECT_FALSE(tree.exists("item"));
    // a, b/c, b and the item itself.
    EXPECT_EQ(work.snapshot().deleted, 4);
    EXPECT_EQ(work.snapshot().phase, Phase::deleting);
}

TEST_F(ReviewedDeletionTest, AuthorizationRunsAroundTheValidation) {
    tree.file("item/a");
    const auto item = capture("item");
    int calls = 0;
    EXPECT_EQ(outcomeOf([&] {
                  ReviewedDeletion::remove(item, policy(), nullptr, [&] {
                      // The first call passes and the second throws. As a is still there
                      // afterwards, the second call comes before the first deletion, so permission
                      // withdrawn during the validation still counts.
                      if (++calls == 2) throw ReviewFailure("Not authorised.");
                  });
              }),
              "refused: Not authorised.");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(tree.exists("item/a"));
}

TEST_F(ReviewedDeletionTest, FileDroppedIntoAFolderAfterValidation) {
    tree.file("item/a");
    tree.file("item/b/c");
    const auto item = capture("item");
    // Dropped once b passed its own check and was opened.
    auto hook = [&](ReviewedDeletion::Step step, const std::string& key) {
        // At this step b has been checked and opened, so the new file can no longer be caught by
        // comparing b with the manifest. What stops the removal is that a folder with something
        // left in it cannot be removed.
        if (step == ReviewedDeletion::Step::folderOpened && key == "b") tree.file("item/b/dropped");
    };
    // Here "removed 1" says that something was deleted and is no count: b/c is gone as well as a
    // by the time b is to be removed.
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, policy(), nullptr, {}, hook); }),
              "removed 1 denied 0: Some contents were permanently deleted before the operation stopped. Folder could "
              "not be removed; it may have changed or become inaccessible.");
    EXPECT_TRUE(tree.exists("item/b/dropped"));
    // Deletions made before the stop are final; nothing puts a back.
    EXPECT_FALSE(tree.exists("item/a"));
}

TEST_F(ReviewedDeletionTest, FirstEntryReplacedAfterValidation) {
    tree.file("item/a");
    tree.file("item/b");
    const auto item = capture("item");
    auto hook = [&](ReviewedDeletion::Step step, const std::string&) {
        // This step comes after the whole check has passed, so the swap can be noticed only by the
        // second look at the entry during removal.
        if (step != ReviewedDeletion::Step::validated) return;
        std::filesystem::remove(tree / "item/a");
        tree.file("item/a", "other");
    };
    // a is the first child, so nothing had been deleted yet. The text says so, and b is left alone
    // instead of being deleted past a mismatch.
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, policy(), nullptr, {}, hook); }),
              "removed 0 denied 0: No deletion was confirmed. Files changed; deletion stopped.");
    EXPECT_TRUE(tree.exists("item/b"));
}

TEST_F(ReviewedDeletionTest, TwoNamesOfOneFileInTheManifest) {
    if (::getuid() != 0) GTEST_SKIP() << "hard links pass the policy only where ownership allows; runs as root in CI";
    tree.file("Some.app/Contents/Info.plist", testing::infoPlist("com.example.some"));
    tree.file("Some.app/Contents/x");
    ASSERT_EQ(::link((tree / "Some.app/Contents/x").c_str(), (tree / "Some.app/Contents/y").c_str()), 0);
    FilePolicy p = policy();
    p.applicationBundleRoot = tree.url("Some.app", true);
    const FileURL url = tree.url("Some.app", true);
    const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "Uninstall", p, false);
    // Both names count the same file. Deleting one drops the other from 2 links to 1 while the
    // removal is still running, so a strict comparison would stop it halfway.
    EXPECT_EQ(item.inventory().at("Contents/x").links, 2u);
    EXPECT_EQ(outcomeOf([&] { ReviewedDeletion::remove(item, p); }), "passed");
    EXPECT_FALSE(tree.exists("Some.app"));
}

TEST_F(ReviewedDeletionTest, UnwritableFoldersAsAnUnprivilegedUser) {
    Unprivileged::handOver(tree.path());
    const std::string report = Unprivileged::run([&](const auto&) {
        tree.file("item/sub/f");
        tree.file("single");
        ::chmod((tree / "item/sub").c_str(), 0555);
        const auto item = capture("item");
        const auto single = capture("single");
        // Reads the folders out of the manifest and tests them for write access. sub at 0555 is
        // refused, while single holds no folder and passes.
        std::string result = outcomeOf([&] { ReviewedDeletion::checkWritableFolders(item); }) + "|";
        result += outcomeOf([&] { ReviewedDeletion::checkWritableFolders(single); }) + "|";
        // The last argument turns the writability check on. With false the same item passes, since
        // its files are unchanged.
        result += outcomeOf([&] { ReviewedDeletion::validate(item, policy(), true); }) + "|";
        result += outcomeOf([&] { ReviewedDeletion::validate(item, policy(), false); });
        ::chmod((tree / "item/sub").c_str(), 0755);
        return result;
    });
    EXPECT_EQ(report, "refused: A selected folder is not writable. No files were deleted.|passed|"
                      "refused: A selected folder changed or is not writable. No files were deleted.|passed");
}

TEST_F(ReviewedDeletionTest, RootOwnedFileInAFolderTheUserMayNotWrite) {
    if (::getuid() != 0) GTEST_SKIP() << "needs a root-owned file";
    const auto user = Unprivileged::subjectUser();
    ASSERT_TRUE(user);
    tree.file("Locked.app/Contents/Info.plist", testing::infoPlist("com.example.locked"));
    tree.file("Locked.app/Contents/Resources/r");
    // The hand-over is called for the tree, the bundle and Contents, but not for Resources, which
    // stays with root.
    Unprivileged::handOver(tree.path());
    Unprivileged::handOver(tree / "Locked.app");
    Unprivileged::handOver(tree / "Locked.app/Contents");
    // The bundle belongs to the user, its Resources folder and file to root.
    const std::string report = Unprivileged::run([&](const auto&) {
        FilePolicy p({}, {}, tree.url("home", true));
        p.applicationBundleRoot = tree.url("Locked.app", true);
        p.protectedBundleAccess = ProtectedBundleAccess{::getuid()};
        const FileURL url = tree.url("Locked.app/Contents/Resources", true);
        const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "", p, false);
        // Removal is used directly to get past the validation in remove, which would refuse
        // earlier. This way the failing unlink itself is observed.
        ReviewedDeletion::Removal removal(item, nullptr);
        const std::string outcome = outcomeOf([&] {
            // withParent supplies an open parent folder and the last name, so the entry is
            // addressed relative to a descriptor. The key "" starts at the item's root.
            FileIdentity::withParent(
                url, [&](int parent, const std::string& name) { removal.removeEntry(parent, name, ""); });
        });
        // At this level the exception is a plain refusal. What happened is kept in the Removal
        // object: nothing removed, permission denied.
        return outcome + " (removed " + std::to_string(removal.removedAny()) + " denied " +
               std::to_string(removal.permissionDenied()) + ")";
    });
    EXPECT_EQ(report, "refused: File could not be deleted with the current permissions. (removed 0 denied 1)");
    EXPECT_TRUE(tree.exists("Locked.app/Contents/Resources/r"));

    const std::string wrapped = Unprivileged::run([&](const auto&) {
        FilePolicy p({}, {}, tree.url("home", true));
        p.applicationBundleRoot = tree.url("Locked.app", true);
        p.protectedBundleAccess = ProtectedBundleAccess{::getuid()};
        const FileURL url = tree.url("Locked.app/Contents/Resources", true);
        const auto item = ReviewPlan::capture(url, FileIdentity::read(url), "", p, false);
        // The same item through the full path. The text equals that of validate with its
        // writability flag set, so remove asks for writable folders before it deletes.
        return outcomeOf([&] { ReviewedDeletion::remove(item, p); });
    });
    EXPECT_EQ(wrapped, "refused: A selected folder changed or is not writable. No files were deleted.");
}

}  // namespace
}  // namespace sorvel
