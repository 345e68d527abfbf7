// Freeing what a move left behind (the original kept on this computer, a drive copy after a move back) through
// the cleanup engine, and stopping the tracking of a move.
#include "RelocationController.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/SharedFormatters.h"

#include <algorithm>
#include <utility>

namespace sorvel {

// Whatever isn't the journal's backup is described as the copy on the drive, so callers must pass
// one of these two places. The size is the one recorded in the journal, not measured again.
CleanupRequest RelocationController::retirementRequest(const RelocationJournal& journal, const FileURL& url) {
    const bool original = url == journal.backup;
    CleanupRequest request{url, FileIdentity::read(url),
                           original ? "Original of \u201C" + journal.name +
                                          "\u201D, kept on this Mac after it moved to "
                                          "\u201C" +
                                          journal.destinationVolumeName + "\u201D."
                                    : "Copy of \u201C" + journal.name + "\u201D left on \u201C" +
                                          journal.destinationVolumeName + "\u201D after moving it back."};
    request.retirement = journal;
    request.bytes = journal.bytes;
    return request;
}

void RelocationController::removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers,
                                      FreeCompletion completion) {
    // An empty list returns without calling the completion. A refusal calls it before this method
    // returns, with an empty outcome and a text, so callers must have their state ready
    // beforehand.
    if (leftovers.empty()) return;
    if (anythingRunning()) return completion(CleanupOutcome{}, std::string(busyText));
    track("retire_backup");
    std::vector<CleanupRequest> requests;
    // Every request is built before the first is handed over: if the second of three leftovers
    // can't be read, none of the three is freed and no journal is marked in motion.
    for (const auto& [journal, url] : leftovers) {
        try {
            requests.push_back(retirementRequest(journal, url));
        } catch (const std::exception& error) {
            return completion(CleanupOutcome{},
                              "\u201C" + url.lastPathComponent() + "\u201D is no longer there. " + error.what());
        }
    }
    message = std::nullopt;
    // Marked before the engine starts, so a reload during the run keeps the present rows instead
    // of reading half-changed journals. finishRetirement() takes the marks off.
    for (const auto& [journal, url] : leftovers) inMotion_.insert(journal.id);
    cleanup_.clean(
        std::move(requests), std::nullopt,
        [alive = std::weak_ptr(lifetime_), completion = std::move(completion)](const CleanupOutcome& outcome) {
            // With the controller gone the completion still runs, but without the reload, so
            // completions must check for themselves that the controller lives.
            if (auto self = alive.lock()) return (*self)->finishRetirement(outcome, completion);
            completion(outcome, textOf(outcome));
        });
}

std::optional<std::string> RelocationController::textOf(const CleanupOutcome& outcome) {
    // An outcome without entries gets a text because callers take a missing text for full success.
    // Of several entries not deleted, only the first one's message is passed on.
    if (outcome.entries.empty()) return "Nothing was removed.";
    for (const auto& entry : outcome.entries)
        if (entry.status != CleanupStatus::deleted) return entry.message;
    return std::nullopt;
}

void RelocationController::finishRetirement(const CleanupOutcome& outcome, const FreeCompletion& completion) {
    // Cleared before the reload, which would otherwise keep the old rows. The completion comes
    // last and so sees the new records.
    inMotion_.clear();
    reloadRecords();
    completion(outcome, textOf(outcome));
}

void RelocationController::removeKept(const std::vector<std::pair<RelocationJournal, FileURL>>& leftovers) {
    removeKept(leftovers, [alive = std::weak_ptr(lifetime_)](const CleanupOutcome&, std::optional<std::string> text) {
        auto self = alive.lock();
        if (self && text) (*self)->message = std::move(text);
    });
}

void RelocationController::confirmWorks(RelocationJournal journal) {
    if (anythingRunning()) return;
    track("confirm_tested");
    std::vector<RelocationJournal> loaded;
    try {
        // The mark goes to disk first, and the journal is then read back, so the request carries
        // the stored state and not the caller's copy.
        RelocationJournal tested = journal;
        tested.userTested = true;
        Relocation::save(tested, journals());
        reloadRecords();
        loaded = Relocation::load(journals());
    } catch (const std::exception& error) {
        message = std::string(error.what());
        return;
    }
    const auto stored =
        std::find_if(loaded.begin(), loaded.end(), [&](const RelocationJournal& j) { return j.id == journal.id; });
    // The journal is no longer stored, so there is nothing to base a removal on.
    if (stored == loaded.end()) return;
    removeKept({{*stored, stored->backup}});
}

void RelocationController::removeOriginals(const std::vector<Uuid>& ids) {
    if (!task.get() || ids.empty()) return;
    const Uuid taskID = task.get()->id;
    // Problems go to the open task sheet and not to the general message; if the sheet has closed,
    // changeTask() drops them.
    const auto notice = [this](std::string text) {
        changeTask([&](RelocationTask& value) { value.notice = std::move(text); });
    };
    if (anythingRunning()) return notice(std::string(busyText));
    const std::set<Uuid> wanted(ids.begin(), ids.end());
    std::vector<RelocationJournal> ready;
    for (const auto& record : records.get())
        if (wanted.count(record.journal.id) && record.status.kind == RelocationStatus::Kind::readyToConfirm)
            ready.push_back(record.journal);
    // All or nothing: if one of three ids is no longer ready to confirm, 2 differs from 3 and
    // nothing is marked or freed. A repeated id fails the same comparison, because the records
    // yield it once.
    if (ready.size() != ids.size()) return notice(std::string(somethingChangedText));
    track("confirm_tested");
    std::vector<RelocationJournal> loaded;
    try {
        for (auto journal : ready) {
            journal.userTested = true;
            Relocation::save(journal, journals());
        }
        reloadRecords();
        loaded = Relocation::load(journals());
    } catch (const std::exception& error) {
        return notice(error.what());
    }
    std::vector<std::pair<RelocationJournal, FileURL>> leftovers;
    for (const auto& journal : loaded)
        if (wanted.count(journal.id)) leftovers.emplace_back(journal, journal.backup);
    // A journal that vanished between the save and the read would leave the sheet waiting in freeing for ever.
    if (leftovers.size() != ids.size()) return notice(std::string(somethingChangedText));
    // Must precede removeKept(), which may call the completion at once, for instance when an
    // original can't be read. Set afterwards, the freeing state would overwrite that result and
    // the sheet would never leave it.
    changeTask([](RelocationTask& value) {
        value.notice = std::nullopt;
        value.after = RelocationTask::After::of(RelocationTask::After::Kind::freeing);
    });
    removeKept(leftovers, [alive = std::weak_ptr(lifetime_), taskID](const CleanupOutcome& outcome,
                                                                     std::optional<std::string> text) {
        if (auto self = alive.lock()) (*self)->applyFreeResult(outcome, text, taskID);
    });
}

void RelocationController::applyFreeResult(const CleanupOutcome& outcome, const std::optional<std::string>& text,
                                           const Uuid& taskID) {
    // The sheet may have closed or moved on to another task while the engine ran, hence the
    // comparison by id. In that case a problem goes to the general message and a success stays
    // silent.
    if (task.get() && task.get()->id == taskID) {
        changeTask([&](RelocationTask& value) {
            if (!text) {
                value.after = RelocationTask::After::freed(outcome.deletedBytes());
                return;
            }
            // Back to the check state, so the sheet doesn't stay in freeing. If one of two
            // originals was deleted, the notice gives the freed amount followed by the other's
            // message; if none was, the message stands alone.
            value.after = RelocationTask::After::of(RelocationTask::After::Kind::check);
            value.notice =
                outcome.deletedCount() < 1 ? *text : "Freed " + byteCountText(outcome.deletedBytes()) + ". " + *text;
        });
        return;
    }
    if (text) message = *text;
}

void RelocationController::stopTracking(RelocationJournal journal) {
    // The engine or a running operation may be writing this very journal; an archive now could undo its record.
    if (busy.get() || cleanup_.busy.get()) {
        message = std::string(busyText);
        return;
    }
    // Archiving only hides the move: reloadRecords() skips archived journals, so the row
    // disappears while the files stay where they are. If the save fails, the return before the
    // reload leaves the row in place.
    journal.archived = true;
    try {
        Relocation::save(journal, journals());
    } catch (const std::exception& error) {
        message = std::string(error.what());
        return;
    }
    reloadRecords();
}

}  // namespace sorvel
