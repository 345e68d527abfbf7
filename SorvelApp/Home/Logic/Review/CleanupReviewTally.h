// The review list's totals: over every location (the rail, the readiness counts, the summary), over the selection
// (the rail's counts, the footer) and over the visible locations (the select-visible box, what is selected out of
// view). Counted once for a list's locations and then adjusted as locations join or leave the selection: a tick
// among tens of thousands of locations changes a few sums instead of counting them all again.
#pragma once

#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvel {

class CleanupReviewTally {
public:
    CleanupReviewTally() = default;
    // Counts everything for `inputs` with `visible` (locations of `inputs`) in view; `byID`, every location in the
    // order of its identifier, spares a look-up of each in the selection.
    CleanupReviewTally(const CleanupReviewInputs& inputs, const std::vector<const JunkCandidate*>& visible,
                       const std::vector<const JunkCandidate*>* byID = nullptr);

    // Other locations are in view (another filter or search): only their sums are counted again.
    void setVisible(const CleanupReviewInputs& inputs, const std::vector<const JunkCandidate*>& visible);
    // Location `index` of `inputs` is in the selection or not, as it is now.
    void set(const CleanupReviewInputs& inputs, std::size_t index, bool chosen);

    bool isChosen(std::size_t index) const { return index < chosen_.size() && chosen_[index] != 0; }
    // The rail's entries: all locations (none) or one category.
    std::int64_t selectedIn(std::optional<JunkCategory> category) const { return rail_[slot(category)].selected; }
    std::int64_t bytesIn(std::optional<JunkCategory> category) const { return clamped(rail_[slot(category)].bytes); }
    std::int64_t readyCount() const { return ready_; }
    std::int64_t totalBytes() const { return bytesIn(std::nullopt); }
    bool anyPartial() const { return partial_; }
    // The chosen locations that may be cleaned: how many, and their bytes.
    std::int64_t chosenSelectableCount() const { return chosenSelectable_; }
    std::int64_t chosenSelectableBytes() const { return clamped(chosenSelectableBytes_); }
    std::int64_t visibleReady() const { return visibleReady_; }
    std::int64_t visibleChosenReady() const { return visibleChosenReady_; }
    std::int64_t visibleChosenSelectable() const { return visibleChosenSelectable_; }

    bool operator==(const CleanupReviewTally&) const = default;

private:
    struct RailSum {
        std::int64_t selected = 0;
        __int128 bytes = 0;  // past the range only in theory: shown at its edge, as a saturating sum would be
        bool operator==(const RailSum&) const = default;
    };
    static std::size_t slot(std::optional<JunkCategory> category) {
        return category ? static_cast<std::size_t>(*category) + 1 : 0;
    }
    static std::int64_t clamped(__int128 sum);
    void count(const CleanupReviewInputs& inputs, std::size_t index, int direction);
    void countVisible(const CleanupReviewInputs& inputs, std::size_t index, int direction);

    std::vector<char> chosen_;  // by location index
    std::vector<char> visible_;  // by location index
    std::array<RailSum, JunkCategories::allCases.size() + 1> rail_{};
    std::int64_t ready_ = 0;
    bool partial_ = false;
    std::int64_t chosenSelectable_ = 0;
    __int128 chosenSelectableBytes_ = 0;
    std::int64_t visibleReady_ = 0, visibleChosenReady_ = 0, visibleChosenSelectable_ = 0;
};

}  // namespace sorvel
