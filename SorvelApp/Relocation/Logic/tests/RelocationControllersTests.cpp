/*
 * Runs whole moves through the controllers, onto a test drive that can be unplugged: moving,
 * opening, freeing the original, moving back, undoing, finishing and fixing interrupted moves. A
 * call on operations() publishes its first state or its refusal at once, and b.settle() then works
 * off the rest. The outcome is read in several places that have to agree: the task of the sheet,
 * the records and their message, the journals on disk through b.stored(), and the files
 * themselves. The engine's lock is shared with other screens, so many tests end by checking that
 * it was given back, after failures too. Interrupted moves are made by calling the Relocation
 * functions directly or by saving an edited journal, after which the records have to be read
 * again.
 */
#include "RelocationFixture.h"
#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"
#include "SorvelApp/Relocation/Logic/RelocationSteps.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "platform/PropertyListValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace sorvel {
namespace {

using testing::RelocationBench;
using RecordKind = RelocationStatus::Kind;
using After = RelocationTask::After;
using UsageLines = std::vector<std::string>;

// Null when the item failed or was cancelled. The pointer leads into `task`, so it must not be
// kept beyond it; an index past the outcomes throws.
const RelocationTask::Moved* movedRelocationOutcome(const RelocationTask& task, std::size_t index) {
    return std::get_if<RelocationTask::Moved>(&task.outcomes.at(index).outcome);
}

// The whole path of a move that goes well: copied and switched, opened by the user, then its
// original freed.
TEST(RelocationControllers, MoveConfirmAndFreeTheOriginal) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const FileURL source = b.folder("Projects");
    // b.folder() both makes the folder and ticks it, and the ticked items are what a move takes.
    ASSERT_EQ(b.candidates().selection.get(), std::set<std::string>{source.path});
    ASSERT_EQ(b.records().selectedDrive()->name, "TestDrive");

    b.move();
    ASSERT_TRUE(b.operations().task.get());
    // Refers to the published task itself. After open() and removeOriginals() the test asks
    // task.get() again, since both change what is published.
    const RelocationTask& task = *b.operations().task.get();
    EXPECT_TRUE(task.finished);
    ASSERT_EQ(task.outcomes.size(), 1u);
    // The streamed text is evaluated only when the check fails, so std::get<Failed> is not reached
    // for an item that moved.
    ASSERT_TRUE(movedRelocationOutcome(task, 0)) << std::get<RelocationTask::Failed>(task.outcomes[0].outcome).reason;
    // A copy, because its id is needed long after the task has changed.
    const RelocationMovedItem item = movedRelocationOutcome(task, 0)->item;
    EXPECT_EQ(item.drive, "TestDrive");
    EXPECT_EQ(item.source, source);
    // The folder's old place now holds a link to the copy on the drive, which keeps its old path
    // working.
    EXPECT_TRUE(RelocationBench::isLink(source.path));
    EXPECT_TRUE(b.lockFree());
    EXPECT_EQ(b.h.engine().externalLabel.get(), std::nullopt);
    EXPECT_TRUE(b.candidates().selection.get().empty());
    EXPECT_TRUE(b.candidates().folders.get().empty()) << "a moved folder leaves the candidates";
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().status.kind, RecordKind::readyToConfirm);
    EXPECT_EQ(b.usage, (UsageLines{"start relocation_copy", "finish succeeded"}));

    // Not opened yet: the sheet cannot free it. Opening it through its link marks it.
    EXPECT_FALSE(task.canFreeOriginals({item.id}));
    b.operations().open(item.id);
    EXPECT_EQ(b.operations().task.get()->opened, std::set<Uuid>{item.id});
    // The ready set is the same as in the check before open(); only `opened` has grown, so opening
    // the item is what turned the answer to true.
    EXPECT_TRUE(b.operations().task.get()->canFreeOriginals({item.id}));

    // Copied out before the freeing changes the records it is read from.
    const FileURL backup = b.only().journal.backup;
    b.operations().removeOriginals({item.id});
    // Published before any work has run, so the sheet shows the freeing at once. The removal
    // itself happens during settle().
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::freeing));
    b.settle();
    // The comparison of two After values includes the byte count when both are freed, so the kind
    // is compared alone here and the count only has to be above zero.
    EXPECT_EQ(b.operations().task.get()->after.kind, After::Kind::freed)
        << b.operations().task.get()->notice.value_or("");
    EXPECT_GT(b.operations().task.get()->after.freedBytes, 0);
    EXPECT_EQ(b.operations().task.get()->notice, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(backup.path));
    // Both marks are in the journal on disk: that the user confirmed the move, and that the
    // original is gone.
    EXPECT_TRUE(b.stored(item.id).userTested);
    EXPECT_TRUE(b.stored(item.id).backupRemoved);
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, FreeingRefusedByTheEngineOrOfAnOriginalGone) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");
    b.operations().open(journal.id);

    // The kept original changed since the move: the engine keeps it and says why, nothing was freed.
    testing::writeFile(journal.backup.path + "/a.txt", "changed after the move");
    b.operations().removeOriginals({journal.id});
    b.settle();
    // Back at check rather than in an end state, so the sheet can offer the choice again.
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::check));
    ASSERT_TRUE(b.operations().task.get()->notice);
    // Only the end, the engine's reason, is pinned. The check below makes sure that the beginning
    // does not claim that something was freed.
    EXPECT_TRUE(b.operations().task.get()->notice->ends_with(
        "The original kept on this Mac changed, so Sorvel won't remove it. Check it in Finder."))
        << *b.operations().task.get()->notice;
    EXPECT_FALSE(b.operations().task.get()->notice->starts_with("Freed"));
    EXPECT_TRUE(std::filesystem::exists(journal.backup.path));
    EXPECT_TRUE(b.lockFree());

    // Gone altogether: confirming keeps the test mark and tells what is missing, nothing is sent.
    std::filesystem::remove_all(journal.backup.path);
    // With the sheet closed there is no task to carry a notice, so what follows is told through
    // the records' message.
    b.operations().closeTask();
    b.operations().confirmWorks(b.only().journal);
    ASSERT_TRUE(b.records().message.get());
    EXPECT_TRUE(b.records().message.get()->starts_with("\u201C" + journal.backup.lastPathComponent() +
                                                       "\u201D is no longer there. "))
        << *b.records().message.get();
    // The user's word that the item works is kept even though there was nothing left to remove.
    EXPECT_TRUE(b.stored(journal.id).userTested);
    // Checked with no settle() in between: a removal that had been started would still hold the
    // engine here.
    EXPECT_FALSE(b.h.engine().busy.get());
}

// A moved folder that does not open says why: no program for folders while the drive is there, with where it is and
// the way to free it that needs no open (the task sheet's check cannot pass without one); the drive itself once it is
// gone.
TEST(RelocationControllers, AFolderThatDoesNotOpenSaysWhy) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");
    // The beginning is the same in both places; the ending is not, because the sheet has "Decide
    // later" while a record's row has its own button to free the original.
    const std::string noProgram = "\u201CProjects\u201D didn't open. No program on this computer opens folders. "
                                  "Look inside " +
                                  journal.source.path + " another way; when your files are there, choose ";
    b.folderProgram = false;
    b.operations().open(journal.id);
    ASSERT_TRUE(b.operations().task.get());
    EXPECT_EQ(b.operations().task.get()->notice, noProgram + "Decide later and free it in Moved items.");
    // A failed opening must not count as opened, or the sheet would let the original be freed
    // without anyone having looked at the item.
    EXPECT_TRUE(b.operations().task.get()->opened.empty());

    b.operations().closeTask();
    b.operations().open(journal.id);
    EXPECT_EQ(b.records().message.get(),
              noProgram + "\u201CIt works \u2014 free " + RelocationWording::bytes(journal.bytes) + "\u201D.");
    // The message quotes a button by its title, size included. Comparing the title of the row's
    // first button keeps the two from drifting apart when either text is changed.
    const auto buttons = RelocationRecordRules::buttons(b.only());
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.front().title, "It works \u2014 free " + RelocationWording::bytes(journal.bytes));

    // The program is back before the drive goes, which leaves the missing drive as the only reason
    // for the failure.
    b.folderProgram = true;
    b.drive.unplug();
    b.operations().open(journal.id);
    EXPECT_EQ(b.records().message.get(),
              "\u201CProjects\u201D didn't open. Check that \u201CTestDrive\u201D is connected.");
}

TEST(RelocationControllers, MoveBackThenFreeTheDriveCopy) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");
    const FileURL source = journal.source;
    // A path that is no candidate serves as a marker: a finished move unticks what it moved, and a
    // move back must leave the ticks alone.
    b.candidates().select({"/elsewhere"});

    b.operations().moveBack(journal);
    EXPECT_EQ(b.operations().task.get()->kind, RelocationTask::Kind::moveBack);
    b.settle();
    const RelocationTask& task = *b.operations().task.get();
    EXPECT_TRUE(task.finished);
    ASSERT_EQ(task.outcomes.size(), 1u);
    ASSERT_TRUE(movedRelocationOutcome(task, 0)) << std::get<RelocationTask::Failed>(task.outcomes[0].outcome).reason;
    // Still the drive's name, though the item is home again: for a move back it tells where the
    // item came from.
    EXPECT_EQ(movedRelocationOutcome(task, 0)->item.drive, "TestDrive");
    EXPECT_TRUE(RelocationBench::isFolder(source.path));
    EXPECT_TRUE(b.lockFree());
    EXPECT_EQ(b.candidates().selection.get(), std::set<std::string>{"/elsewhere"})
        << "a move back leaves the selection";
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().status.kind, RecordKind::backOnMac);
    // A move back copies and does not delete, so the drive keeps its copy until removeKept() is
    // asked to remove it.
    EXPECT_TRUE(b.only().status.copyOnDrive);
    EXPECT_EQ(b.usage, (UsageLines{"start relocation_copy", "finish succeeded", "start relocation_rollback",
                                   "finish succeeded"}));

    ASSERT_EQ(b.records().drives.get().size(), 1u);
    const std::int64_t freeBefore = b.records().drives.get()[0].available;
    // Each entry pairs a journal with the place to remove. Here that is the destination, the copy
    // on the drive, and not the backup kept on this computer.
    b.operations().removeKept({{b.only().journal, b.only().journal.destination}});
    b.settle();
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(journal.destination.path));
    ASSERT_EQ(b.records().drives.get().size(), 1u);
    EXPECT_GT(b.records().drives.get()[0].available, freeBefore) << "the drive's free space follows the removal";
    EXPECT_TRUE(b.stored(journal.id).destinationRemoved);
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, UndoPutsTheOriginalBackAndKeepsTheDriveCopy) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");
    const FileURL source = journal.source;
    // Clears what the move may have left, so that an empty message further down speaks for the
    // undo alone.
    b.records().dismissMessage();
    int changedCopy = 0;
    b.operations().undo(journal, [&] { ++changedCopy; });
    b.settle();
    // The handler is only for a drive copy that changed since the move; an untouched copy is
    // undone without asking.
    EXPECT_EQ(changedCopy, 0);
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_TRUE(RelocationBench::isFolder(source.path));
    // A switched move's drive copy stays until the user frees it.
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().status, RelocationStatus::backOnMac(true, false));
    // The phase alone does not take the record off the list: this one stays for its drive copy,
    // whereas the fix of a move that was only copied deletes the copy and archives the record.
    EXPECT_EQ(b.stored(journal.id).phase, RelocationPhase::rolledBack);
    EXPECT_EQ(b.usage.back(), "finish succeeded");
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, UndoOfAChangedDriveCopyGoesToTheHandler) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");
    // Undoing brings back the original from before the move, so this edit, made on the drive since
    // then, would be missing from it.
    testing::writeFile(journal.destination.path + "/a.txt", "changed on the drive");
    int changedCopy = 0;
    b.operations().undo(journal, [&] { ++changedCopy; });
    b.settle();
    // The handler is called in place of a message, once, and the undo goes no further: the record
    // is still ready to confirm, as before. The usage log counts the attempt as failed.
    EXPECT_EQ(changedCopy, 1);
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_EQ(b.usage.back(), "finish failed");
    EXPECT_EQ(b.only().status.kind, RecordKind::readyToConfirm);
    EXPECT_TRUE(b.lockFree());
}

// A move copied but never switched, as an interrupted one leaves it.
RelocationJournal copiedRelocationOnly(RelocationBench& b, const std::string& name) {
    RelocationBench::makeItem(b.h.tree / ("home/" + name));
    // Calls the planning and the copying directly, past the controllers: no task, usage line or
    // record comes of it, and the source stays a plain folder. A caller has to have the records
    // read again to see the journal.
    RelocationJournal journal =
        Relocation::plan(b.h.tree.url("home/" + name, true), b.drive.folder(), b.h.engine().currentPolicy());
    return Relocation::copy(journal, b.h.tree.url("journals", true));
}

TEST(RelocationControllers, FinishAndFixAMoveThatWasOnlyCopied) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal finished = copiedRelocationOnly(b, "Finished");
    const RelocationJournal fixed = copiedRelocationOnly(b, "Fixed");
    // The copies were made behind the controllers' back, so their journals show up only after
    // this.
    b.refresh();
    ASSERT_EQ(b.records().records.get().size(), 2u);
    for (const auto& record : b.records().records.get()) EXPECT_EQ(record.status.kind, RecordKind::readyToSwitch);

    // An app open at the item's place keeps it there.
    b.h.apps = {RunningApplication{7, "Finished", std::nullopt, finished.source}};
    b.operations().finishMove(finished);
    b.settle();
    EXPECT_EQ(b.records().message.get(),
              "\u201C" + std::string("Finished") + "\u201D is open. Quit it, then try again.");
    // A refused switch leaves everything as it was: the folder is in its place and the copy on the
    // drive waits, so the same journal can be finished later in this test.
    EXPECT_TRUE(RelocationBench::isFolder(finished.source.path));
    EXPECT_TRUE(b.lockFree());

    // So does a list of the running apps that could not be read whole: it could miss the app.
    b.h.apps.clear();
    b.listingApps = [] { throw RunningApplicationsUnreadable("The running apps could not be listed: No memory."); };
    b.operations().finishMove(finished);
    b.settle();
    EXPECT_EQ(b.records().message.get(), "The running apps could not be listed: No memory.");
    EXPECT_TRUE(RelocationBench::isFolder(finished.source.path));
    EXPECT_TRUE(b.lockFree());

    b.listingApps = {};
    b.operations().finishMove(finished);
    b.settle();
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_TRUE(RelocationBench::isLink(finished.source.path));
    EXPECT_EQ(b.stored(finished.id).phase, RelocationPhase::active);

    // Fixing a move that was never switched goes backwards: the copy on the drive is deleted, the
    // source was never touched, and with nothing left to decide the record is archived.
    b.operations().fix(fixed);
    b.settle();
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(fixed.destination.path));
    EXPECT_EQ(b.stored(fixed.id).phase, RelocationPhase::rolledBack);
    ASSERT_EQ(b.records().records.get().size(), 1u) << "the fixed move is archived";
    EXPECT_EQ(b.only().journal.id, finished.id);
    // Each refused attempt writes its own pair of start and failed finish, so two refusals and one
    // success make six lines. The fix adds a recovery line before the pair of its rollback.
    EXPECT_EQ(b.usage, (UsageLines{"start relocation_activate", "finish failed", "start relocation_activate",
                                   "finish failed", "start relocation_activate", "finish succeeded", "action recovery",
                                   "start relocation_rollback", "finish succeeded"}));
    EXPECT_TRUE(b.lockFree());
}

// Keeps the list's order, so a comparison of the result checks the order as well.
std::vector<std::string> pathsOf(const std::vector<RelocationItem>& items) {
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.url.path);
    return paths;
}

TEST(RelocationControllers, AMoveUnderWayIsNotListedAsInterrupted) {
    // The worker waits at the switch's writer check until the test lets it go; whatever stops the test lets it go
    // before the controller joins it.
    std::atomic<bool> atSwitch{false};
    // Like atSwitch, declared before the bench and so destroyed after it: the worker reads both
    // flags until the bench has joined it.
    std::atomic<bool> go{false};
    RelocationBench b;
    // Declared after the bench, so its destructor runs first. A failed ASSERT returns from the
    // test early; without this the bench would then wait forever for a worker that is waiting for
    // `go`.
    struct LetGo {
        std::atomic<bool>& go;
        ~LetGo() { go = true; }
    } letGo{go};
    REQUIRE_DRIVE(b.drive);
    // One interrupted earlier (a crash, say) is listed as such all along.
    RelocationJournal earlier = copiedRelocationOnly(b, "Earlier");
    // The copy is complete, but a journal saved in the copying phase is all that the records go
    // by, and it reads as a move cut off halfway.
    earlier.phase = RelocationPhase::copying;
    Relocation::save(earlier, b.h.tree.url("journals", true));
    const FileURL source = b.folder("Projects");
    // exchange() returns the old value, so only the first call finds false and waits; every later
    // listing returns at once. That first call also tells the test that the worker has reached the
    // switch.
    b.listingApps = [&] {
        if (atSwitch.exchange(true)) return;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    b.operations().moveSelected();
    b.h.drainUntil([&] { return atSwitch.load(); });
    ASSERT_TRUE(atSwitch);
    // What a mount event or the window coming forward does meanwhile: the move's journal, copied and not yet
    // switched, is no row of its own while the move runs.
    b.reload();
    // Two journals are on disk at this point, and only the one from the earlier interruption may
    // be listed.
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().journal.id, earlier.id);
    EXPECT_EQ(b.only().status.kind, RecordKind::needsRecovery);

    // From here the worker finishes the switch. The moved folder gets its row now that the move
    // has ended, and the earlier record is still in need of recovery.
    go = true;
    b.settle();
    ASSERT_EQ(b.records().records.get().size(), 2u);
    for (const auto& record : b.records().records.get())
        EXPECT_EQ(record.status.kind,
                  record.journal.source == source ? RecordKind::readyToConfirm : RecordKind::needsRecovery);
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, CandidatesFollowWhatMovedAndWhatCameBack) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    // Copied, not switched (the app was open at the switch, or the drive away): its record's row offers it, the
    // candidates do not, whether it is dropped, listed again or already listed when the record appears.
    const RelocationJournal copied = copiedRelocationOnly(b, "Projects");
    const FileURL source = copied.source;
    // First waits for the folders' loading to end, then for whatever that set off.
    const auto listFolders = [&b] {
        b.candidates().loadFolders();
        b.h.drainUntil([&b] { return !b.candidates().loadingFolders.get(); });
        b.settle();
    };
    b.candidates().addFolders({source});
    listFolders();
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_EQ(b.only().status.kind, RecordKind::readyToSwitch);
    EXPECT_TRUE(b.candidates().folders.get().empty());
    EXPECT_TRUE(b.candidates().selection.get().empty());
    EXPECT_EQ(b.candidates().selectedBytes(), 0);
    // Archives the record without touching the files. The folder is a plain, unclaimed one again,
    // so the next load lists it.
    b.operations().stopTracking(b.only().journal);
    b.awaitRecords();
    listFolders();
    ASSERT_EQ(pathsOf(b.candidates().folders.get()), std::vector{source.path}) << "no record holds it any more";
    b.candidates().select({source.path});
    // Brings the same record back while its folder is listed and ticked. The row and the tick both
    // have to go, or the folder could be moved a second time beside its own record.
    RelocationJournal again = copied;
    again.archived = false;
    Relocation::save(again, b.h.tree.url("journals", true));
    b.refresh();
    EXPECT_TRUE(b.candidates().folders.get().empty());
    EXPECT_TRUE(b.candidates().selection.get().empty());

    // Finished from its record: the link in its place is no candidate, and moving "it" again cannot happen.
    b.operations().finishMove(copied);
    b.settle();
    ASSERT_TRUE(RelocationBench::isLink(source.path)) << b.records().message.get().value_or("");
    EXPECT_TRUE(b.candidates().folders.get().empty());
    EXPECT_TRUE(b.candidates().selection.get().empty());

    // Undone: back among the candidates at once, measured again.
    b.operations().undo(b.only().journal, {});
    b.settle();
    ASSERT_TRUE(RelocationBench::isFolder(source.path));
    ASSERT_EQ(pathsOf(b.candidates().folders.get()), std::vector{source.path});
    // The row returns before its size does: `bytes` stays empty until the new measurement arrives.
    b.h.drainUntil([&] { return b.candidates().folders.get().at(0).bytes.has_value(); });
    EXPECT_EQ(b.candidates().folders.get().at(0).bytes, 4096);
    EXPECT_TRUE(b.candidates().selection.get().empty()) << "back, not ticked";

    // Moved again and moved back: the same.
    b.candidates().select({source.path});
    b.move();
    EXPECT_TRUE(b.candidates().folders.get().empty());
    // The undone move still has a record, for its copy on the drive, so there can be more than one
    // here and the new move is found by its phase.
    const auto active = std::ranges::find(b.records().records.get(), RelocationPhase::active,
                                          [](const RelocationRecord& record) { return record.journal.phase; });
    ASSERT_NE(active, b.records().records.get().end());
    b.operations().moveBack(active->journal);
    b.settle();
    EXPECT_EQ(pathsOf(b.candidates().folders.get()), std::vector{source.path});
    EXPECT_TRUE(b.lockFree());
}

// Every case stops a move or a move back at some point and then calls the same fix(). The journal
// decides which way the fix goes, and the candidates have to match what then stands in the item's
// place.
TEST(RelocationControllers, WhatAFixOrCancelPutsBackIsListedAtOnce) {
    using Stop = std::function<void(RelocationBench&, const std::string& name)>;
    // A move copied in part, as a drive pulled out mid-copy leaves it.
    const Stop midCopy = [](RelocationBench& b, const std::string& name) {
        // The copy is really complete; setting the phase back to copying and saving is enough to
        // make the record look like a move stopped halfway.
        RelocationJournal journal = copiedRelocationOnly(b, name);
        journal.phase = RelocationPhase::copying;
        Relocation::save(journal, b.h.tree.url("journals", true));
    };
    const Stop copiedOnly = [](RelocationBench& b, const std::string& name) { copiedRelocationOnly(b, name); };
    // A move back that ended at `label`, the item moved and switched before.
    const auto moveBackUntil = [](std::string label) {
        // Moves the item completely first, then moves it back by a direct call whose callback is
        // told each step by its label and throws at the wanted one. If that step were never
        // reached, nothing would be thrown and EXPECT_THROW would report it.
        return Stop([label](RelocationBench& b, const std::string& name) {
            const RelocationJournal journal = b.moved(name);
            EXPECT_THROW(Relocation::moveBack(journal, b.h.tree.url("journals", true), nullptr, {},
                                              [&](std::string_view reached) {
                                                  if (reached == label) throw RelocationSimulatedCrash();
                                              }),
                         RelocationSimulatedCrash);
        });
    };
    struct Case {
        std::string what;
        std::string name;  // in the home
        Stop stop;
        bool listed;
    };
    // `listed` says where the fix leads. A move back stopped at "unlinked" is completed, so the
    // folder is home and listed; one stopped at "staged" is reversed, so the home keeps a link and
    // the list stays empty.
    const std::vector<Case> cases{
        {"a folder's move stopped mid-copy", "Raw footage", midCopy, true},
        {"an app's move stopped mid-copy", "Applications/Editor.app", midCopy, true},
        {"a move copied and not switched, cancelled", "Raw footage", copiedOnly, true},
        {"a move back stopped once its copy was checked", "Raw footage", moveBackUntil("unlinked"), true},
        // Its fix puts the move back on the drive: the link in its place is no candidate.
        {"a move back stopped before its copy was checked", "Raw footage", moveBackUntil("staged"), false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        RelocationBench b;
        REQUIRE_DRIVE(b.drive);
        const FileURL source = b.h.tree.url("home/" + each.name, true);
        // The extension decides both how the item is set up, as an installed app or as an added
        // folder, and which of the two lists is checked.
        const bool app = source.pathExtension() == "app";
        if (app) {
            // The fake bundle gets a property list with an identifier and a name, as a real app
            // has.
            const PropertyListValue::Dictionary info = {{"CFBundleIdentifier", "com.example.editor"},
                                                        {"CFBundleName", "Editor"}};
            testing::writeFile(source.path + "/Contents/Info.plist",
                               PropertyListValue(info).serialized(PropertyListValue::Format::xml));
            InstalledApplication installed;
            installed.url = source;
            installed.name = "Editor";
            b.installed = {installed};
        } else {
            RelocationBench::makeItem(source.path);
            b.candidates().addFolders({source});
        }
        // Happens past the lists' own loading, so apps and folders are loaded and the records
        // refreshed before anything is checked.
        each.stop(b, each.name);
        b.candidates().loadApps();
        b.candidates().loadFolders();
        b.h.drainUntil([&b] { return !b.candidates().loadingApps.get() && !b.candidates().loadingFolders.get(); });
        b.refresh();
        ASSERT_EQ(b.records().records.get().size(), 1u);
        const auto& list = app ? b.candidates().apps : b.candidates().folders;
        ASSERT_TRUE(list.get().empty()) << "its record's row deals with it";

        b.operations().fix(b.only().journal);
        b.settle();
        EXPECT_EQ(b.records().message.get(), std::nullopt);
        // One flag answers for the disk and for the list: an item is offered exactly when a real
        // folder is back in its place. An app passes too, since its bundle is a folder.
        EXPECT_EQ(RelocationBench::isFolder(source.path), each.listed);
        EXPECT_EQ(pathsOf(list.get()), each.listed ? std::vector{source.path} : std::vector<std::string>{});
        EXPECT_TRUE(b.candidates().selection.get().empty());
        EXPECT_TRUE(b.lockFree());
    }
}

TEST(RelocationControllers, TheRecordFollowsTheDriveBothWays) {
    RelocationBench b;
    // With this on, unplugging and replugging reach the records without a refresh() from the test.
    b.watchMounts = true;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal copied = copiedRelocationOnly(b, "Projects");
    b.refresh();
    ASSERT_EQ(b.records().records.get().size(), 1u);
    EXPECT_TRUE(b.only().driveConnected);

    b.drive.unplug();
    b.h.drainUntil([&] { return !b.only().driveConnected; });
    EXPECT_FALSE(b.only().driveConnected);
    // A move that was never switched keeps its status without the drive, as its item is still at
    // home. A switched one turns to driveMissing instead.
    EXPECT_EQ(b.only().status.kind, RecordKind::readyToSwitch);
    // Finishing without the drive is refused, and the journal keeps that refusal as its last failure.
    b.operations().finishMove(copied);
    b.settle();
    EXPECT_EQ(b.records().message.get(), "Connect \u201CTestDrive\u201D first.");
    EXPECT_EQ(b.stored(copied.id).error, "Connect \u201CTestDrive\u201D first.");

    ASSERT_TRUE(b.drive.replug());
    b.h.drainUntil([&] { return b.only().driveConnected; });
    EXPECT_TRUE(b.only().driveConnected);
    // Takes the journal from the record and not `copied`, which dates from before the refusal was
    // written into the stored one.
    b.operations().finishMove(b.only().journal);
    b.settle();
    EXPECT_EQ(b.records().message.get(), std::nullopt);
    EXPECT_EQ(b.only().status.kind, RecordKind::readyToConfirm);
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, AMovedItemsPlacesAreCheckedWhenAskedALinkCountingWhereverItPoints) {
    RelocationBench b;
    const std::string home = b.h.tree.folder("home");
    const std::string drive = b.h.tree.folder("drive");
    // The target does not exist, so the link dangles. It still has to count as there, which means
    // that the check must look at the link itself; following it would answer false.
    std::filesystem::create_directory_symlink(drive + "/gone", home + "/Linked");
    std::filesystem::create_directory(home + "/Kept");
    std::filesystem::create_directory(drive + "/Kept");
    struct Case {
        const char* name;
        std::string original, copy;
        std::pair<bool, bool> there;
    };
    const Case cases[] = {
        {"a link to a copy no longer there", home + "/Linked", drive + "/gone", {true, false}},
        {"both there", home + "/Kept", drive + "/Kept", {true, true}},
        {"neither", home + "/absent", drive + "/absent", {false, false}},
    };
    RelocationJournal journal;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        journal.source = FileURL(test.original, true);
        journal.destination = FileURL(test.copy, true);
        // Empty until the answer comes, which keeps "not answered yet" apart from the valid answer
        // of neither place being there.
        std::optional<std::pair<bool, bool>> answered;
        b.records().checkPresence(journal, [&](bool original, bool copy) { answered.emplace(original, copy); });
        b.h.drainUntil([&] { return answered.has_value(); });
        EXPECT_EQ(answered, test.there);
    }

    // Asked just before the records go: nothing answers.
    bool late = false;
    b.records().checkPresence(journal, [&](bool, bool) { late = true; });
    // The question is still open when the controllers go. Running the pending work afterwards must
    // not call the callback, whose owner is gone.
    b.controller.reset();
    b.h.executor.runPending();
    EXPECT_FALSE(late);
}

TEST(RelocationControllers, TaskSheetUndo) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const FileURL source = b.folder("Projects");
    b.move();
    const Uuid id = b.operations().task.get()->movedItems().at(0).id;

    // While another operation holds the lock: back to check, with the reason.
    auto other = b.h.engine().beginExternalOperation("Another");
    // The refusal comes at once, without settle(): the sheet is back at check with the reason, and
    // the item stays moved.
    b.operations().cancelMove(id, {});
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::check));
    EXPECT_EQ(b.operations().task.get()->notice, std::string(RelocationOperations::busyText));
    b.h.engine().endExternalOperation(*other);

    b.operations().cancelMove(id, {});
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::undoing));
    b.settle();
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::undone));
    // The notice from the refused attempt is cleared, so the sheet does not show an old reason
    // beside a finished undo.
    EXPECT_EQ(b.operations().task.get()->notice, std::nullopt);
    EXPECT_TRUE(RelocationBench::isFolder(source.path));
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, StopTrackingArchivesWithoutDeleting) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const RelocationJournal journal = b.moved("Projects");

    // Never while the engine may be writing journals.
    auto other = b.h.engine().beginExternalOperation("Another");
    b.operations().stopTracking(journal);
    EXPECT_EQ(b.records().message.get(), std::string(RelocationOperations::busyText));
    EXPECT_FALSE(b.stored(journal.id).archived);
    b.h.engine().endExternalOperation(*other);

    b.operations().stopTracking(journal);
    b.awaitRecords();
    EXPECT_TRUE(b.records().records.get().empty());
    EXPECT_TRUE(b.stored(journal.id).archived);
    // Archiving only takes the record off the list. The copy on the drive and the kept original
    // both stay, and from now on they are the user's to deal with.
    EXPECT_TRUE(std::filesystem::exists(journal.destination.path));
    EXPECT_TRUE(std::filesystem::exists(journal.backup.path));
}

TEST(RelocationControllers, StopAndFailuresStillGiveTheLockBack) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    const FileURL first = b.folder("First");
    const FileURL second = b.folder("Second");

    // Stop before the first item: every item cancelled, no engine call.
    b.operations().moveSelected();
    // Called before any posted work has run, so the stop is seen before the first item starts.
    b.operations().stop();
    b.settle();
    ASSERT_EQ(b.operations().task.get()->outcomes.size(), 2u);
    for (const auto& ended : b.operations().task.get()->outcomes)
        EXPECT_TRUE(std::holds_alternative<RelocationTask::Cancelled>(ended.outcome));
    // An item that never started reports neither a start nor a finish.
    EXPECT_TRUE(b.usage.empty());
    EXPECT_TRUE(b.lockFree());
    EXPECT_EQ(b.candidates().selection.get().size(), 2u) << "cancelled items stay selected";

    // One item gone before its turn fails; the other one moves all the same. Added folders stand first.
    std::filesystem::remove_all(first.path);
    // Nothing is ticked anew: the cancelled run left both items selected, and this move takes them
    // from there.
    b.move();
    const RelocationTask& task = *b.operations().task.get();
    // The folder added last stands first, so Second is moved before First, whose folder is gone.
    ASSERT_EQ(task.names, (std::vector<std::string>{"Second", "First"}));
    ASSERT_EQ(task.outcomes.size(), 2u);
    EXPECT_TRUE(movedRelocationOutcome(task, 0));
    EXPECT_TRUE(std::holds_alternative<RelocationTask::Failed>(task.outcomes[1].outcome));
    // Each item has its own pair of lines, and the failed one is closed as well.
    EXPECT_EQ(b.usage,
              (UsageLines{"start relocation_copy", "finish succeeded", "start relocation_copy", "finish failed"}));
    // What moved loses its tick, while what failed keeps it and can be tried again.
    EXPECT_EQ(b.candidates().selection.get(), std::set<std::string>{first.path});
    EXPECT_TRUE(RelocationBench::isLink(second.path));
    EXPECT_TRUE(b.lockFree());
}

TEST(RelocationControllers, HowAMovedItemEndedIsReportedAndShown) {
    const auto journalIn = [](RelocationPhase phase, std::optional<std::string> error) {
        RelocationJournal journal;
        journal.name = "Projects";
        journal.phase = phase;
        journal.error = std::move(error);
        return journal;
    };
    // Made once, since the expected outcome of the first case has to carry the id and source of
    // the very journal passed in.
    const RelocationJournal active = journalIn(RelocationPhase::active, std::nullopt);
    struct Case {
        const char* what;
        std::optional<RelocationJournal> journal;
        std::exception_ptr error;
        std::string_view status;
        RelocationTask::Outcome outcome;
    };
    const std::string rollbackText = "Couldn't remove the copy on \u201CTravel\u201D.";
    // Each case gives either a journal or an error. A journal counts as moved only in the active
    // phase; in another phase it fails with its own error text, or with a general sentence when it
    // has none. Of the errors, RelocationCancelled means cancelled, and a ReviewFailure becomes a
    // failure with its text.
    const std::vector<Case> cases{
        {"switched in", active, nullptr, "succeeded",
         RelocationTask::Moved{{active.id, "Projects", active.kind, active.bytes, active.source, ""}}},
        {"a journal that stopped short", journalIn(RelocationPhase::verified, "The drive went away."), nullptr,
         "failed", RelocationTask::Failed{"The drive went away."}},
        {"a journal rolled back without a word", journalIn(RelocationPhase::rolledBack, std::nullopt), nullptr,
         "failed", RelocationTask::Failed{"The move didn't finish."}},
        {"stopped, the copy rolled back", std::nullopt, std::make_exception_ptr(RelocationCancelled()), "cancelled",
         RelocationTask::Cancelled{}},
        {"stopped, the rollback failed", std::nullopt, std::make_exception_ptr(ReviewFailure(rollbackText)), "failed",
         RelocationTask::Failed{rollbackText}},
    };
    for (const auto& c : cases) {
        const auto [status, outcome] = RelocationSteps::moveResult(c.journal, c.error);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(outcome, c.outcome) << c.what;
    }
}

TEST(RelocationControllers, ReleasedMidMoveGivesTheLockBack) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    b.folder("Projects");
    b.operations().moveSelected();
    // One round only, not settle(): the move has to be under way and holding the lock when the
    // controllers go.
    b.h.executor.runPending();
    EXPECT_TRUE(b.h.lock.busy());
    // Letting the controllers go must release the lock by itself, since no end of the move will be
    // handled any more.
    b.controller.reset();
    EXPECT_FALSE(b.h.lock.busy());
    // Runs what the worker may have posted before it was joined; none of it may reach the
    // controllers, which no longer exist.
    b.h.executor.runPending();
}

TEST(RelocationControllers, OneOperationAtATime) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    b.folder("Projects");
    // Takes the lock as a move would. The second call gets false and changes nothing, so one
    // endOperation() is enough to free it.
    EXPECT_TRUE(b.operations().beginOperation("first"));
    EXPECT_FALSE(b.operations().beginOperation("second"));
    b.operations().moveSelected();
    EXPECT_EQ(b.operations().task.get(), std::nullopt) << "a refused move publishes nothing";
    b.operations().endOperation();
    EXPECT_TRUE(b.lockFree());

    // Now the lock is held from outside the relocation screens. The move is refused just the same,
    // but `busy` stays false, as it tells only of the screens' own operations.
    auto other = b.h.engine().beginExternalOperation("Another screen");
    b.operations().moveSelected();
    EXPECT_EQ(b.operations().task.get(), std::nullopt);
    EXPECT_FALSE(b.operations().busy.get());
    b.h.engine().endExternalOperation(*other);
}

TEST(RelocationControllers, UnreadableRecordsPauseMoving) {
    RelocationBench b;
    REQUIRE_DRIVE(b.drive);
    b.folder("Projects");
    const std::string broken = b.h.tree.file("journals/broken.json", "{not json");
    b.reload();
    EXPECT_TRUE(b.records().corrupt.get());
    // A single unreadable journal empties the whole list rather than showing the rest as if it
    // were complete.
    EXPECT_TRUE(b.records().records.get().empty());
    EXPECT_TRUE(b.records().message.get()->starts_with(RelocationRecords::recordsUnreadableText));
    b.operations().moveSelected();
    // The folder is still ticked and the drive is there, so the unreadable records are what holds
    // the move back.
    EXPECT_EQ(b.operations().task.get(), std::nullopt);
    EXPECT_TRUE(b.lockFree());

    std::filesystem::remove(broken);
    // Reading the repaired folder clears the flag, and moving depends on that, while the message
    // stays until the user dismisses it.
    b.reload();
    EXPECT_FALSE(b.records().corrupt.get());
    EXPECT_TRUE(b.records().message.get()->starts_with(RelocationRecords::recordsUnreadableText))
        << "kept until dismissed";
}

TEST(RelocationControllers, RecordsAreReadAgainAfterEveryCleanupRun) {
    // No drive needed: the records come from the journals folder alone.
    RelocationBench b;
    // Called for its effect: it builds the controllers, and with them the first reading, while the
    // journals folder is still in order.
    b.records();
    const std::string broken = b.h.tree.file("journals/broken.json", "{not json");
    EXPECT_FALSE(b.records().corrupt.get()) << "not read again on its own";

    // A run of another screen, one file of the home reviewed and removed.
    b.h.tree.file("home/old.log", "x");
    b.h.clean({b.h.request("home/old.log")});
    // The end of the cleanup run is what has the records read again; nothing in the test asks for
    // it.
    b.settle();
    EXPECT_TRUE(b.records().corrupt.get());

    // Any operation that held the engine, as the end of a freeing does.
    std::filesystem::remove(broken);
    auto other = b.h.engine().beginExternalOperation("Another");
    ASSERT_TRUE(other);
    EXPECT_TRUE(b.records().corrupt.get()) << "not while the engine is busy";
    b.h.engine().endExternalOperation(*other);
    b.awaitRecords();
    EXPECT_FALSE(b.records().corrupt.get());
}

TEST(RelocationControllers, FreeingRefusedWhenTheDriveIsGone) {
    RelocationBench b;
    b.watchMounts = true;
    REQUIRE_DRIVE(b.drive);
    b.folder("Projects");
    b.move();
    const Uuid id = b.operations().task.get()->movedItems().at(0).id;
    // Opened while the drive is still there, so a missing opening cannot be the reason for the
    // refusal below.
    b.operations().open(id);

    // The mount table tells the controller; the record follows the drive.
    b.drive.unplug();
    // Waits for the unmount itself to reach the records, as the test asks for no refresh.
    b.h.drainUntil([&] { return b.records().drives.get().empty(); });
    ASSERT_TRUE(b.records().drives.get().empty());
    b.awaitRecords();
    EXPECT_EQ(b.only().status.kind, RecordKind::driveMissing);

    b.operations().removeOriginals({id});
    // Refused at once, without settle(), because the record is no longer ready to confirm.
    EXPECT_EQ(b.operations().task.get()->notice, std::string(RelocationOperations::somethingChangedText));
    EXPECT_EQ(b.operations().task.get()->after, After::of(After::Kind::check));
    // The mark is not set here, unlike when only the kept original is missing: with the drive
    // away, the original may be the only copy within reach.
    EXPECT_FALSE(b.stored(id).userTested);
    EXPECT_TRUE(b.lockFree());
}

}  // namespace
}  // namespace sorvel
