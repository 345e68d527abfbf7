// Races against a reviewed deletion: the disk changes between two of its steps, and nothing outside the
// reviewed item may be touched. The subject runs as an unprivileged user; the parent does what needs root.
#include "ReviewFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"

#include <gtest/gtest.h>

#include <linux/fs.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace sorvel {
namespace {

using testing::ReviewTree;
using testing::Unprivileged;
using Step = ReviewedDeletion::Step;

// Reports are compared as whole strings, so this text and the two below must be worded exactly as
// the removal words them.
const std::string changedAfterReviewText =
    "Files changed after review. Review this location again; other selected locations can continue.";
// Goes with "removed 1" in the reports, as the next one goes with "removed 0".
const std::string someRemoved = "Some contents were permanently deleted before the operation stopped. ";
const std::string noneRemoved = "No deletion was confirmed. ";

// One disturbance of a run, placed at one of three moments: before the review, between the review
// and the removal, or inside the removal at a chosen step. Moments left empty pass undisturbed.
struct Scenario {
    std::function<void(const ReviewTree&, const Unprivileged::Channel&)> beforeCapture;
    std::function<void(const ReviewTree&, const Unprivileged::Channel&)> beforeRun;
    // `step` and `key` together pick the moment for `atStep`; without `atStep` they have no
    // effect.
    Step step = Step::validated;
    std::string key;
    // Also gets the run's `CleanupWork`, so that a scenario can cancel it from within.
    std::function<void(const ReviewTree&, const Unprivileged::Channel&, CleanupWork&)> atStep;
};

// item/a, item/sub/x, item/sub/y; outside/target is what no removal may reach. Removal order: a, sub/x,
// sub/y, sub, item.
std::string runScenario(ReviewTree& tree, const Scenario& scenario) {
    // The subject creates the item and its surroundings below this folder itself, so the folder is
    // handed over before it starts.
    Unprivileged::handOver(tree.path());
    // Answers the requests a scenario sends through its channel. A request is a verb and up to two
    // paths parted by spaces, so a path with a space in it would be cut; the widths 31 and 255
    // leave room for the closing zero of each buffer.
    auto rootAction = [&](const std::string& request) -> std::string {
        char verb[32] = {}, first[256] = {}, second[256] = {};
        std::sscanf(request.c_str(), "%31s %255s %255s", verb, first, second);
        const std::string action = verb;
        if (action == "tmpfs") {
            if (!tree.mountTmpfs(first)) return "failed";
            tree.file(std::string(first) + "/inside", "keep");
            Unprivileged::handOver(tree / (std::string(first) + "/inside"));
            return "ok";
        }
        if (action == "bind") return tree.bindMount(first, second) ? "ok" : "failed";
        if (action == "immutable") return ReviewTree::setInodeFlags(tree / first, FS_IMMUTABLE_FL) ? "ok" : "failed";
        // Scenarios go on only after "ok", so a misspelt verb shows up as a failed fixture step.
        return "unknown";
    };
    // The subject's outcome comes back as one line of text: refused at capture, refused before the
    // removal, stopped during it, or deleted. Tests compare that line and then look at the disk.
    return Unprivileged::run(
        [&](const Unprivileged::Channel& channel) -> std::string {
            tree.folder("home");
            tree.file("outside/target", "keep");
            tree.file("item/a", "a");
            tree.file("item/sub/x", "x");
            tree.file("item/sub/y", "y");
            if (scenario.beforeCapture) scenario.beforeCapture(tree, channel);

            const FilePolicy policy({}, {}, tree.url("home", true));
            const FileURL url = tree.url("item", true);
            std::optional<ReviewedItem> item;
            try {
                item = ReviewPlan::capture(url, FileIdentity::read(url), "Selected", policy, true);
            } catch (const SorvelError& error) {
                // A refused capture leaves no item to remove, so the run ends here and `beforeRun`
                // is not called.
                return std::string("capture refused: ") + error.what();
            }
            if (scenario.beforeRun) scenario.beforeRun(tree, channel);

            CleanupWork work;
            bool fired = false;
            // Runs inside the removal, which waits until it returns; the change is therefore
            // complete before the next step begins.
            auto hook = [&](Step step, const std::string& key) {
                if (fired || !scenario.atStep || step != scenario.step || key != scenario.key) return;
                // Set before the action, so the disk is changed once even if the same step and key
                // came again.
                fired = true;
                scenario.atStep(tree, channel, work);
            };
            try {
                ReviewedDeletion::remove(*item, policy, &work, {}, hook);
            } catch (const DeletionFailure& failure) {
                // `to_string` turns the two flags into 0 or 1, hence "removed 1 denied 0" in the
                // expected reports.
                return "removed " + std::to_string(failure.removedContents()) + " denied " +
                       std::to_string(failure.permissionDenied()) + ": " + failure.reason();
            } catch (const SorvelError& error) {
                // An error that is no `DeletionFailure` comes from before the first removal step,
                // so "refused" also means that the removal took nothing.
                return std::string("refused: ") + error.what();
            }
            return "deleted";
        },
        rootAction);
}

// Checks inside the subject throw: its report then names what went wrong.
void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("fixture step failed: ") + what);
}

void requireRoot() {
    if (::getuid() != 0) GTEST_SKIP() << "mounts and inode flags need root";
}

// The real folder goes to "moved" and its old name now leads to `outside`. A removal that followed
// the name would reach `outside/target`, while "moved" shows what became of the reviewed files.
void swapForLink(const ReviewTree& tree, const std::string& relative) {
    std::filesystem::rename(tree / relative, tree / "moved");
    tree.link(relative, tree / "outside");
}

// A named pipe or a socket at `relative`; opening either for reading could wait for ever, so nothing may open them.
void makeSpecial(const ReviewTree& tree, const std::string& relative, bool socket) {
    const std::string path = tree / relative;
    if (!socket) return require(::mkfifo(path.c_str(), 0600) == 0, "mkfifo");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter, so that the zeroed address keeps a closing zero after the path.
    require(path.size() < sizeof address.sun_path, "socket path length");
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Closed before the check below can throw. The socket's entry stays on the disk after its
    // descriptor is closed, and that entry is what the scenario needs.
    if (fd >= 0) ::close(fd);
    require(bound, "bind");
}

class DeletionRaceTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Whatever happened, the place outside the item is as it was.
        EXPECT_EQ(tree.read("outside/target"), "keep");
    }
    ReviewTree tree;
};

// The swap comes before the last check, which finds a link where a folder was reviewed. `item/a`,
// first in the order, still being there shows that nothing went.
TEST_F(DeletionRaceTest, FolderSwappedForLinkBeforeTheRun) {
    Scenario scenario;
    scenario.beforeRun = [](const ReviewTree& t, const auto&) { swapForLink(t, "item/sub"); };
    EXPECT_EQ(runScenario(tree, scenario), "refused: " + changedAfterReviewText);
    EXPECT_TRUE(tree.exists("item/a"));
}

// By the turn of `sub` the file `a` is gone, hence "removed 1". The link does not match the
// reviewed folder, so neither `outside` nor the folder moved away is entered.
TEST_F(DeletionRaceTest, FolderSwappedForLinkBeforeItsTurn) {
    Scenario scenario{{}, {}, Step::beforeEntry, "sub", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          swapForLink(t, "item/sub");
                      }};
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "Files changed; deletion stopped.");
    EXPECT_FALSE(tree.exists("item/a"));
    EXPECT_TRUE(tree.exists("moved/x"));
}

TEST_F(DeletionRaceTest, FolderSwappedForLinkAfterItWasOpened) {
    Scenario scenario{{}, {}, Step::folderOpened, "sub", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          swapForLink(t, "item/sub");
                      }};
    // The text says "Folder changed", not "Files changed": the difference is found when the
    // emptied folder itself is to go, after its contents.
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "Folder changed; deletion stopped.");
    // The reviewed files went through the folder opened before the swap; the folder itself stays.
    EXPECT_TRUE(tree.exists("moved"));
    EXPECT_FALSE(tree.exists("moved/x"));
    EXPECT_TRUE(tree.exists("item/sub"));
}

// The name is the same but the file is another one, 3 bytes long where 1 was reviewed. A check by
// name alone would let it pass.
TEST_F(DeletionRaceTest, FileReplacedAfterReview) {
    Scenario scenario;
    scenario.beforeRun = [](const ReviewTree& t, const auto&) {
        std::filesystem::remove(t / "item/sub/x");
        t.file("item/sub/x", "new");
    };
    EXPECT_EQ(runScenario(tree, scenario), "refused: " + changedAfterReviewText);
    EXPECT_EQ(tree.read("item/sub/x"), "new");
}

// Here the last check has already passed, so the file must be compared again at its own turn: its
// size went from 1 byte to 9. The removal ends at `sub/x`, and `sub/y`, next in the order, stays.
TEST_F(DeletionRaceTest, FileRewrittenInPlaceBeforeItsTurn) {
    Scenario scenario{{}, {}, Step::beforeEntry, "sub/x", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          t.file("item/sub/x", "rewritten");
                      }};
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "Files changed; deletion stopped.");
    EXPECT_EQ(tree.read("item/sub/x"), "rewritten");
    EXPECT_TRUE(tree.exists("item/sub/y"));
}

// The last check goes through the manifest and not the listing, so it does not come across `new`
// itself; adding the entry changed the times of `sub`, and the folder no longer matches.
TEST_F(DeletionRaceTest, EntryAddedBeforeTheRun) {
    Scenario scenario;
    scenario.beforeRun = [](const ReviewTree& t, const auto&) { t.file("item/sub/new", "new"); };
    EXPECT_EQ(runScenario(tree, scenario), "refused: " + changedAfterReviewText);
    EXPECT_TRUE(tree.exists("item/a"));
}

// The removal takes `sub/x` and `sub/y` as listed and does not know of `new`. The folder is then
// not empty, so the system refuses to remove it, and the added file survives.
TEST_F(DeletionRaceTest, EntryAddedToAnOpenedFolder) {
    Scenario scenario{{}, {}, Step::folderOpened, "sub", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          t.file("item/sub/new", "new");
                      }};
    EXPECT_EQ(runScenario(tree, scenario),
              "removed 1 denied 0: " + someRemoved +
                  "Folder could not be removed; it may have changed or become inaccessible.");
    EXPECT_EQ(tree.read("item/sub/new"), "new");
    EXPECT_FALSE(tree.exists("item/sub/x"));
}

// A pipe or socket in a reviewed folder is never opened: one there at review refuses the capture; one made after
// review, or put in a reviewed file's place, stops the removal before anything goes; one made in a folder already
// being emptied leaves that folder, and the failure says that some contents went.
TEST(DeletionRaceSpecialEntryTest, PipesAndSocketsAreNeverOpenedAndNeverPassForReviewedFiles) {
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "named pipe");
        struct Case {
            const char* name;
            Scenario scenario;
            std::string report;
            const char* stays;
        };
        // Makes an action that fits both `beforeCapture` and `beforeRun`. It holds copies of its
        // values because it is called after this function has returned.
        const auto special = [socket](const char* relative) {
            return [socket, relative](const ReviewTree& t, const auto&) { makeSpecial(t, relative, socket); };
        };
        Scenario atReview, afterReview, inPlace, inOpenedFolder;
        atReview.beforeCapture = special("item/sub/pipe");
        afterReview.beforeRun = special("item/sub/pipe");
        // Keeps the reviewed name and changes what kind of entry it stands for.
        inPlace.beforeRun = [socket](const ReviewTree& t, const auto&) {
            std::filesystem::remove(t / "item/sub/x");
            makeSpecial(t, "item/sub/x", socket);
        };
        inOpenedFolder.step = Step::folderOpened;
        inOpenedFolder.key = "sub";
        inOpenedFolder.atStep = [socket](const ReviewTree& t, const auto&, CleanupWork&) {
            makeSpecial(t, "item/sub/pipe", socket);
        };
        const std::vector<Case> cases{
            {"there at review", atReview,
             "capture refused: Protected filesystem flags or an unsupported file type prevent removal.", "item/a"},
            {"made after review", afterReview, "refused: " + changedAfterReviewText, "item/a"},
            {"in a reviewed file's place", inPlace, "refused: " + changedAfterReviewText, "item/a"},
            {"made in an opened folder", inOpenedFolder,
             "removed 1 denied 0: " + someRemoved +
                 "Folder could not be removed; it may have changed or become inaccessible.",
             "item/sub"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case changes the disk and needs a tree of its own. The fixture's closing check
            // does not cover these trees, so `outside/target` is read here.
            ReviewTree fresh;
            EXPECT_EQ(runScenario(fresh, c.scenario), c.report);
            EXPECT_TRUE(fresh.exists(c.stays));
            EXPECT_EQ(fresh.read("outside/target"), "keep");
        }
    }
}

TEST_F(DeletionRaceTest, TmpfsMountedOnAReviewedFolderBeforeItsTurn) {
    requireRoot();
    Scenario scenario{{}, {}, Step::beforeEntry, "sub", [](const ReviewTree&, const auto& channel, CleanupWork&) {
                          // The subject cannot mount, so it asks the parent and continues only
                          // once the answer says that the mount is there.
                          require(channel.ask("tmpfs item/sub") == "ok", "tmpfs item/sub");
                      }};
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "Files changed; deletion stopped.");
    // `inside` lies on the mounted file system, under a name that belongs to the reviewed item; it
    // must not go with it.
    EXPECT_EQ(tree.read("item/sub/inside"), "keep");
}

TEST_F(DeletionRaceTest, TmpfsMountedOnAReviewedFolderAfterItWasOpened) {
    requireRoot();
    Scenario scenario{{}, {}, Step::folderOpened, "sub", [](const ReviewTree&, const auto& channel, CleanupWork&) {
                          require(channel.ask("tmpfs item/sub") == "ok", "tmpfs item/sub");
                      }};
    // The open descriptor still leads to the folder beneath the mount, so the reviewed files can
    // go through it. The name now leads to the mount, and this is noticed before the folder is
    // removed.
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "Folder changed; deletion stopped.");
    EXPECT_EQ(tree.read("item/sub/inside"), "keep");
}

// The same mount made before the last check costs nothing: the run is refused as a whole and
// `item/a` stays.
TEST_F(DeletionRaceTest, TmpfsMountedAfterReviewBeforeTheRun) {
    requireRoot();
    Scenario scenario;
    scenario.beforeRun = [](const ReviewTree&, const auto& channel) {
        require(channel.ask("tmpfs item/sub") == "ok", "tmpfs item/sub");
    };
    EXPECT_EQ(runScenario(tree, scenario), "refused: " + changedAfterReviewText);
    EXPECT_EQ(tree.read("item/sub/inside"), "keep");
    EXPECT_TRUE(tree.exists("item/a"));
}

// A bind mount shows a folder of the same file system, so the device number alone would not tell
// it from a plain folder. Were it let through, emptying `item/sub` would empty `outside`.
TEST_F(DeletionRaceTest, BindMountInsideTheItemAtCapture) {
    requireRoot();
    Scenario scenario;
    scenario.beforeCapture = [](const ReviewTree&, const auto& channel) {
        require(channel.ask("bind outside item/sub") == "ok", "bind outside item/sub");
    };
    EXPECT_EQ(runScenario(tree, scenario), "capture refused: A nested mount must be reviewed separately.");
    EXPECT_TRUE(tree.exists("item/a"));
}

// The second name lies inside the item and the first outside it. Removing one would free no space,
// and the capture refuses it by its link count.
TEST_F(DeletionRaceTest, HardLinkToAFileOutsideAtCapture) {
    Scenario scenario;
    scenario.beforeCapture = [](const ReviewTree& t, const auto&) {
        require(::link((t / "outside/target").c_str(), (t / "item/sub/shared").c_str()) == 0, "link");
    };
    EXPECT_EQ(runScenario(tree, scenario),
              "capture refused: Hard-linked files are inspection-only; their space is shared.");
    EXPECT_TRUE(tree.exists("item/sub/shared"));
}

// The link count rises from 1 to 2. A reviewed file may have lost names since the review but not
// gained them, so it no longer matches; `a` is first in the order, hence "removed 0".
TEST_F(DeletionRaceTest, HardLinkMadeOutsideBeforeTheFilesTurn) {
    Scenario scenario{{}, {}, Step::beforeEntry, "a", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          require(::link((t / "item/a").c_str(), (t / "outside/a-link").c_str()) == 0, "link");
                      }};
    EXPECT_EQ(runScenario(tree, scenario), "removed 0 denied 0: " + noneRemoved + "Files changed; deletion stopped.");
    EXPECT_EQ(tree.read("item/a"), "a");
    EXPECT_EQ(tree.read("outside/a-link"), "a");
}

// Removing an entry takes write permission on its folder, not on the file. With mode 0555 `sub/x`
// itself still matches its review, but the system refuses to unlink it, which sets the denied
// flag.
TEST_F(DeletionRaceTest, PermissionsTakenAwayMidRun) {
    Scenario scenario{{}, {}, Step::folderOpened, "sub", [](const ReviewTree& t, const auto&, CleanupWork&) {
                          require(::chmod((t / "item/sub").c_str(), 0555) == 0, "chmod");
                      }};
    EXPECT_EQ(runScenario(tree, scenario),
              "removed 1 denied 1: " + someRemoved + "File could not be deleted with the current permissions.");
    EXPECT_TRUE(tree.exists("item/sub/x"));
}

// The flag forbids removing entries whatever the folder's mode says. Only root may set it, so the
// parent does, and the report is the same as for missing permissions.
TEST_F(DeletionRaceTest, ImmutableFolderMidRun) {
    requireRoot();
    Scenario scenario{{}, {}, Step::folderOpened, "sub", [](const ReviewTree&, const auto& channel, CleanupWork&) {
                          require(channel.ask("immutable item/sub") == "ok", "immutable item/sub");
                      }};
    EXPECT_EQ(runScenario(tree, scenario),
              "removed 1 denied 1: " + someRemoved + "File could not be deleted with the current permissions.");
    EXPECT_TRUE(tree.exists("item/sub/x"));
}

TEST_F(DeletionRaceTest, CancelledMidRun) {
    // Cancelled at the step before `sub/y`, when `a` and `sub/x` are gone. The file whose turn it
    // is stays, so the cancellation is noticed between that step and the removal of the entry.
    Scenario scenario{
        {}, {}, Step::beforeEntry, "sub/y", [](const ReviewTree&, const auto&, CleanupWork& work) { work.cancel(); }};
    EXPECT_EQ(runScenario(tree, scenario), "removed 1 denied 0: " + someRemoved + "The operation was cancelled.");
    EXPECT_FALSE(tree.exists("item/sub/x"));
    EXPECT_TRUE(tree.exists("item/sub/y"));
}

// Without a disturbance the same tree goes completely, which shows that the other tests are
// stopped by their change and not by the fixture.
TEST_F(DeletionRaceTest, UndisturbedRunRemovesEverything) {
    EXPECT_EQ(runScenario(tree, Scenario{}), "deleted");
    EXPECT_FALSE(tree.exists("item"));
}

TEST(UnprivilegedRunnerTest, SubjectNeverRunsAsRoot) {
    const std::string report = Unprivileged::run([](const auto&) { return std::to_string(::getuid()); });
    // Comes first because the text of a failed child also differs from "0" and would pass the
    // check below.
    ASSERT_EQ(report.find("CHILD FAILED"), std::string::npos) << report;
    EXPECT_NE(report, "0");
}

}  // namespace
}  // namespace sorvel
