// A folder and a folder inside it moved as two moves, in either order, from one process or two: the second is refused
// with a sentence before it writes anything, and both items stay whole where the first move's status says.
#include "RelocationFixture.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace sorvel {
namespace {

using testing::failureInAnotherProcess;
using testing::failureOf;
using testing::LoopDrive;
using testing::namesIn;

const std::string holdsInner =
    "\u201CWork\u201D holds \u201Csub\u201D, which Sorvel is moving or has moved. Finish that move or move it back "
    "first.";
const std::string insideOuter =
    "\u201Csub\u201D is inside \u201CWork\u201D, which Sorvel is moving or has moved. Finish that move or move it back "
    "first.";

// ~/Work holding ~/Work/sub, each with bytes of its own, a pristine copy of both, and a drive.
struct Nested {
    explicit Nested(LoopDrive::Format format) : drive(format, "Stick") {
        if (drive.empty()) return;
        testing::makeTree(outer, false);
        testing::writeFile(inner + "/notes.txt", "inner bytes\n");
        testing::writeFile(outer + "/plain.txt", "outer bytes\n");
        testing::runQuietly("cp -a '" + outer + "' '" + pristine + "'");
    }

    LoopDrive drive;
    testing::EngineHarness h;
    std::string outer = h.tree / "home/Work";
    std::string inner = h.tree / "home/Work/sub";
    std::string pristine = h.tree / "Pristine";
    FileURL journals = h.tree.url("journals", true);

    RelocationJournal plan(const std::string& item, bool withJournals = true) {
        return Relocation::plan(FileURL(item, true), drive.folder(), h.engine().currentPolicy(), nullptr, std::nullopt,
                                withJournals ? std::optional<FileURL>(journals) : std::nullopt);
    }
    // The first move taken as far as `active` says, then the other one refused at planning and at its copy, in this
    // process and in another; nothing of the second is written, and the first is whole.
    void refuseSecond(const std::string& first, const std::string& second, bool active, const std::string& text) {
        const RelocationJournal early = plan(second, false);  // planned before the first move began
        RelocationJournal moved = Relocation::copy(plan(first), journals);
        if (active) moved = Relocation::activate(moved, journals, std::nullopt);
        const std::set<std::string> onDrive = namesIn(drive.folder().path);
        const std::set<std::string> atHome = namesIn(h.tree / "home");

        if (!active || (second == outer && drive.format() == LoopDrive::Format::ext4)) {
            EXPECT_EQ(failureOf([&] { plan(second); }), text);
        } else {
            // Through the link the inner item is already on a drive, and on exFAT the outer one holds a link the drive
            // can't hold: planning refuses them for that first.
            EXPECT_NE(failureOf([&] { plan(second); }), "(no failure)");
        }
        EXPECT_EQ(failureOf([&] { Relocation::copy(early, journals); }), text);
        EXPECT_EQ(failureInAnotherProcess([&] { Relocation::copy(early, journals); }), text);

        EXPECT_EQ(namesIn(drive.folder().path), onDrive);
        EXPECT_EQ(namesIn(h.tree / "home"), atHome);
        const std::vector<RelocationJournal> stored = Relocation::load(journals);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front().id, moved.id);
        // Both items whole: the first on the drive (and kept) or still in place, the second in place.
        const std::string firstNow = active ? moved.destination.path : first;
        const std::string pristineFirst = first == outer ? pristine : pristine + "/sub";
        EXPECT_EQ(testing::treeDifference(pristineFirst, firstNow), "");
        EXPECT_EQ(testing::treeDifference(pristineFirst, moved.destination.path), "");
        if (active) {
            EXPECT_EQ(testing::treeDifference(pristineFirst, moved.backup.path), "");
        }
        if (!active) {
            EXPECT_EQ(testing::treeDifference(pristine, outer), "");
        } else if (first == inner) {
            EXPECT_EQ(testing::commandOutput("diff -r --no-dereference -x sub -x 'sub.Sorvel-*' '" + pristine + "' '" +
                                             outer + "' 2>&1"),
                      "");
        }
        // Undone, the first move leaves the way clear for the second.
        Relocation::rollback(Relocation::load(journals).front(), journals);
        EXPECT_EQ(testing::treeDifference(pristine, outer), "");
    }
};

TEST(RelocationNestingTest, AFolderAndAFolderInsideItNeverMoveAsTwoMoves) {
    for (const auto format : {LoopDrive::Format::ext4, LoopDrive::Format::exfat}) {
        for (const bool active : {false, true}) {
            for (const bool innerFirst : {true, false}) {
                SCOPED_TRACE(std::string(format == LoopDrive::Format::ext4 ? "ext4" : "exFAT") +
                             (innerFirst ? ", inner first" : ", outer first") +
                             (active ? ", switched in" : ", copied"));
                Nested s(format);
                if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
                if (innerFirst)
                    s.refuseSecond(s.inner, s.outer, active, holdsInner);
                else
                    s.refuseSecond(s.outer, s.inner, active, insideOuter);
            }
        }
    }
}

// What a tree may hold of another move, found by the planning walk: its kept original, its staging folder or its
// copy's marker (any letter case), and its link, also once the folders around it were renamed.
TEST(RelocationNestingTest, ATreeHoldingWhatAnotherMoveLeftIsRefused) {
    Nested s(LoopDrive::Format::ext4);
    if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
    for (const std::string name : {"x.Sorvel-backup-1234", "x.SORVEL-return-1", ".y.Sorvel-link-2", ".Sorvel-copy-3"}) {
        SCOPED_TRACE(name);
        std::filesystem::create_directories(s.outer + "/deeper/" + name);
        EXPECT_EQ(failureOf([&] { s.plan(s.outer); }),
                  "\u201Cdeeper/" + name +
                      "\u201D is something Sorvel keeps for a move. Finish that move or remove it in Finder first.");
        std::filesystem::remove_all(s.outer + "/deeper");
    }

    const RelocationJournal moved =
        Relocation::activate(Relocation::copy(s.plan(s.inner), s.journals), s.journals, std::nullopt);
    const std::string renamed = s.h.tree / "home/Job";
    std::filesystem::rename(s.outer, renamed);
    std::filesystem::rename(renamed + "/" + moved.backup.lastPathComponent(), s.h.tree / "home/kept-aside");
    const RelocationJournal job = Relocation::plan(FileURL(renamed, true), s.drive.folder(),
                                                   s.h.engine().currentPolicy());  // no journals: nothing known
    EXPECT_EQ(failureOf([&] { s.plan(renamed); }),
              "\u201CJob\u201D holds \u201Csub\u201D, which Sorvel is moving or has moved. Finish that move or move it "
              "back first.");
    EXPECT_EQ(failureOf([&] { Relocation::copy(job, s.journals); }),
              "\u201CJob\u201D holds \u201Csub\u201D, which Sorvel is moving or has moved. Finish that move or move it "
              "back first.");
    EXPECT_EQ(Relocation::load(s.journals).size(), 1u);
    EXPECT_EQ(testing::treeDifference(s.pristine + "/sub", moved.destination.path), "");
    EXPECT_EQ(testing::treeDifference(s.pristine + "/sub", s.h.tree / "home/kept-aside"), "");
}

// Undone or brought back, a move holds only what it left (its copy, its kept original), not the person's item at its
// place: a folder inside that item, or around an undone one, moves; one around a kept original still does not.
TEST(RelocationNestingTest, AMoveAtRestHoldsOnlyWhatItLeft) {
    struct Row {
        const char* name;
        bool innerFirst;
        bool movedBack;  // else undone after the switch, the copy left on the drive
        bool refused;
    };
    const Row rows[] = {
        {"inside an item brought back", false, true, false},
        {"inside an undone item", false, false, false},
        {"around an undone item", true, false, false},
        {"around a kept original", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Nested s(LoopDrive::Format::ext4);
        if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
        const std::string first = row.innerFirst ? s.inner : s.outer;
        const std::string second = row.innerFirst ? s.outer : s.inner;
        RelocationJournal moved =
            Relocation::activate(Relocation::copy(s.plan(first), s.journals), s.journals, std::nullopt);
        moved = row.movedBack ? Relocation::moveBack(moved, s.journals) : Relocation::rollback(moved, s.journals);
        ASSERT_FALSE(moved.destinationRemoved);
        const std::string said = failureOf([&] { s.plan(second); });
        if (row.refused)
            EXPECT_EQ(said, holdsInner);
        else
            EXPECT_EQ(said, "(no failure)");
        EXPECT_EQ(testing::treeDifference(s.pristine + (row.innerFirst ? "/sub" : ""), first), "");
    }
}

// Another move's copy on the drive is no folder for a copy: planning and the copy refuse a destination at or inside
// it, named as given, through a link, or (on a drive that keeps inode numbers) after the folders around it were
// renamed; a folder beside it stays a destination. The refused move writes nothing.
TEST(RelocationNestingTest, ACopyNeverGoesInsideWhatAnotherMoveKeeps) {
    enum class Via { copy, inside, linked, renamed, beside };
    struct Row {
        const char* name;
        Via via;
        bool refused;
    };
    const Row rows[] = {
        {"into the copy", Via::copy, true},          {"inside the copy", Via::inside, true},
        {"through a link to it", Via::linked, true}, {"into the renamed copy", Via::renamed, true},
        {"beside the copy", Via::beside, false},
    };
    for (const auto format : {LoopDrive::Format::ext4, LoopDrive::Format::exfat}) {
        for (const Row& row : rows) {
            const bool exfat = format == LoopDrive::Format::exfat;
            // exFAT numbers inodes afresh, so a renamed copy is known there only by its path, which is gone; and it
            // holds no links.
            if (exfat && (row.via == Via::renamed || row.via == Via::linked)) continue;
            SCOPED_TRACE(std::string(exfat ? "exFAT, " : "ext4, ") + row.name);
            Nested s(format);
            if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
            const std::string other = s.h.tree / "home/Other";
            testing::writeFile(other + "/other.txt", "other bytes\n");
            RelocationJournal moved =
                Relocation::activate(Relocation::copy(s.plan(s.inner), s.journals), s.journals, std::nullopt);
            std::string folder = moved.destination.path;
            switch (row.via) {
            case Via::copy: break;
            case Via::inside: folder += "/deeper/still"; break;
            case Via::linked:
                folder = s.drive.folder().deletingLastPathComponent().path + "/alias";
                std::filesystem::create_directory_symlink(moved.destination.path, folder);
                break;
            case Via::renamed:
                std::filesystem::rename(s.drive.folder().path, s.drive.folder().path + " old");
                folder = s.drive.folder().path + " old/sub";
                break;
            case Via::beside: folder = s.drive.folder().path; break;
            }
            const auto planOther = [&](bool withJournals) {
                return Relocation::plan(FileURL(other, true), FileURL(folder, true), s.h.engine().currentPolicy(),
                                        nullptr, std::nullopt,
                                        withJournals ? std::optional<FileURL>(s.journals) : std::nullopt);
            };
            const std::string text = "\u201C" + FileURL(folder, true).lastPathComponent() +
                                     "\u201D is inside what Sorvel keeps for another move. Choose another folder on "
                                     "the drive.";
            if (!row.refused) {
                EXPECT_EQ(failureOf([&] { Relocation::copy(planOther(true), s.journals); }), "(no failure)");
                continue;
            }
            const RelocationJournal early = planOther(false);
            const std::set<std::string> inCopy =
                namesIn(folder.starts_with(moved.destination.path) ? moved.destination.path
                                                                   : s.drive.folder().path + " old/sub");
            EXPECT_EQ(failureOf([&] { planOther(true); }), text);
            EXPECT_EQ(failureOf([&] { Relocation::copy(early, s.journals); }), text);
            EXPECT_EQ(failureInAnotherProcess([&] { Relocation::copy(early, s.journals); }), text);
            EXPECT_EQ(Relocation::load(s.journals).size(), 1u);
            EXPECT_EQ(namesIn(folder.starts_with(moved.destination.path) ? moved.destination.path
                                                                         : s.drive.folder().path + " old/sub"),
                      inCopy);
            EXPECT_EQ(testing::commandOutput("cat '" + other + "/other.txt'"), "other bytes\n");
            if (row.via != Via::renamed) {
                EXPECT_EQ(testing::treeDifference(s.pristine + "/sub", moved.destination.path), "");
            }
        }
    }
}

// A move still being copied holds its item by inode too: a folder around it or inside it, renamed since, is refused
// at planning and at its copy.
TEST(RelocationNestingTest, ARenamedFolderAroundOrInsideAMoveBeingCopiedIsRefused) {
    struct Row {
        const char* name;
        bool innerFirst;
        std::string second;  // under home/, once Work is Job
        std::string text;
    };
    const Row rows[] = {
        {"around the inner move", true, "Job",
         "\u201CJob\u201D holds \u201Csub\u201D, which Sorvel is moving or has moved. Finish that move or move it back "
         "first."},
        {"inside the outer move", false, "Job/sub", insideOuter},
        {"the outer move itself", false, "Job",
         "\u201CJob\u201D is already being moved. Finish or cancel that move first."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Nested s(LoopDrive::Format::ext4);
        if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
        const RelocationJournal moved = Relocation::copy(s.plan(row.innerFirst ? s.inner : s.outer), s.journals);
        ASSERT_EQ(moved.phase, RelocationPhase::verified);
        std::filesystem::rename(s.outer, s.h.tree / "home/Job");
        const std::string second = s.h.tree / ("home/" + row.second);
        const std::set<std::string> onDrive = namesIn(s.drive.folder().path);
        const RelocationJournal unknowing = s.plan(second, false);
        EXPECT_EQ(failureOf([&] { s.plan(second); }), row.text);
        EXPECT_EQ(failureOf([&] { Relocation::copy(unknowing, s.journals); }), row.text);
        EXPECT_EQ(namesIn(s.drive.folder().path), onDrive);
        EXPECT_EQ(Relocation::load(s.journals).size(), 1u);
        EXPECT_EQ(testing::treeDifference(s.pristine, s.h.tree / "home/Job"), "");
    }
}

// Two processes start the two moves at once: the look at the other moves and the claim are one step, so never both
// copy.
TEST(RelocationNestingTest, TwoProcessesStartingNestedMovesAtOnceNeverBothCopy) {
    Nested s(LoopDrive::Format::ext4);
    if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const RelocationJournal outer = s.plan(s.outer, false);
        const RelocationJournal inner = s.plan(s.inner, false);
        std::vector<pid_t> children;
        for (const RelocationJournal* journal : {&outer, &inner}) {
            const pid_t child = ::fork();
            if (child == 0) {
                try {
                    Relocation::copy(*journal, s.journals);
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        int copied = 0;
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            copied += WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        EXPECT_EQ(copied, 1);
        for (const RelocationJournal& journal : Relocation::load(s.journals))
            if (journal.phase == RelocationPhase::verified) Relocation::rollback(journal, s.journals);
        EXPECT_EQ(namesIn(s.drive.folder().path), std::set<std::string>{});
        EXPECT_EQ(testing::treeDifference(s.pristine, s.outer), "");
        std::filesystem::remove_all(s.journals.path);
    }
}

}  // namespace
}  // namespace sorvel
