/*
 * Keeps sums over a list's locations in step with the selection and the view. What the selection
 * contributes passes through count, which adds or takes back one location by a direction of 1 or
 * -1 and hands on to countVisible when that location is in view. The flags in chosen_ and visible_
 * go by position in inputs.locations(), so each call must be given the same locations in the same
 * order as the constructor was.
 */
#include "SorvelApp/Home/Logic/Review/CleanupReviewTally.h"

#include <limits>

namespace sorvel {

CleanupReviewTally::CleanupReviewTally(const CleanupReviewInputs& inputs,
                                       const std::vector<const JunkCandidate*>& visible,
                                       const std::vector<const JunkCandidate*>* byID) {
    const auto& locations = inputs.locations();
    chosen_.assign(locations.size(), 0);
    visible_.assign(locations.size(), 0);
    for (const auto& location : locations) {
        const __int128 own = CleanupReviewModel::ownBytes(location);
        // Slot 0 sums all locations and a category's slot is its value plus one, so each
        // location's bytes are added twice, once to each.
        rail_[0].bytes += own;
        rail_[slot(location.category)].bytes += own;
        if (CleanupReviewModel::isReady(location)) ++ready_;
        partial_ = partial_ || location.scanPartial;
    }
    const auto& selection = inputs.selection();
    if (byID && byID->size() == locations.size()) {
        // Both in the order of the identifiers: one walk side by side instead of a look-up each.
        auto selected = selection.begin();
        // Needs the same string order on both sides. With b and d selected and locations a, b, c:
        // a matches nothing, b is marked, and c moves on to d without a match.
        for (const JunkCandidate* each : *byID) {
            while (selected != selection.end() && *selected < each->id()) ++selected;
            if (selected == selection.end()) break;
            if (*selected == each->id()) chosen_[static_cast<std::size_t>(each - locations.data())] = 1;
        }
    } else {
        for (std::size_t index = 0; index < locations.size(); ++index)
            chosen_[index] = selection.count(locations[index].id()) != 0 ? 1 : 0;
    }
    // No location is flagged visible yet, so this pass leaves the visible sums alone; setVisible
    // adds them afterwards from the finished chosen_ flags.
    for (std::size_t index = 0; index < locations.size(); ++index) {
        if (chosen_[index]) count(inputs, index, 1);
    }
    setVisible(inputs, visible);
}

void CleanupReviewTally::setVisible(const CleanupReviewInputs& inputs,
                                    const std::vector<const JunkCandidate*>& visible) {
    const JunkCandidate* first = inputs.locations().data();
    std::fill(visible_.begin(), visible_.end(), 0);
    visibleReady_ = visibleChosenReady_ = visibleChosenSelectable_ = 0;
    for (const JunkCandidate* each : visible) {
        const auto index = static_cast<std::size_t>(each - first);
        // A location listed twice in `visible` is counted once.
        if (index >= visible_.size() || visible_[index]) continue;
        visible_[index] = 1;
        if (CleanupReviewModel::isReady(*each)) ++visibleReady_;
        if (chosen_[index]) countVisible(inputs, index, 1);
    }
}

void CleanupReviewTally::set(const CleanupReviewInputs& inputs, std::size_t index, bool chosen) {
    // Setting a location to what it already is must change nothing, or it would be counted twice.
    if (index >= chosen_.size() || (chosen_[index] != 0) == chosen) return;
    chosen_[index] = chosen ? 1 : 0;
    count(inputs, index, chosen ? 1 : -1);
}

std::int64_t CleanupReviewTally::clamped(__int128 sum) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    return sum > most ? most : static_cast<std::int64_t>(sum);
}

void CleanupReviewTally::count(const CleanupReviewInputs& inputs, std::size_t index, int direction) {
    const JunkCandidate& location = inputs.locations()[index];
    rail_[0].selected += direction;
    rail_[slot(location.category)].selected += direction;
    // Must give the same answer when a location leaves as when it joined, or its bytes would stay
    // behind in the sum.
    if (CleanupReviewModel::isSelectable(inputs, location)) {
        chosenSelectable_ += direction;
        chosenSelectableBytes_ += direction * static_cast<__int128>(CleanupReviewModel::ownBytes(location));
    }
    if (visible_[index]) countVisible(inputs, index, direction);
}

void CleanupReviewTally::countVisible(const CleanupReviewInputs& inputs, std::size_t index, int direction) {
    const JunkCandidate& location = inputs.locations()[index];
    if (CleanupReviewModel::isReady(location)) visibleChosenReady_ += direction;
    if (CleanupReviewModel::isSelectable(inputs, location)) visibleChosenSelectable_ += direction;
}

}  // namespace sorvel
