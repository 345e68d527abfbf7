// The cleanup engine killed right after the first entry of a removal goes (the outdated original after a move back,
// the copy left by an undo, the copy left by a move back): the removal was recorded as begun, so the status asks for
// recovery, and recovery finishes it, proving what remains first, or says what is left. Every byte the person wrote is
// then exactly once where the status says.
#include "RelocationFixture.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationTestSeam.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace sorvel {
namespace {

using testing::failureInAnotherProcess;
using testing::failureOf;
using testing::LoopDrive;
using testing::namesIn;
using Kind = RelocationStatus::Kind;

std::size_t entriesIn(const std::string& folder) {
    std::size_t count = 0;
    std::error_code missing;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, missing);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

enum class Removal { returnedOriginal, rolledBackCopy, returnedCopy };

struct Interrupted {
    explicit Interrupted(LoopDrive::Format format) : drive(format, "Stick", 192) {
        if (drive.empty()) return;
        testing::makeTree(source, false);
        // Enough entries that a removal is far from done when it is stopped.
        for (int i = 0; i < 150; ++i)
            testing::writeFile(source + "/many/file-" + std::to_string(i) + ".txt", "entry " + std::to_string(i));
        testing::runQuietly("cp -a '" + source + "' '" + expected + "'");
    }

    LoopDrive drive;
    testing::EngineHarness h;
    std::string source = h.tree / "home/Work";
    std::string expected = h.tree / "Expected";
    FileURL journals = h.tree.url("journals", true);

    RelocationJournal stored() const { return Relocation::load(journals).front(); }

    // The move taken to where `removal` can start.
    RelocationJournal prepare(Removal removal) {
        RelocationJournal journal = Relocation::plan(FileURL(source, true), drive.folder(), h.engine().currentPolicy(),
                                                     nullptr, std::nullopt, journals);
        journal = Relocation::activate(Relocation::copy(journal, journals), journals, std::nullopt);
        if (removal == Removal::rolledBackCopy) return Relocation::rollback(stored(), journals);
        // Written through the link while on the drive: the original kept on this Mac is outdated from here on.
        testing::writeFile(source + "/written-on-the-drive.txt", "new bytes\n");
        testing::writeFile(expected + "/written-on-the-drive.txt", "new bytes\n");
        return Relocation::moveBack(stored(), journals);
    }

    CleanupRequest request(const FileURL& url) {
        CleanupRequest request{FileURL(url.path, true), FileIdentity::read(url), "Left by a move."};
        request.retirement = stored();
        request.bytes = request.retirement->bytes;
        return request;
    }

    // The cleanup engine in a process of its own, killed (SIGKILL) right after the first entry of the item went.
    // True when it was killed there.
    bool removeKilledAfterFirstEntry(const FileURL& url) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto leaf = std::make_shared<bool>(false);
            h.remove = [leaf](const ReviewedItem& item, const FilePolicy& policy) {
                ReviewedDeletion::remove(item, policy, nullptr, {},
                                         [leaf, &item](ReviewedDeletion::Step step, const std::string& key) {
                                             if (*leaf) ::raise(SIGKILL);
                                             if (step == ReviewedDeletion::Step::beforeEntry)
                                                 *leaf = !item.inventory().at(key).isDirectory();
                                         });
            };
            h.make();
            h.clean({request(url)});
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Where the status says the item is, it holds what the person wrote, and nothing of the move is anywhere else.
    void expectSettled(const RelocationStatus& status) {
        const RelocationJournal journal = stored();
        EXPECT_EQ(Relocation::status(journal), status);
        EXPECT_FALSE(journal.removing);
        std::set<std::string> onDrive, atHome = {"Work"};
        if (status == RelocationStatus::backOnMac(true, false) || status == RelocationStatus::backOnMac(true, true))
            onDrive.insert(journal.destination.lastPathComponent());
        if (status == RelocationStatus::backOnMac(false, true) || status == RelocationStatus::backOnMac(true, true))
            atHome.insert(journal.backup.lastPathComponent());
        EXPECT_EQ(namesIn(drive.folder().path), onDrive);
        EXPECT_EQ(namesIn(h.tree / "home"), atHome);
        ASSERT_TRUE(testing::isFolder(source));
        EXPECT_EQ(testing::treeDifference(expected, source), "");
        if (onDrive.size() == 1) {
            EXPECT_EQ(testing::treeDifference(expected, journal.destination.path), "");
        }
    }
};

TEST(RelocationUnfinishedRemovalTest, ARemovalKilledAfterItsFirstEntryIsFinishedByRecovery) {
    struct Row {
        const char* name;
        Removal removal;
        RelocationStatus before;
        RelocationStatus after;
    };
    const Row rows[] = {
        {"outdated original after a move back", Removal::returnedOriginal, RelocationStatus::backOnMac(true, true),
         RelocationStatus::backOnMac(true, false)},
        {"copy left by an undo", Removal::rolledBackCopy, RelocationStatus::backOnMac(true, false),
         RelocationStatus::of(Kind::cancelled)},
        {"copy left by a move back", Removal::returnedCopy, RelocationStatus::backOnMac(true, true),
         RelocationStatus::backOnMac(false, true)},
    };
    for (const auto format : {LoopDrive::Format::ext4, LoopDrive::Format::exfat}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(format == LoopDrive::Format::ext4 ? "ext4: " : "exFAT: ") + row.name);
            Interrupted s(format);
            if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
            const RelocationJournal journal = s.prepare(row.removal);
            EXPECT_EQ(Relocation::status(journal), row.before);
            const bool copy = row.removal != Removal::returnedOriginal;
            const FileURL& place = copy ? journal.destination : journal.backup;
            const std::size_t entries = entriesIn(place.path);
            ASSERT_TRUE(s.removeKilledAfterFirstEntry(place));

            // Recorded before the first entry went, so never taken for whole.
            const RelocationJournal stopped = s.stored();
            ASSERT_TRUE(stopped.removing);
            EXPECT_EQ(stopped.removing->path, place.path);
            EXPECT_EQ(Relocation::status(stopped), RelocationStatus::of(Kind::needsRecovery));
            EXPECT_TRUE(std::filesystem::exists(place.path));
            EXPECT_EQ(entriesIn(place.path) + 1, entries);
            // The marker that names a copy on exFAT goes last.
            if (copy && format == LoopDrive::Format::exfat) {
                EXPECT_TRUE(std::filesystem::exists(place.path + "/" + Relocation::copyMarkerName(journal)));
            }
            // Another free of the same item waits for recovery.
            EXPECT_NE(s.h.clean({s.request(place)}).entries.at(0).status, CleanupStatus::deleted);
            EXPECT_TRUE(std::filesystem::exists(place.path));

            Relocation::recover(s.stored(), s.journals);
            s.expectSettled(row.after);
        }
    }
}

// What remains of a stopped removal is proved before more goes: a file of the person's put into the half-removed
// original, or an entry of it changed, stays with the folder holding it, and recovery names it.
TEST(RelocationUnfinishedRemovalTest, WhatChangedInAHalfRemovedItemStaysAndIsNamed) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "an entry changed" : "a file added");
        Interrupted s(LoopDrive::Format::ext4);
        if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
        const RelocationJournal journal = s.prepare(Removal::returnedOriginal);
        ASSERT_TRUE(s.removeKilledAfterFirstEntry(journal.backup));
        const std::string theirs = journal.backup.path + (changed ? "/many/file-7.txt" : "/many/theirs.txt");
        testing::writeFile(theirs, "the person's bytes");
        const std::string said = failureOf([&] { Relocation::recover(s.stored(), s.journals); });
        EXPECT_EQ(said, "Part of the original is still at \u201C" + journal.backup.path + "\u201D. \u201C" +
                            (changed ? "many/file-7.txt" : "many/theirs.txt") +
                            "\u201D in it changed since the move, so Sorvel left it in place. Remove that folder in "
                            "Finder when you're ready.");
        EXPECT_EQ(testing::readText(theirs), "the person's bytes");
        EXPECT_EQ(Relocation::status(s.stored()), RelocationStatus::of(Kind::needsRecovery));
        EXPECT_EQ(testing::treeDifference(s.expected, s.source), "");
    }
}

// The engine's own removal of a copy never switched in (an undo of a copied move), killed right after its first entry
// went: recorded as begun, the marker kept to the last, finished by recovery.
TEST(RelocationUnfinishedRemovalTest, TheEnginesOwnRemovalOfACopyKilledAfterItsFirstEntryIsFinishedByRecovery) {
    if (!RelocationTestSeam::available()) GTEST_SKIP() << "needs the test build's seam (SORVEL_TEST_HOOKS)";
    for (const auto format : {LoopDrive::Format::ext4, LoopDrive::Format::exfat}) {
        SCOPED_TRACE(format == LoopDrive::Format::ext4 ? "ext4" : "exFAT");
        Interrupted s(format);
        if (s.drive.empty()) GTEST_SKIP() << "needs root and loop devices to mount a test drive";
        const RelocationJournal copied = Relocation::copy(
            Relocation::plan(FileURL(s.source, true), s.drive.folder(), s.h.engine().currentPolicy()), s.journals);
        const std::size_t entries = entriesIn(copied.destination.path);
        const pid_t child = ::fork();
        if (child == 0) {
            RelocationTestSeam::setHook([](std::string_view point) {
                if (point == "entryRemoved") ::raise(SIGKILL);
            });
            try {
                Relocation::rollback(copied, s.journals);
            } catch (...) {}
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const RelocationJournal stopped = s.stored();
        ASSERT_TRUE(stopped.removing);
        EXPECT_EQ(stopped.removing->path, copied.destination.path);
        EXPECT_EQ(Relocation::status(stopped), RelocationStatus::of(Kind::needsRecovery));
        EXPECT_EQ(entriesIn(copied.destination.path) + 1, entries);
        if (format == LoopDrive::Format::exfat) {
            EXPECT_TRUE(std::filesystem::exists(copied.destination.path + "/" + Relocation::copyMarkerName(copied)));
        }
        const RelocationJournal recovered = Relocation::recover(stopped, s.journals);
        EXPECT_EQ(recovered.phase, RelocationPhase::rolledBack);
        s.expectSettled(RelocationStatus::of(Kind::cancelled));
    }
}

}  // namespace
}  // namespace sorvel
