// What the comparison of the latest scan with its baseline shows: whether they compare, the net change,
// the change of each top-level folder and of each file kind.
#pragma once

#include "model/ScanSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct HistoryDates;

// How a change is coloured: growth stands out, everything else is calm.
enum class ChangeTone { growth, calm };

struct FolderChangeRow {
    std::string name;
    // Latest minus baseline; none when one of the two summaries lacks the folder.
    std::optional<std::int64_t> change;
    std::string note;
    std::string changeText;
    ChangeTone tone = ChangeTone::calm;

    bool operator==(const FolderChangeRow&) const = default;
};

struct CategoryChangeRow {
    std::string name;
    std::int64_t change = 0;
    std::string changeText;
    ChangeTone tone = ChangeTone::calm;

    bool operator==(const CategoryChangeRow&) const = default;
};

struct ScanComparison {
    static constexpr std::string_view moreText = "A little more on your disk.";
    static constexpr std::string_view lessText = "A little more breathing room.";
    static constexpr std::string_view unchangedText = "Your scanned space is unchanged.";
    static constexpr std::string_view netChangeLabel = "Net change in scanned space";
    static constexpr std::string_view whereItChanged = "Where it changed";
    static constexpr std::string_view sameScope = "Same scope";
    static constexpr std::string_view folderLimitNote =
        "Top-folder summaries retain 20 entries. An absent entry does not mean zero bytes.";
    static constexpr std::string_view categoryChanges = "Category changes";
    static constexpr std::string_view incomparableTitle = "These scans cannot be compared.";
    static constexpr std::string_view incomparableExplanation =
        "Comparison requires the same folder and volume identity, size mode, exclusions, and complete readable "
        "coverage. Select a compatible baseline or scan the same scope again.";
    static constexpr std::string_view notice =
        "Scan history, not a backup. These are saved local summaries, not APFS snapshots. There is no restore or "
        "file recovery here.";

    std::string baselineDateLine;  // the baseline's date and time, then " → Latest"
    bool comparable = false;
    // Only meaningful when comparable.
    std::string verdict;
    std::int64_t netChange = 0;
    std::string netChangeText;
    ChangeTone netTone = ChangeTone::calm;
    std::string latestBytesText;
    std::string latestModeLabel;  // "Latest logical scan"
    std::vector<FolderChangeRow> folders;
    std::vector<CategoryChangeRow> categories;
    // The latest scan's folder.
    std::string root;

    static ScanComparison make(const ScanSummary& latest, const ScanSummary& baseline, const HistoryDates& dates);

    bool operator==(const ScanComparison&) const = default;
};

// A signed byte count: "+" before growth, U+2212 before shrinking, no sign for 0.
std::string signedByteText(std::int64_t bytes);

// Every folder name of either summary, the largest change first (a folder in one summary only counts with
// its full size there).
std::vector<std::string> changedFolderNames(const ScanSummary& latest, const ScanSummary& baseline);

// Latest minus baseline when both summaries hold the folder.
std::optional<std::int64_t> folderChange(std::string_view name, const ScanSummary& latest, const ScanSummary& baseline);
// Latest minus baseline, a missing entry counting as 0.
std::int64_t categoryChange(std::string_view name, const ScanSummary& latest, const ScanSummary& baseline);

}  // namespace sorvel
