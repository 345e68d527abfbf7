/*
 * Builds the startup section's changing texts from a snapshot and its entries, leaving the date's
 * wording to the caller.
 */
#include "SorvelApp/Vitals/Logic/StartupInspectionPresenter.h"

namespace sorvel::StartupInspectionPresenter {

std::string buttonTitle(bool hasSnapshot) { return hasSnapshot ? "Refresh" : "Inspect"; }

std::string dateLine(const StartupSnapshot& snapshot,
                     const std::function<std::string(std::chrono::system_clock::time_point)>& date) {
    return "Inspected " + date(snapshot.date) + " \u00B7 " + std::to_string(snapshot.entries.size()) +
           " configuration files";
}

// Only a missing label falls back to the file name; a label that is present but empty is shown as
// it is.
std::string entryTitle(const StartupEntry& entry) { return entry.label ? *entry.label : entry.displayName(); }

std::string entryPlace(const StartupEntry& entry) { return entry.folder.title + " \u00B7 " + entry.displayName(); }

}  // namespace sorvel::StartupInspectionPresenter
