// The texts and decisions of the "Move to SSD" screen outside the moved items: the drive area, the candidate
// lists and the move bar. Plain values from the controller's published state.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationCandidates.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel::RelocationScreenRules {

// Drive area.
std::string formatPillText(const RelocationDrive& drive);
double usedFraction(const RelocationDrive& drive);
std::string driveSpaceLine(const RelocationDrive& drive);
// The line under "Connect an external drive": the first listed drive's refusal, else the plug-in hint.
std::string noDriveLine(const std::vector<RelocationDrive>& drives);
std::string driveMenuTitle(const std::optional<RelocationDrive>& selected);
std::string driveMenuRowTitle(const RelocationDrive& drive);

// Candidate lists.
struct CandidateSplit {
    std::vector<RelocationItem> available;  // largest first, unmeasured last
    std::vector<RelocationItem> unavailable;  // in the controller's order
};
CandidateSplit splitCandidates(const std::vector<RelocationItem>& visible,
                               const std::optional<RelocationDrive>& selectedDrive);
struct EmptyState {
    std::string text;
    bool loading = false;
    bool offersChooser = false;  // "Choose a folder…"
};
EmptyState candidateEmptyState(RelocationCandidates::Tab tab, bool loading, const std::string& search);
std::string searchPlaceholder(RelocationCandidates::Tab tab);
struct DetailLine {
    std::string text;
    bool warning = false;
    std::string tooltip;
};
// `home` is the home folder's path, shown as "~" in a folder's parent path.
DetailLine candidateDetail(const RelocationItem& item, const std::optional<std::string>& reason,
                           const std::string& home);
std::string candidateSize(const RelocationItem& item, bool hasReason);
std::string unavailableHeader(std::size_t count);
// Said when "Quit" could send nothing to a running app: it has no window to close and no quit action.
std::string quitNotSent(const RelocationItem& app);

// Move bar.
struct MoveBar {
    std::string summary;
    bool hasSelection = false;
    // The space left on the selected drive after the move, or its shortfall; none without a drive.
    std::optional<std::string> spaceNote;
    bool shortOfSpace = false;
    bool spinner = false;
    std::string buttonTitle;
    bool buttonEnabled = false;
};
std::string moveButtonTitle(const RelocationDrive& drive, std::size_t items);
MoveBar moveBar(const std::vector<RelocationItem>& items, std::int64_t bytes,
                const std::optional<RelocationDrive>& drive, bool busy, bool corrupt, bool hasTask);

}  // namespace sorvel::RelocationScreenRules
