#include "EngineHarness.h"

#include "SorvelScanner/Cleanup/CleanupChecks.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/ReviewedDeletion/DeletionFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "platform/VolumeIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::EngineHarness;
using Lines = std::vector<std::string>;
using Result = ProtectedUninstall::Result;

// An uninstall validates its whole selection before it touches anything, so one stale item blocks
// the app and its data alike. The item at fault carries its own reason and the other one the
// general "stopped" text; when the app itself is stale, both carry the app's reason.
TEST(CleanupUninstallTest, AllOrNothing) {
    const std::string stopped = "Uninstall stopped before making changes because its selection could not be validated.";
    const std::string changed =
        "Uninstall stopped before making changes: The selected application changed or is protected. Refresh the "
        "inventory.";
    // The two flags choose which request gets a wrong expected identity. Outcome lists the app
    // first, whatever the order of the requests.
    struct Case {
        std::string name;
        bool staleApp;
        bool staleData;
        Lines outcome;
    };
    const std::vector<Case> cases = {
        {"every item passes",
         false,
         false,
         {"Tool.app deleted 0: " + deletedText, "home/Library/Caches/com.example.tool deleted 0: " + deletedText}},
        {"one data item refused",
         false,
         true,
         {"Tool.app blocked 0: " + stopped,
          "home/Library/Caches/com.example.tool blocked 0: Not deleted: The item changed since the scan. Rescan before "
          "reviewing it."}},
        {"the app was replaced",
         true,
         false,
         {"Tool.app blocked 0: " + changed, "home/Library/Caches/com.example.tool blocked 0: " + changed}},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.tree.file("Tool.app/Contents/Info.plist", testing::infoPlist("com.example.tool"));
        h.tree.file("home/Library/Caches/com.example.tool/cache.db");
        // Not administrator-owned here: the ordinary removal takes the bundle.
        h.privilegedRemoval = CleanupCoordinator::PrivilegedRemoval{
            [] { return false; }, {}, {}, FileURL("/Applications", true), FileURL("/Library", true), 4242};
        h.make();
        const FileURL app = h.tree.url("Tool.app", true);
        auto bundle = h.request("Tool.app");
        auto data = h.request("home/Library/Caches/com.example.tool");
        // Both requests name the same owner and bundle root, which ties the cache folder to the
        // app being uninstalled.
        for (auto* request : {&bundle, &data}) {
            request->ownerBundleID = "com.example.tool";
            request->applicationBundleRoot = app;
        }
        // The files stay as they are and the expectation is shifted instead: one nanosecond on the
        // change time, or one on the inode, is enough for the item to count as changed since the
        // scan.
        if (c.staleApp) bundle.expected.changedNanoseconds += 1;
        if (c.staleData) data.expected.inode += 1;
        // The data request is given first; the application runs first.
        EXPECT_EQ(describe(h.clean({data, bundle}, app), h.tree.path()), c.outcome) << c.name;
        // The bundle may be gone in the first row alone. With either flag set it must still be on
        // disk, even where the app's own request was in order.
        EXPECT_EQ(h.tree.exists("Tool.app"), c.staleApp || c.staleData) << c.name;
    }
}

// A Mac-wide cache goes through removeSystem, and each way the helper can answer or fail maps to
// one status and message. An ordinary file in the same selection is deleted in every row, so
// trouble with the helper doesn't hold up the rest.
TEST(CleanupPrivilegedTest, MacWideItemsThroughTheHelper) {
    const std::string notConfirmed =
        "Deletion not confirmed: The administrator helper stopped responding, so Sorvel can't confirm what was "
        "deleted. Refresh the inventory.";
    const std::string needsHelper =
        "Not deleted: Mac-wide caches, logs and leftovers need Sorvel's administrator helper. Turn it on in Settings › "
        "Scan & safety, then try again.";
    // A null helper means the engine must not get as far as calling it; the call count below is
    // derived from that.
    struct Case {
        std::string name;
        bool installed;
        bool ready;
        std::function<Result()> helper;
        std::string outcome;
    };
    // The flag in the middle of Result separates two kinds of failure. {failed, true} says
    // something was already removed and becomes unconfirmed, while {failed, false} becomes failed.
    // Likewise an OutcomeUnknown exception ends as unconfirmed, since the deletion may have
    // happened, but a ReviewFailure ends as blocked. The requested 9 bytes are credited for a
    // confirmed deletion; the other rows report 0.
    const std::vector<Case> cases = {
        {"deleted", true, true,
         [] {
             return Result{Result::Status::deleted, true, ""};
         },
         "deleted 9: " + deletedText},
        {"partly removed", true, true,
         [] {
             return Result{Result::Status::failed, true, "Stopped halfway."};
         },
         "unconfirmed 0: Not deleted or deletion incomplete: Stopped halfway."},
        {"failed", true, true,
         [] {
             return Result{Result::Status::failed, false, "Nothing moved."};
         },
         "failed 0: Not deleted or deletion incomplete: Nothing moved."},
        {"refused", true, true,
         [] {
             return Result{Result::Status::refused, false, "The helper says no."};
         },
         "blocked 0: Not deleted or deletion incomplete: The helper says no."},
        {"permission denied", true, true,
         [] {
             return Result{Result::Status::permissionDenied, false, ""};
         },
         "failed 0: Not deleted or deletion incomplete: macOS didn't allow the administrator helper to delete this "
         "item. Nothing was deleted."},
        {"answer lost", true, true, []() -> Result { throw ProtectedUninstall::OutcomeUnknown(); },
         "unconfirmed 0: " + notConfirmed},
        {"not reached", true, true, []() -> Result { throw ReviewFailure("The administrator helper isn't running."); },
         "blocked 0: Not deleted or deletion incomplete: The administrator helper isn't running."},
        {"not ready", true, false, nullptr, "blocked 0: " + needsHelper},
        {"not installed", false, false, nullptr, "blocked 0: " + needsHelper},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.tree.file("Library/Caches/com.vendor.cache/blob");
        h.tree.file("plain");
        int calls = 0;
        // Without an installed helper the harness keeps its own default for privilegedRemoval, and
        // the expected text is the same as for a helper that is not ready.
        if (c.installed) {
            CleanupCoordinator::PrivilegedRemoval helper;
            // Copies the flag into the callback, whereas removeSystem below refers to the loop's
            // own calls and c.
            helper.isReady = [ready = c.ready] { return ready; };
            helper.removeSystem = [&](const ReviewedItem&, SystemJunk::Kind kind) {
                ++calls;
                EXPECT_EQ(kind, SystemJunk::Kind::cache);
                return c.helper();
            };
            helper.library = h.tree.url("Library", true);
            // The tree's files belong to the account running the test, so that account has to
            // stand for root here.
            helper.rootOwner = ::getuid();
            h.privilegedRemoval = helper;
        }
        h.make();
        auto item = h.request("Library/Caches/com.vendor.cache", 9);
        // Marks the request as a Mac-wide item of this kind; the callback checks that the same
        // kind reaches the helper.
        item.systemJunk = SystemJunk::Kind::cache;
        // The system item is given first, yet the expected lines put the plain file first.
        const auto outcome = h.clean({item, h.request("plain")});
        EXPECT_EQ(describe(outcome, h.tree.path()),
                  (Lines{"plain deleted 0: " + deletedText, "Library/Caches/com.vendor.cache " + c.outcome}))
            << c.name;
        EXPECT_EQ(calls, c.helper ? 1 : 0) << c.name;
        EXPECT_TRUE(h.tree.exists("Library/Caches/com.vendor.cache/blob")) << c.name;
    }
}

// An app owned by the administrator goes through the helper's remove callback, and its data
// follows only after a confirmed removal. Refusals found before any removal give the data the
// "stopped" text. Once a removal has been attempted and not confirmed, the data is kept with the
// "retained" text instead.
TEST(CleanupPrivilegedTest, AdministratorOwnedAppsThroughTheHelper) {
    const std::string stopped = "Uninstall stopped before making changes because its selection could not be validated.";
    const std::string retained = "App removal was not confirmed. Associated data was retained.";
    const std::string needsHelper =
        "blocked 0: Not deleted: This app was installed with administrator rights. Set up Sorvel's administrator "
        "helper in Apps, then try again.";
    struct Case {
        std::string name;
        bool installed = true;
        std::vector<bool> readiness;  // what isReady answers, call after call; the last answer repeats
        std::function<Result()> helper;
        std::string app;
        std::string data;
        bool elsewhere = false;  // the applications folder is another one
        bool runningAsOwner = false;  // Sorvel runs as the administrator, so the bundle is its own
    };
    // "Turned off before the removal" depends on readiness being asked twice: {true, false} passes
    // validation, then fails when the removal is due. That is why its data line says retained,
    // where "helper off" with {false} says stopped. The last row points the applications folder
    // elsewhere too, but the bundle belongs to the running account, so it is removed the ordinary
    // way and that folder doesn't matter.
    const std::vector<Case> cases = {
        {"no helper", false, {}, nullptr, needsHelper, "blocked 0: " + stopped},
        {"helper off", true, {false}, nullptr, needsHelper, "blocked 0: " + stopped},
        {"not directly in the applications folder",
         true,
         {true},
         nullptr,
         "blocked 0: Not deleted: Only apps directly in the Applications folder can be removed with administrator "
         "rights.",
         "blocked 0: " + stopped,
         true},
        {"turned off before the removal",
         true,
         {true, false},
         nullptr,
         "blocked 0: Not deleted or deletion incomplete: Sorvel's administrator helper isn't set up. Nothing was "
         "deleted.",
         "blocked 0: " + retained},
        {"removed",
         true,
         {true},
         [] {
             return Result{Result::Status::deleted, true, ""};
         },
         "deleted 7: " + deletedText,
         "deleted 0: " + deletedText},
        {"macOS refused",
         true,
         {true},
         [] {
             return Result{Result::Status::permissionDenied, false, ""};
         },
         "failed 0: Not deleted or deletion incomplete: macOS didn't allow the administrator helper to delete this "
         "app. In System Settings → Privacy & Security → App Management, allow Sorvel, then try again.",
         "blocked 0: " + retained},
        {"partly removed",
         true,
         {true},
         [] {
             return Result{Result::Status::failed, true, "Stopped halfway."};
         },
         "unconfirmed 0: Not deleted or deletion incomplete: Stopped halfway.",
         "blocked 0: " + retained},
        {"answer lost",
         true,
         {true},
         []() -> Result { throw ProtectedUninstall::OutcomeUnknown(); },
         "unconfirmed 0: Deletion not confirmed: The administrator helper stopped responding, so Sorvel can't "
         "confirm what was deleted. Refresh the inventory.",
         "blocked 0: " + retained},
        {"running as the administrator, outside the applications folder",
         true,
         {true},
         nullptr,
         "deleted 7: " + deletedText,
         "deleted 0: " + deletedText,
         true,
         true},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.tree.file("Applications/Tool.app/Contents/Info.plist", testing::infoPlist("com.example.tool"));
        h.tree.folder("Other");
        h.tree.file("home/Library/Caches/com.example.tool/cache.db");
        std::size_t readinessChecks = 0;
        int removals = 0;
        CleanupCoordinator::PrivilegedRemoval helper;
        // Pointing at "Other" leaves the bundle where it is but no longer directly inside the
        // configured applications folder.
        helper.applications = h.tree.url(c.elsewhere ? "Other" : "Applications", true);
        helper.rootOwner = ::getuid();  // the bundle's owner stands for the administrator here
        // Adding one gives an account that differs from the bundle's owner, so the bundle counts
        // as someone else's. With the same number the engine may delete it itself.
        helper.runningAccount = c.runningAsOwner ? ::getuid() : ::getuid() + 1;
        // When not installed, the folders and accounts are still filled in and just the callbacks
        // stay unset.
        if (c.installed) {
            helper.isReady = [&] {
                // Clamps the call number to the last answer: for {true, false}, calls 0, 1 and 2
                // read indexes 0, 1 and 1. A row that is installed needs at least one answer,
                // because size() - 1 on an empty vector wraps around and at(0) would then throw.
                const bool ready = c.readiness.at(std::min(readinessChecks, c.readiness.size() - 1));
                ++readinessChecks;
                return ready;
            };
            helper.remove = [&](const ReviewedItem&, const std::string& bundleID) {
                ++removals;
                EXPECT_EQ(bundleID, "com.example.tool");
                return c.helper();
            };
        }
        h.privilegedRemoval = helper;
        h.make();
        const FileURL app = h.tree.url("Applications/Tool.app", true);
        auto bundle = h.request("Applications/Tool.app", 7);
        auto data = h.request("home/Library/Caches/com.example.tool");
        for (auto* request : {&bundle, &data}) {
            request->ownerBundleID = "com.example.tool";
            request->applicationBundleRoot = app;
        }
        EXPECT_EQ(describe(h.clean({data, bundle}, app), h.tree.path()),
                  (Lines{"Applications/Tool.app " + c.app, "home/Library/Caches/com.example.tool " + c.data}))
            << c.name;
        // One removal is expected exactly where the row supplies a helper answer; a second call or
        // a call in a refused row fails the test.
        EXPECT_EQ(removals, c.helper ? 1 : 0) << c.name;
        // Only the row that runs as the owner really deletes the bundle. In the "removed" row the
        // helper merely says so, and the files stay.
        EXPECT_EQ(h.tree.exists("Applications/Tool.app/Contents/Info.plist"), !c.runningAsOwner) << c.name;
    }
}

// An administrator is not root: the folders that hold what the helper removes are root's alone, as on a real system.
// Run as the unprivileged test user, the engine hands a reviewed bundle and a Mac-wide item to the helper, and still
// refuses what its own account would delete from a folder it cannot write.
TEST(CleanupPrivilegedTest, AnAccountThatCannotWriteTheirFoldersHandsRootsItemsToTheHelper) {
    // Changing owners to root and then acting as another user takes root rights, so the test is
    // skipped for any other effective user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root-owned folders beside the test user's; CI runs as root";
    EngineHarness h;
    h.tree.file("home/Library/Caches/com.example.tool/cache.db");
    h.tree.file("locked/mine");
    const auto user = testing::Unprivileged::subjectUser();
    ASSERT_TRUE(user);
    // Must come before the root-owned files are made. Run later, it would hand the bundle and the
    // vendor cache to the test user as well.
    testing::chownTree(h.tree.path(), user->pw_uid);
    // Root's, with parents only root can write; "locked" holds a file of the user's.
    ::chown((h.tree / "locked").c_str(), 0, 0);
    // Created by the root process after the change of owner, so these two trees keep root as their
    // owner.
    h.tree.file("Applications/Tool.app/Contents/Info.plist", testing::infoPlist("com.example.tool"));
    h.tree.file("Library/Caches/com.vendor.cache/blob");
    // The body runs as the test user and returns everything as text: the described outcomes first,
    // then the names handed to the helper. The comparison is made outside on that one string.
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        std::vector<std::string> handed;
        CleanupCoordinator::PrivilegedRemoval helper;
        helper.isReady = [] { return true; };
        helper.remove = [&](const ReviewedItem& item, const std::string&) {
            handed.push_back(item.url().lastPathComponent());
            return Result{Result::Status::deleted, true, ""};
        };
        helper.removeSystem = [&](const ReviewedItem& item, SystemJunk::Kind) {
            handed.push_back(item.url().lastPathComponent());
            return Result{Result::Status::deleted, true, ""};
        };
        helper.applications = h.tree.url("Applications", true);
        helper.library = h.tree.url("Library", true);
        // Real root this time, not the current account standing in for it as in the tests above.
        helper.rootOwner = 0;
        h.privilegedRemoval = helper;
        h.make();
        const FileURL app = h.tree.url("Applications/Tool.app", true);
        // The bundle as the uninstall inspection reviewed it.
        auto bundle = h.request("Applications/Tool.app", 7);
        // getuid() is read inside the callback, so the review is made for the unprivileged user
        // and not for root.
        bundle.reviewedItem = testing::reviewApplication(app, h.tree.url("home", true), ::getuid());
        auto data = h.request("home/Library/Caches/com.example.tool");
        for (auto* request : {&bundle, &data}) {
            request->ownerBundleID = "com.example.tool";
            request->applicationBundleRoot = app;
        }
        auto system = h.request("Library/Caches/com.vendor.cache", 9);
        system.systemJunk = SystemJunk::Kind::cache;
        std::string lines;
        // Two separate runs: the uninstall with its app, then an ordinary selection without one.
        for (const auto& line : describe(h.clean({data, bundle}, app), h.tree.path())) lines += line + "\n";
        for (const auto& line : describe(h.clean({system, h.request("locked/mine")}), h.tree.path()))
            lines += line + "\n";
        for (const auto& name : handed) lines += "handed " + name + "\n";
        return lines;
    });
    // Deleting a file needs write access to its folder, not to the file. So "locked/mine" fails
    // although the user owns it, and it isn't passed to the helper: just the bundle and the vendor
    // cache appear as handed.
    EXPECT_EQ(report, "Applications/Tool.app deleted 7: " + deletedText + "\n" +
                          "home/Library/Caches/com.example.tool deleted 0: " + deletedText + "\n" +
                          "locked/mine failed 0: Not deleted or deletion incomplete: The parent folder is not "
                          "writable.\n" +
                          "Library/Caches/com.vendor.cache deleted 9: " + deletedText + "\n" +
                          "handed Tool.app\nhanded com.vendor.cache\n");
    EXPECT_TRUE(h.tree.exists("locked/mine"));
}

// Even with a working helper configured, a selection of ordinary items must not ask whether it is
// ready, let alone use it.
TEST(CleanupPrivilegedTest, OrdinaryItemsNeverAskTheHelper) {
    EngineHarness h;
    h.tree.file("plain/a");
    h.tree.file("loose");
    int readinessChecks = 0;
    CleanupCoordinator::PrivilegedRemoval helper;
    helper.isReady = [&] {
        ++readinessChecks;
        return true;
    };
    h.privilegedRemoval = helper;
    h.make();
    EXPECT_EQ(describe(h.clean({h.request("plain"), h.request("loose")}), h.tree.path()),
              (Lines{"plain deleted 0: " + deletedText, "loose deleted 0: " + deletedText}));
    EXPECT_EQ(readinessChecks, 0);
}

// Sets up a move that is finished and tested: one copy on the drive, the backup still in the home
// folder, and an active journal describing both. The tests retire that backup through the engine.
class CleanupRetirementTest : public ::testing::Test {
protected:
    CleanupRetirementTest() {
        h.tree.file("drive/Sorvel/Stuff/a.txt", "kept");
        h.tree.file("home/Stuff.Sorvel-backup-1/a.txt", "kept");
        journal.id = Uuid::random();
        journal.name = "Stuff";
        journal.source = h.tree.url("home/Stuff", true);
        journal.destination = h.tree.url("drive/Sorvel/Stuff", true);
        journal.backup = h.tree.url("home/Stuff.Sorvel-backup-1", true);
        journal.destinationVolume = VolumeIdentity::of(AT_FDCWD, h.tree / "drive/Sorvel").value_or("");
        journal.destinationVolumeName = "Drive";
        // Inodes and inventories are taken from the copies just created, so the record matches
        // what is on disk. The files therefore have to exist before these lines run.
        journal.destinationRootInode = h.tree.identity("drive/Sorvel/Stuff").inode;
        journal.backupRootInode = h.tree.identity("home/Stuff.Sorvel-backup-1").inode;
        journal.sourceInventory = RelocationFilesProbe::inventory(journal.backup);
        journal.destinationInventory = RelocationFilesProbe::inventory(journal.destination);
        journal.phase = RelocationPhase::active;
        journal.userTested = true;
        // From here there are two versions: the saved record, which the engine advances, and the
        // journal member, which requests copy.
        Relocation::save(journal, h.tree.url("journals", true));
    }
    // Reads the record from disk on each call, so a test sees what was saved at that moment. at(0)
    // throws if nothing is stored.
    RelocationJournal stored() { return Relocation::load(h.tree.url("journals", true)).at(0); }
    // Asks for the backup's removal with the journal attached as the caller's copy. The size 4
    // matches the four bytes of "kept".
    CleanupRequest request() {
        auto request = h.request("home/Stuff.Sorvel-backup-1", 4);
        request.retirement = journal;
        return request;
    }

    EngineHarness h;
    RelocationJournal journal;
};

// The saved phase goes from active to retiring before the deletion starts, and to retired once it
// has succeeded. A removal cut short would thus leave a record showing that it had begun.
TEST_F(CleanupRetirementTest, JournalAdvancesAroundTheRemoval) {
    std::optional<RelocationPhase> during;
    h.remove = [&](const ReviewedItem& item, const FilePolicy& policy) {
        // Read before the real removal runs, since this is the moment at which the retiring phase
        // must already be on disk.
        during = stored().phase;
        ReviewedDeletion::remove(item, policy);
    };
    h.make();
    EXPECT_EQ(describe(h.clean({request()}), h.tree.path()),
              (Lines{"home/Stuff.Sorvel-backup-1 deleted 4: " + deletedText}));
    EXPECT_EQ(during, RelocationPhase::retiring);
    EXPECT_EQ(stored().phase, RelocationPhase::retired);
    EXPECT_TRUE(stored().backupRemoved);
    EXPECT_FALSE(h.tree.exists("home/Stuff.Sorvel-backup-1"));
}

// What a failed removal leaves in the journal depends on whether contents were lost. With nothing
// removed the status is failed and the phase returns to active, so the backup still counts as
// whole. With contents removed the status is unconfirmed and the phase stays at retiring. The
// error text is saved in both cases.
TEST_F(CleanupRetirementTest, JournalAfterAFailedRemoval) {
    for (bool removedContents : {false, true}) {
        // Puts the starting record back, because the previous round has written its error into the
        // saved one and the next request carries the unchanged journal.
        Relocation::save(journal, h.tree.url("journals", true));
        h.remove = [&](const ReviewedItem&, const FilePolicy&) {
            throw DeletionFailure(removedContents, "No deletion was confirmed. Stopped.");
        };
        // Called again in each round, after the remove callback has been replaced.
        h.make();
        const auto outcome = h.clean({request()});
        ASSERT_EQ(outcome.entries.size(), 1u);
        EXPECT_EQ(outcome.entries[0].status, removedContents ? CleanupStatus::unconfirmed : CleanupStatus::failed);
        EXPECT_EQ(stored().phase, removedContents ? RelocationPhase::retiring : RelocationPhase::active);
        EXPECT_EQ(stored().error, "No deletion was confirmed. Stopped.");
    }
}

// A backup is retired only if the request's copy of the record agrees with the saved one and names
// the same place as the request. Each refusal must leave the backup on disk, and in the table's
// rows the saved phase must stay active.
TEST_F(CleanupRetirementTest, RecordRefusals) {
    struct Case {
        std::string name;
        std::function<void(RelocationJournal&)> change;  // of the request's copy
        std::string outcome;
    };
    const std::string changed =
        "Not deleted: The recovery record changed. Reopen the operation and inspect both copies before retiring the "
        "backup.";
    // The second row changes the copy too, so it also differs from the saved record, yet the
    // expected message is about the place. The mismatch between selection and recorded backup is
    // thus the one reported.
    const std::vector<Case> cases = {
        {"the screen's copy is stale", [](RelocationJournal& j) { j.userTested = false; }, changed},
        {"another place", [](RelocationJournal& j) { j.backup.path += "-other"; },
         "Not deleted: This selection doesn't match the recorded move."},
    };
    for (const auto& c : cases) {
        auto r = request();
        // Alters the copy inside the request; the saved record and the fixture's journal stay as
        // they were.
        c.change(*r.retirement);
        const auto outcome = h.clean({r});
        ASSERT_EQ(outcome.entries.size(), 1u) << c.name;
        EXPECT_EQ(outcome.entries[0].message, c.outcome) << c.name;
        EXPECT_EQ(stored().phase, RelocationPhase::active) << c.name;
        EXPECT_TRUE(h.tree.exists("home/Stuff.Sorvel-backup-1")) << c.name;
    }
    // The same place spelled with a trailing slash is not the recorded one.
    auto slashed = request();
    // Only the request's path gets the slash, so the paths are compared as spelled and not as
    // locations on disk.
    slashed.url.path += "/";
    EXPECT_EQ(h.clean({slashed}).entries.at(0).message, "Not deleted: This selection doesn't match the recorded move.");
    EXPECT_TRUE(h.tree.exists("home/Stuff.Sorvel-backup-1"));
    auto unrecorded = request();
    unrecorded.retirement.reset();
    try {
        // Called directly, because clean() judges a request without a record by the ordinary rules
        // and would not show this refusal.
        CleanupChecks::verifyMoveRecord(unrecorded, h.tree.url("journals", true));
        // Reached only when the check returns without throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE() << "a request without a move record passed";
    } catch (const ReviewFailure& failure) {
        EXPECT_EQ(failure.reason(), "Missing move record.");
    }
    // Without its record the backup is judged by the ordinary rules, which keep it.
    EXPECT_EQ(h.clean({unrecorded}).entries.at(0).status, CleanupStatus::blocked);
    EXPECT_TRUE(h.tree.exists("home/Stuff.Sorvel-backup-1"));
}

}  // namespace
}  // namespace sorvel
