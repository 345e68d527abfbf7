// What the Duplicates screen shows before its results: the phase it is in, the folder it names, why a search
// stopped, and the stages of a running search. Plain values from the session's published state.
#pragma once

#include "SorvelApp/Session/Logic/DuplicateAnalysisState.h"
#include "SorvelScanner/Duplicates/DuplicateProgress.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "platform/FileURL.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

enum class DuplicatesPhase { start, scanning, results };

namespace DuplicatesTexts {

// The section is wide enough for the roomy layout.
constexpr bool isWide(double windowWidth) { return windowWidth - 216 >= 1000; }
constexpr double pagePadding(double windowWidth) { return isWide(windowWidth) ? 32 : 28; }

DuplicatesPhase phase(bool isScanning, bool duplicateBusy, DuplicateAnalysisState state, bool hasTree);

// "your files" without a scanned folder, "Home" for the home folder (by its real path or as given), else the
// folder's name (its path when it has none).
std::string scopeName(const std::optional<FileURL>& lastScanned, const std::string& homePath);

std::optional<std::string> statusMessage(DuplicateAnalysisState state,
                                         const std::optional<std::string>& serviceMessage);

// A count in the shared number formatter's grouping, else plain digits.
std::string count(std::int64_t value);

// `path` with the home folder written as a tilde.
std::string abbreviatingWithTilde(const std::string& path, const std::string& homePath);

// What the progress card reads of the session.
struct SearchState {
    bool isScanning = false;
    std::optional<ScanProgress> progress = std::nullopt;
    std::optional<std::int64_t> treeCount = std::nullopt;  // none without a tree
    bool duplicateBusy = false;
    bool comparesAfterScan = false;
    std::optional<DuplicateProgress> duplicateProgress = std::nullopt;
};

enum class StageState { todo, now, done };

struct StageRow {
    std::string title;
    std::string detail;
    std::string count;
    StageState state = StageState::todo;
};

int currentStage(const SearchState& search);
std::array<StageRow, 3> stageRows(const SearchState& search);
// None while the bar is indeterminate.
std::optional<double> fraction(const SearchState& search);
// "Working", or the whole percent and " percent of contents compared".
std::string progressValue(std::optional<double> fraction);
bool comparisonUnderWay(const SearchState& search);
std::string headline(const SearchState& search, const std::string& scopeName);
std::string subline(const SearchState& search);
std::optional<std::string> currentPath(const SearchState& search);
// The accessibility value of a stage row.
std::string stageValue(const StageRow& row);

}  // namespace DuplicatesTexts

}  // namespace sorvel
