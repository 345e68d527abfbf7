// The stateless steps of the relocation operations: the writer check, how one item of a move ended, the request
// that retires a leftover, and the texts of failures, freeing results and the engine's running label.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationTask.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/RelocationEngine/RelocationProgress.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::RelocationSteps {

// The user's text of a failed step.
std::string describe(const std::exception_ptr& error);

// The writer check: throws ReviewFailure naming the item while a running application is it.
void refuseIfRunning(const std::vector<RunningApplication>& running, const std::string& path,
                     const std::optional<std::string>& bundleID, const std::string& name);

// How one item of a move ended, as its usage status and its outcome: a journal returned active moved it; a journal
// in any other phase failed with its error; Stop cancelled it; any other error failed with its text, among them a
// rollback after Stop that failed, which is no clean cancel.
std::pair<std::string_view, RelocationTask::Outcome> moveResult(const std::optional<RelocationJournal>& journal,
                                                                const std::exception_ptr& error);
RelocationMovedItem movedItem(const RelocationJournal& journal);

// The retirement request for one leftover; throws when its identity cannot be read.
CleanupRequest retirementRequest(const RelocationJournal& journal, const FileURL& url);
// The first message of an entry not deleted; "Nothing was removed." for an outcome without entries.
std::optional<std::string> freeingText(const CleanupOutcome& outcome);

// The cleanup engine's running label for a progress stage of the named item.
std::string label(RelocationProgress::Stage stage, const std::string& name, bool back);

}  // namespace sorvel::RelocationSteps
