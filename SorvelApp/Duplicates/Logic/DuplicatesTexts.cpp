/*
 * Turns the state of a search into the words and numbers shown before the results, without keeping
 * any state. currentStage decides how far the search is, and stageRows and fraction both build on
 * it, so the rows and the bar agree. The headline and the subline depend instead on
 * comparisonUnderWay, which tells a search for copies from a plain folder scan.
 */
#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"

#include "platform/SharedFormatters.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace sorvel::DuplicatesTexts {

// Running work is tested first, so a new search over completed results shows its progress. A
// completed analysis still leads back to the start when there is no tree.
DuplicatesPhase phase(bool isScanning, bool duplicateBusy, DuplicateAnalysisState state, bool hasTree) {
    if (isScanning || duplicateBusy) return DuplicatesPhase::scanning;
    if (state != DuplicateAnalysisState::completed || !hasTree) return DuplicatesPhase::start;
    return DuplicatesPhase::results;
}

std::string scopeName(const std::optional<FileURL>& lastScanned, const std::string& homePath) {
    if (!lastScanned) return "your files";
    const std::string& path = lastScanned->path;
    std::error_code error;
    // canonical resolves symbolic links and fails when the folder does not exist. The error code
    // keeps that from throwing, and then only the path as given is compared.
    const std::filesystem::path real = std::filesystem::canonical(homePath, error);
    if ((!error && path == real.string()) || path == homePath) return "Home";
    const std::string name = lastScanned->lastPathComponent();
    return name.empty() ? path : name;
}

// The service's own message is used for a failure only; a stopped search has a fixed text even
// when a message is present.
std::optional<std::string> statusMessage(DuplicateAnalysisState state,
                                         const std::optional<std::string>& serviceMessage) {
    switch (state) {
    case DuplicateAnalysisState::cancelled: return std::string("Search stopped. Nothing was changed.");
    case DuplicateAnalysisState::failed:
        return serviceMessage ? *serviceMessage : std::string("The comparison could not finish. Nothing was changed.");
    default: return std::nullopt;
    }
}

std::string count(std::int64_t value) { return sharedNumberFormatter().string(value).value_or(std::to_string(value)); }

std::string abbreviatingWithTilde(const std::string& path, const std::string& homePath) {
    // An empty home would match every absolute path and turn /tmp into ~/tmp; a home of / would
    // turn the root into a tilde.
    if (homePath.empty() || homePath == "/") return path;
    if (path == homePath) return "~";
    // The character after the prefix must be a slash. With home /Users/ann, /Users/ann/Docs
    // becomes ~/Docs, while /Users/anna stays whole. The size test comes first so that this
    // character exists.
    if (path.size() > homePath.size() && path.compare(0, homePath.size(), homePath) == 0 &&
        path[homePath.size()] == '/')
        return "~" + path.substr(homePath.size());
    return path;
}

// The result is an index into stageRows: 0 for folders, 1 for sizes, 2 for contents. A comparison
// that has not reported yet counts as matching sizes.
int currentStage(const SearchState& search) {
    if (search.isScanning) return 0;
    if (!search.duplicateProgress || search.duplicateProgress->stage == DuplicateProgress::Stage::matchingSizes)
        return 1;
    return 2;
}

std::array<StageRow, 3> stageRows(const SearchState& search) {
    const int stage = currentStage(search);
    const DuplicateProgress report = search.duplicateProgress.value_or(DuplicateProgress{});
    // The running count during a scan, then the tree's count, and empty when there is neither.
    std::string scanned;
    if (search.isScanning)
        scanned = count(search.progress ? search.progress->nodesDiscovered : 0) + " items";
    else if (search.treeCount)
        scanned = count(*search.treeCount) + " items";
    std::array<StageRow, 3> rows{{
        {"Reading folders", "Listing files and their sizes", scanned},
        {"Matching sizes", "Only same-size files can be copies",
         stage >= 1 ? count(report.candidateCount) + " possible" : std::string()},
        {"Comparing contents", "SHA-256, then byte by byte",
         stage == 2 ? count(report.comparedCount) + " of " + count(report.candidateCount) : std::string()},
    }};
    // At stage 1 the first row is done, the second is in progress and the third is still to do.
    for (int index = 0; index < 3; ++index)
        rows[index].state = index < stage ? StageState::done : index == stage ? StageState::now : StageState::todo;
    return rows;
}

std::optional<double> fraction(const SearchState& search) {
    if (currentStage(search) != 2 || !search.duplicateProgress) return std::nullopt;
    const DuplicateProgress& report = *search.duplicateProgress;
    // With no bytes to compare the bar is full, which also avoids dividing by zero.
    if (report.candidateBytes < 1) return 1.0;
    // 50 of 200 bytes give 0.25; 210 of 200 are held at 1.0.
    return std::min(double(report.comparedBytes) / double(report.candidateBytes), 1.0);
}

std::string progressValue(std::optional<double> fraction) {
    if (!fraction) return "Working";
    // Cut off rather than rounded: 0.999 reads as 99, so 100 appears only once the fraction
    // reaches 1.
    return std::to_string(static_cast<int>(std::trunc(*fraction * 100))) + " percent of contents compared";
}

// comparesAfterScan makes a folder scan count as a search for copies before the comparison itself
// has begun.
bool comparisonUnderWay(const SearchState& search) { return search.duplicateBusy || search.comparesAfterScan; }

std::string headline(const SearchState& search, const std::string& scopeName) {
    return (comparisonUnderWay(search) ? "Looking for copies in " : "Scanning ") + scopeName;
}

std::string subline(const SearchState& search) {
    return comparisonUnderWay(search) ? "Read-only. You can keep using your Mac."
                                      : "Read-only. When it finishes, you can compare it for copies here.";
}

// During a scan only the scan's own directory counts, even if a comparison report is present.
std::optional<std::string> currentPath(const SearchState& search) {
    if (search.isScanning) {
        if (!search.progress) return std::nullopt;
        return search.progress->currentDirectory;
    }
    if (!search.duplicateProgress) return std::nullopt;
    return search.duplicateProgress->currentPath;
}

// A finished row with "12 items" reads "Done, 12 items"; a row without a count is the word alone.
std::string stageValue(const StageRow& row) {
    const char* word = row.state == StageState::todo  ? "Not started"
                       : row.state == StageState::now ? "In progress"
                                                      : "Done";
    return row.count.empty() ? std::string(word) : std::string(word) + ", " + row.count;
}

}  // namespace sorvel::DuplicatesTexts
