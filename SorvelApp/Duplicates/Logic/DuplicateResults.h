// The results of a duplicate analysis as the Duplicates screen shows them: the type filter, the header's
// texts, the selection of extra copies, the deletion requests and each group card's texts. Plain values.
#pragma once

#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DuplicateResults {

inline constexpr std::string_view allFiles = "All files";
inline constexpr std::array<std::string_view, 7> filters{"All files", "Images",    "Videos", "Music",
                                                         "Archives",  "Documents", "Other"};
inline constexpr std::array<std::string_view, 6> videoExtensions{"mov", "mp4", "mkv", "avi", "m4v", "webm"};
inline constexpr std::array<std::string_view, 7> archiveExtensions{"zip", "gz", "tar", "7z", "rar", "dmg", "xz"};

// "Images", "Videos", "Music", "Archives", "Documents" or "Other", by the path's last extension.
std::string_view category(std::string_view path);
// The positions in `groups` of the groups whose keeper passes `filter`, in order.
std::vector<std::size_t> visibleGroups(const std::vector<DuplicateGroup>& groups, std::string_view filter);

std::int64_t extraBytes(const std::vector<DuplicateGroup>& groups);
std::string headerTitle(const std::vector<DuplicateGroup>& groups);
// Files left out are counted by reason: changed since the scan, or could not be read.
std::string headerSubtitle(const std::string& scopeName, std::int64_t filesChecked, std::int64_t skippedCount,
                           std::int64_t unreadableCount, std::size_t groupCount);

// Selection: paths of extra copies; a keeper's path never counts.
using Selection = std::set<std::string>;

struct DeletionPair {
    DuplicateFile copy;
    DuplicateFile keeper;
};

std::set<std::string> visibleExtraCopyPaths(const std::vector<DuplicateGroup>& groups,
                                            const std::vector<std::size_t>& visible);
// True when the toggle clears: some extra copies are visible and all of them are selected.
bool togglesOff(const Selection& selected, const std::set<std::string>& visibleCopies);
std::string toggleTitle(const Selection& selected, const std::set<std::string>& visibleCopies);
// The same title without gathering the paths: a selection smaller than the visible extra copies cannot hold them.
std::string toggleTitle(const Selection& selected, const std::vector<DuplicateGroup>& groups,
                        const std::vector<std::size_t>& visible);
Selection toggled(Selection selected, const std::set<std::string>& visibleCopies);
// The selected extra copies with their keepers, in group order and then file order, over every group.
std::vector<DeletionPair> selectedPairs(const std::vector<DuplicateGroup>& groups, const Selection& selected);
// The sizes the analysis recorded; a negative size counts as nothing.
std::int64_t totalBytes(const std::vector<DeletionPair>& pairs);
std::string selectionSummary(const std::vector<DeletionPair>& pairs);
// Only paths that are still extra copies of some group.
Selection pruned(const Selection& selected, const std::vector<DuplicateGroup>& groups);
CleanupRequest cleanupRequest(const DuplicateFile& copy, const DuplicateFile& keeper);

// A group card.
inline constexpr std::size_t shownCopyLimit = 23;
std::string badgeText(std::string_view keeperPath);
// The extra copies by path (plain text order), at most 23.
std::vector<DuplicateFile> shownCopies(const DuplicateGroup& group);
std::size_t hiddenCount(const DuplicateGroup& group);
std::string countLine(const DuplicateGroup& group);
std::int64_t extraSpace(const DuplicateGroup& group);
std::string hiddenNote(std::size_t hidden);
// What assistive technologies read: the header as one text, and each copy's controls by full path.
std::string headerReading(const DuplicateGroup& group);
std::string copyCheckBoxLabel(std::string_view path);
std::string keepInsteadLabel(std::string_view path);
// The card's entrance delay in seconds by its position in the list.
double entranceDelay(std::size_t position);

}  // namespace sorvel::DuplicateResults
