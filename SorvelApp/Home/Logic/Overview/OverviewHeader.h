// The overview's header worked out from the volume's figures ("Your Mac at a glance", how full the disk is)
// and the overview's layout numbers and tool summaries. Plain C++; OverviewView renders it.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeToolSummary.h"
#include "SorvelApp/Session/Logic/DuplicateAnalysisState.h"
#include "SorvelApp/Shared/Logic/SorvelStorageStatus.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/LargeFiles/LargeFileFinder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class OverviewHeader {
public:
    static constexpr const char* title = "Your Mac at a glance";
    // Large files worth a look: 100 MB and up, untouched for 90 days, at most 500 of them.
    static constexpr LargeFileFilter largeFileFilter{100'000'000, 90, false};
    static constexpr std::size_t largeFileLimit = 500;

    explicit OverviewHeader(std::optional<SorvelStorageStatus> status) : status_(std::move(status)) {}

    std::int64_t used() const;
    // Used over total, 0 to 1.
    double filledFraction() const;
    bool runningLow() const;

    std::string subtitle() const;
    // "Capacity unavailable" without figures.
    std::string usedText() const;
    std::optional<std::string> totalText() const;
    std::optional<std::string> note() const;
    std::string accessibilityLabel() const;

    static double horizontalPadding(std::optional<double> windowWidth);
    static double reviewHeight(double offeredHeight);
    // The last folder scan's name, or "the scanned folder".
    static std::string scopeName(const std::optional<FileURL>& lastScanned);
    // The extra copies of a completed analysis; none in any other state.
    static std::optional<HomeToolSummary> duplicatesSummary(DuplicateAnalysisState state,
                                                            const std::vector<DuplicateGroup>& groups,
                                                            const std::string& scope);
    static HomeToolSummary largeFilesSummary(const std::vector<LargeFileCandidate>& found, const std::string& scope);

private:
    std::optional<SorvelStorageStatus> status_;
};

}  // namespace sorvel
