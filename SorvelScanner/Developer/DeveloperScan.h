// How a developer finding's readiness follows from its measured parts. Stateless; reads no files.
#pragma once

#include "DeveloperFinding.h"
#include "SorvelScanner/Junk/JunkCandidate.h"

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DeveloperScan {

inline constexpr std::string_view mustStayText = "Some files here must stay.";
inline constexpr std::string_view quitAppText = "Quit the app that uses it, then scan again.";
inline constexpr std::string_view changedText = "This location changed. Review it again before cleanup.";

// Reviewable, measured in full, with bytes and no storage details: the engine may delete it by itself.
bool isRemovable(const JunkCandidate& part);
// Never lookOnly: the finding assembly decides that.
DeveloperFinding::Readiness readiness(const std::vector<JunkCandidate>& parts);
// What the user must quit or close before `part` can go.
std::string waitingReason(const JunkCandidate& part);

}  // namespace sorvel::DeveloperScan
