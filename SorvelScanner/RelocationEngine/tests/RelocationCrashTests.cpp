// A move, a move back and an undo killed at every recorded step (and again with the drive pulled out at that
// moment): recovery from the journal alone must leave the original or a verified copy whole, every time.
#include "RelocationFixture.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <set>

namespace sorvel {
namespace {

using testing::LoopDrive;
using testing::ScratchFolder;

// `move` and `moveApp` start from a planned journal. The others start from a move already switched
// in, and `moveBackFromRetired` also has the kept original removed first.
enum class Operation { move, moveApp, moveBack, moveBackFromRetired, rollback };

// Runs `operation` in a child process that is killed (SIGKILL, no clean-up of any kind) at the `stop`-th
// checkpoint. True when it was killed; false when the operation ended first.
bool killedAt(int stop, const std::function<void(const RelocationCheckpoint&)>& operation) {
    // The child works on its own copy of memory, so what it did reaches the parent only through
    // the disk.
    const pid_t child = ::fork();
    if (child == 0) {
        int count = 0;
        try {
            operation([&](std::string_view) {
                // The count runs over all checkpoints of the operation: with `stop` 3 the first
                // two pass and the third kills.
                if (++count == stop) ::raise(SIGKILL);
            });
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only SIGKILL counts as the planned stop; a crash by another signal falls through to the
    // failure below.
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    // Exit code 2 stands for an exception in the child. It is reported here, and the result is
    // false just as after a normal end.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed in the child";
    return false;
}

// Looks only at the folder's direct entries, and finds the markers anywhere in a name.
std::vector<std::string> engineLeftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".Sorvel-return-") != std::string::npos || name.find(".Sorvel-link-") != std::string::npos)
            found.push_back(name);
    }
    return found;
}

// The journal is in a phase a finished step leaves, and the item is whole: in its place, or (switched in) on the
// drive behind the link with the original kept under its backup name.
void expectIntact(const RelocationJournal& journal, const std::string& pristine) {
    static const std::set<RelocationPhase> settled = {RelocationPhase::planned,    RelocationPhase::verified,
                                                      RelocationPhase::active,     RelocationPhase::retired,
                                                      RelocationPhase::rolledBack, RelocationPhase::returned};
    EXPECT_TRUE(settled.contains(journal.phase)) << rawValue(journal.phase);
    const std::string& source = journal.source.path;
    // An app can be replaced by a launcher instead of a link. The launcher has to name both the
    // copy's path and this journal's id.
    if (journal.phase == RelocationPhase::active && journal.link == RelocationLink::launcher) {
        const auto launcher = RelocationLauncher::target(journal.source);
        ASSERT_TRUE(launcher);
        EXPECT_EQ(launcher->first.path, journal.destination.path);
        EXPECT_EQ(launcher->second, journal.id.uuidString());
        EXPECT_EQ(testing::treeDifference(pristine, journal.destination.path), "");
        EXPECT_EQ(testing::treeDifference(pristine, journal.backup.path), "");
    } else if (journal.phase == RelocationPhase::active || journal.phase == RelocationPhase::retired) {
        // Asserted, because read_symlink throws on anything but a link.
        ASSERT_TRUE(testing::isLink(source));
        EXPECT_EQ(std::filesystem::read_symlink(source).string(), journal.destination.path);
        EXPECT_EQ(testing::treeDifference(pristine, journal.destination.path), "");
        // Once retired, the backup has been removed, so there is nothing to compare it with.
        if (journal.phase == RelocationPhase::active) {
            EXPECT_EQ(testing::treeDifference(pristine, journal.backup.path), "");
        }
    } else {
        // Here the phase is planned, verified, rolled back or returned: the source must be a real
        // folder, as isFolder doesn't follow links.
        ASSERT_TRUE(testing::isFolder(source));
        EXPECT_EQ(testing::treeDifference(pristine, source), "");
        // A verified copy is still waiting to be switched in, so the drive must hold it whole as
        // well as the original.
        if (journal.phase == RelocationPhase::verified) {
            EXPECT_EQ(testing::treeDifference(pristine, journal.destination.path), "");
        }
    }
    EXPECT_EQ(engineLeftovers(journal.source.deletingLastPathComponent().path), std::vector<std::string>{});
}

// The kept original freed, as the cleanup engine does it once the user confirmed the move.
RelocationJournal retired(RelocationJournal journal, const FileURL& journals) {
    // The journal is passed by value: callers have to use the returned one, as their own keeps the
    // old phase.
    journal.userTested = true;
    Relocation::validateRetirement(journal);
    std::filesystem::remove_all(journal.backup.path);
    journal.phase = RelocationPhase::retired;
    journal.backupRemoved = true;
    Relocation::save(journal, journals);
    return journal;
}

// `steps`: the recorded steps the operation passes, each of which it is killed at.
void crashEverywhere(Operation operation, int steps, LoopDrive::Format format = LoopDrive::Format::ext4) {
    // One drive serves all runs of both rounds, so copies from earlier runs may still lie on it.
    LoopDrive drive(format, "TestDrive", 2048);
    // The skip leaves only this function; a test that calls it several times goes on to the next
    // call.
    if (drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
    ScratchFolder scratch;
    const FilePolicy policy = testing::testPolicy(scratch);
    const std::string program = scratch / "SorvelLinkLauncher";
    testing::runQuietly("cp /bin/true '" + program + "'");
    const RelocationLauncherSource launcher{FileURL(program), std::nullopt};
    const bool app = operation == Operation::moveApp;
    for (bool unplug : {false, true}) {
        int kills = 0;
        // The loop normally ends at the break below, in the first run that reaches its end
        // unkilled. The bound of 40 only stops an operation that keeps being killed.
        for (int stop = 1; stop < 40; ++stop) {
            SCOPED_TRACE((unplug ? "drive pulled out at checkpoint " : "killed at checkpoint ") + std::to_string(stop));
            // Gives each run its own folder, such as "k3" or "u3", and with it its own journals.
            const std::string run = (unplug ? "u" : "k") + std::to_string(stop);
            const std::string source = scratch / (run + (app ? "/Items/Work.app" : "/Items/Work"));
            // Kept outside "Items", so the search for leftovers beside the source doesn't meet it.
            const std::string pristine = scratch / (run + "/Pristine");
            // exFAT holds no links: a tree with them is refused there at planning.
            testing::makeTree(source, format == LoopDrive::Format::ext4);
            if (app) {
                const PropertyListValue::Dictionary info = {{"CFBundleIdentifier", "com.example.work"}};
                testing::writeFile(source + "/Contents/Info.plist",
                                   PropertyListValue(info).serialized(PropertyListValue::Format::xml));
            }
            // Taken before planning, with links, modes and attributes, as the yardstick for every
            // later comparison.
            testing::runQuietly("cp -a '" + source + "' '" + pristine + "'");
            const FileURL journals = scratch.url(run + "/Relocations", true);

            RelocationJournal journal = Relocation::plan(FileURL(source, true), drive.folder(), policy);
            // These operations need a finished move first. It runs in the parent without a
            // checkpoint, so its steps aren't counted.
            if (operation == Operation::moveBack || operation == Operation::moveBackFromRetired ||
                operation == Operation::rollback)
                journal = Relocation::activate(Relocation::copy(journal, journals), journals, std::nullopt);
            if (operation == Operation::moveBackFromRetired) journal = retired(journal, journals);
            const bool killed = killedAt(stop, [&](const RelocationCheckpoint& checkpoint) {
                switch (operation) {
                case Operation::move:
                case Operation::moveApp:
                    // The same checkpoint goes to the copy and to the switch, so the count runs on
                    // from one to the other.
                    Relocation::activate(Relocation::copy(journal, journals, nullptr, {}, checkpoint), journals,
                                         launcher, {}, checkpoint);
                    break;
                case Operation::moveBack:
                case Operation::moveBackFromRetired:
                    Relocation::moveBack(journal, journals, nullptr, {}, checkpoint);
                    break;
                case Operation::rollback: Relocation::rollback(journal, journals, checkpoint); break;
                }
            });
            // Pulled out after the kill and before recovery, so the first attempt has to cope
            // without the drive.
            if (killed && unplug) drive.unplug();

            // Recovery knows nothing but the journal on disk.
            auto stored = Relocation::load(journals);
            // Even a kill at the first checkpoint must find the journal on disk, and exactly one,
            // as the folder belongs to this run.
            ASSERT_EQ(stored.size(), 1u);
            RelocationJournal recovered = stored.front();
            if (Relocation::status(recovered) == RelocationStatus::of(RelocationStatus::Kind::needsRecovery)) {
                try {
                    recovered = Relocation::recover(recovered, journals);
                } catch (const std::exception& error) {
                    // Without the drive recovery may fail; that counts as an error only when the
                    // drive was there.
                    if (!unplug) ADD_FAILURE() << "recovery failed: " << error.what();
                }
            }
            if (unplug) {
                ASSERT_TRUE(drive.replug());
                // Loaded again, since the attempt without the drive may have saved a different
                // state. With the drive back, recovery has no excuse to throw.
                recovered = Relocation::load(journals).front();
                if (Relocation::status(recovered) == RelocationStatus::of(RelocationStatus::Kind::needsRecovery)) {
                    EXPECT_NO_THROW(recovered = Relocation::recover(recovered, journals));
                }
            }
            // A copy stopped once verified is still switched in by the next try.
            if (recovered.phase == RelocationPhase::verified) {
                EXPECT_NO_THROW(recovered = Relocation::activate(recovered, journals, launcher));
            }
            expectIntact(recovered, pristine);
            // The run that wasn't killed is checked like the others before the loop ends.
            if (!killed) break;
            ++kills;
        }
        // For a move, runs 1 to 10 are killed and run 11 finishes, which gives 10. A checkpoint
        // added or removed changes this number, so the counts in the tests below must change with
        // it.
        EXPECT_EQ(kills, steps);
    }
}

TEST(RelocationCrashTest, MoveKilledAtEveryStep) { crashEverywhere(Operation::move, 10); }
// One step more than the move of a plain folder.
TEST(RelocationCrashTest, AppMoveKilledAtEveryStep) { crashEverywhere(Operation::moveApp, 11); }
TEST(RelocationCrashTest, MoveBackKilledAtEveryStep) { crashEverywhere(Operation::moveBack, 7); }
TEST(RelocationCrashTest, UndoKilledAtEveryStep) { crashEverywhere(Operation::rollback, 4); }
TEST(RelocationCrashTest, MoveBackOfAFreedOriginalKilledAtEveryStep) {
    crashEverywhere(Operation::moveBackFromRetired, 7);
}
// The counts equal those on ext4. Each call mounts a drive of its own, and the trees hold no links
// or extended attributes.
TEST(RelocationCrashTest, ExfatMoveMoveBackAndUndoKilledAtEveryStep) {
    crashEverywhere(Operation::move, 10, LoopDrive::Format::exfat);
    crashEverywhere(Operation::moveBack, 7, LoopDrive::Format::exfat);
    crashEverywhere(Operation::rollback, 4, LoopDrive::Format::exfat);
}

}  // namespace
}  // namespace sorvel
