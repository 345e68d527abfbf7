/*
 * Translates between the relocation and cleanup engines' data and what the app shows or asks for.
 * Before a move, refuseIfRunning stops it by throwing; afterwards moveResult condenses the journal
 * or the error into an outcome, using movedItem for a success and describe for an error. Leftovers
 * go through retirementRequest, and freeingText reads the result of the cleanup.
 */
#include "RelocationSteps.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/FailureText.h"
#include "platform/PathComponents.h"
#include "platform/SorvelError.h"

namespace sorvel::RelocationSteps {

std::string describe(const std::exception_ptr& error) { return failureText(error, "The move didn't finish."); }

// Matches by place or by bundle ID, so another copy of the same app running elsewhere also refuses
// the move. Only the running app's path is standardized here; the given path must already be, or
// the comparison misses. Without a bundle ID, place alone decides.
void refuseIfRunning(const std::vector<RunningApplication>& running, const std::string& path,
                     const std::optional<std::string>& bundleID, const std::string& name) {
    for (const auto& app : running) {
        const bool samePlace = app.bundleURL && PathComponents::standardized(app.bundleURL->path) == path;
        const bool sameApp = bundleID && app.bundleIdentifier == bundleID;
        if (samePlace || sameApp) throw ReviewFailure("\u201C" + name + "\u201D is open. Quit it, then try again.");
    }
}

RelocationMovedItem movedItem(const RelocationJournal& journal) {
    return {journal.id, journal.name, journal.kind, journal.bytes, journal.source, journal.destinationVolumeName};
}

// The journal is looked at first, and the error only counts when there is none.
std::pair<std::string_view, RelocationTask::Outcome> moveResult(const std::optional<RelocationJournal>& journal,
                                                                const std::exception_ptr& error) {
    if (journal && journal->phase == RelocationPhase::active)
        return {"succeeded", RelocationTask::Moved{movedItem(*journal)}};
    if (journal) return {"failed", RelocationTask::Failed{journal->error.value_or("The move didn't finish.")}};
    if (isError<RelocationCancelled>(error)) return {"cancelled", RelocationTask::Cancelled{}};
    return {"failed", RelocationTask::Failed{describe(error)}};
}

// The url must be the journal's backup or the copy on the drive: anything other than the backup is
// described as the copy. The size comes from the journal and isn't measured again.
CleanupRequest retirementRequest(const RelocationJournal& journal, const FileURL& url) {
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

std::optional<std::string> freeingText(const CleanupOutcome& outcome) {
    // Needed before the loop, which would find no fault in an empty outcome and return none, the
    // sign that everything was deleted.
    if (outcome.entries.empty()) return "Nothing was removed.";
    for (const auto& entry : outcome.entries)
        if (entry.status != CleanupStatus::deleted) return entry.message;
    return std::nullopt;
}

// Uses the same words as the headline in RelocationTaskRules::progress, so change both together.
// Copying "Photos" to the drive gives "Copying · Photos".
std::string label(RelocationProgress::Stage stage, const std::string& name, bool back) {
    using Stage = RelocationProgress::Stage;
    std::string word;
    switch (stage) {
    case Stage::checking: word = "Getting ready"; break;
    case Stage::copying:
    case Stage::returning: word = back ? "Copying back" : "Copying"; break;
    case Stage::verifying: word = "Checking"; break;
    case Stage::switching: word = "Finishing"; break;
    }
    return word + " \u00B7 " + name;
}

}  // namespace sorvel::RelocationSteps
