// The review list of a Home scan worked out from its inputs and own state: which locations show and in
// what order, what can be selected, the rail, the segments, the summary, each row and the footer. Plain
// C++; CleanupReviewView renders it and turns its input into new state or a call of its callbacks.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct CleanupReviewInputs;
class CleanupReviewTally;

// One result's locations for every review list that shows it, with the order a list opens in and the order of
// their identifiers worked out once: opening a list of tens of thousands copies and sorts none of them.
struct CleanupReviewLocations {
    std::vector<JunkCandidate> candidates;
    std::vector<const JunkCandidate*> opening;  // every location as an unfiltered list shows them, largest first
    std::vector<const JunkCandidate*> byID;  // every location in the order of its identifier

    static std::shared_ptr<const CleanupReviewLocations> of(std::vector<JunkCandidate> candidates);
};

// What the Home screen hands the review list; only the selection is written back.
struct CleanupReviewInputs {
    std::vector<JunkCandidate> candidates = {};
    // Locations shared with other lists of the same result, instead of `candidates`.
    std::shared_ptr<const CleanupReviewLocations> shared = {};
    std::set<std::string> selected = {};
    // The owner's selection read where it lives, which outlasts the list, instead of a copy in `selected`: tens of
    // thousands of paths would be copied at every tick.
    const std::set<std::string>* selectedInPlace = nullptr;
    bool busy = false;
    bool needsRescan = false;
    std::set<JunkCategory> checkedCategories = {};
    std::set<std::string> eligibleQuitIDs = {};  // quit-to-clean locations the quit prompt covers
    std::string actionLabel = {};
    bool rechecking = false;
    bool canRecheck = true;  // a recheck action was given

    const std::set<std::string>& selection() const { return selectedInPlace ? *selectedInPlace : selected; }
    const std::vector<JunkCandidate>& locations() const { return shared ? shared->candidates : candidates; }
};

// The review list's own state.
struct CleanupReviewState {
    enum Filter : std::int64_t { all = 0, ready = 1, needsAttention = 2 };

    std::string query = {};
    std::int64_t filter = all;
    bool sortByName = false;
    std::set<std::string> expanded = {};
    std::optional<JunkCategory> activeCategory = {};

    bool operator==(const CleanupReviewState&) const = default;
};

struct CleanupReviewRailItem {
    std::optional<JunkCategory> category;
    std::string label;
    std::string symbol;
    std::string status;  // "Not checked", "Nothing selected", "3 selected"
    std::optional<std::string> size;  // checked items only
    bool active = false;

    bool operator==(const CleanupReviewRailItem&) const = default;
};

struct CleanupReviewSegment {
    std::string title;
    std::int64_t value = 0;
    std::int64_t count = 0;
    bool selected = false;

    bool operator==(const CleanupReviewSegment&) const = default;
};

// The links in a row's details, in order.
enum class CleanupReviewLink { quitAndRescan, recheck, scanAgain, reviewFileAccess };

struct CleanupReviewRow {
    std::string id;
    std::string owner;
    std::string categoryLabel;
    std::string symbol;
    std::string status;
    bool readyTone = false;  // green chip, else amber
    std::string size;
    std::string accessibilityLabel;
    bool selected = false;
    bool selectable = false;
    bool checkBoxEnabled = false;
    bool expanded = false;
    std::set<std::string> quitSet = {};  // bundle identifiers
    bool showsQuitLink = false;
    bool quitEnabled = false;
    // Details
    std::string evidence;
    std::string path;
    std::optional<std::string> blockReason;
    std::optional<std::string> toolsNote;
    std::optional<std::string> quitNote;
    std::vector<CleanupReviewLink> links = {};
    bool showsSaveWorkNote = false;

    bool operator==(const CleanupReviewRow&) const = default;
};

class CleanupReviewModel {
public:
    static constexpr const char* title = "Review & choose";
    static constexpr const char* subtitle = "Switch categories on the left. Your selection is kept as you go.";
    static constexpr const char* recheckBanner = "Rechecking one location. Other results are retained.";
    static constexpr const char* changedBanner = "Files changed. Scan again before choosing a cleanup action.";
    static constexpr const char* summaryNote = "Personal files are never selected.\nNothing moves until you choose.";
    static constexpr const char* saveWorkNote =
        "Save your work before quitting. Review the fresh results before cleaning.";

    CleanupReviewModel(const CleanupReviewInputs& inputs, const CleanupReviewState& state);
    // With the visible locations in order already worked out for the same inputs and state, and every location
    // in the order of its identifier (for one walk beside the selection instead of a look-up each).
    // With the totals kept for the same inputs and visible locations too: none of the totals is counted again.
    CleanupReviewModel(const CleanupReviewInputs& inputs, const CleanupReviewState& state,
                       std::vector<const JunkCandidate*> visible, const std::vector<const JunkCandidate*>* byID,
                       const CleanupReviewTally* tally = nullptr);
    ~CleanupReviewModel();
    // Every location of `inputs`, in the order of its identifier.
    static std::vector<const JunkCandidate*> byIdentifier(const CleanupReviewInputs& inputs);

    static std::string categoryLabel(JunkCategory category);
    static std::string categorySymbol(std::optional<JunkCategory> category);
    // bytes less a positive shared part, never below 0.
    static std::int64_t ownBytes(const JunkCandidate& candidate);
    static bool isReady(const JunkCandidate& candidate);
    // Ready, or waiting for an app the quit prompt covers: what a tick may select.
    static bool isSelectable(const CleanupReviewInputs& inputs, const JunkCandidate& candidate);
    static std::string statusLabel(const JunkCandidate& candidate);

    // Locations are handed out in place, valid while the inputs stay.
    std::vector<const JunkCandidate*> readyCandidates() const;
    bool matchesFilters(const JunkCandidate& candidate) const;
    bool sortsBefore(const JunkCandidate& a, const JunkCandidate& b) const;
    const std::vector<const JunkCandidate*>& visibleCandidates() const;
    std::set<std::string> visibleReadyIDs() const;
    const std::vector<const JunkCandidate*>& selectedReady() const;
    std::int64_t hiddenSelectedCount() const;

    // The select-visible box.
    std::string selectionSymbol() const;
    std::string selectionValue() const;
    bool selectionBoxEnabled() const;
    // The selection after pressing the box.
    std::set<std::string> toggledVisibleReady() const;
    // Whether a row's check box may change the selection.
    bool maySet(const JunkCandidate& candidate) const;
    // The selection after a row's check box was set; unchanged when it may not change.
    std::set<std::string> settingSelected(const JunkCandidate& candidate, bool on) const;

    std::string emptyText() const;
    std::vector<CleanupReviewRailItem> railItems() const;
    std::vector<CleanupReviewSegment> segments() const;
    std::string summaryTotal() const;
    std::string summaryCountLine() const;
    CleanupReviewRow row(const JunkCandidate& candidate) const;

    // Footer
    std::string footerSummary() const;
    std::string footerHint() const;
    bool showsClear() const;
    bool cleanEnabled() const;

    const CleanupReviewInputs& inputs() const { return inputs_; }
    const CleanupReviewState& state() const { return state_; }

private:
    bool isSelectable(const JunkCandidate& candidate) const { return isSelectable(inputs_, candidate); }
    // The totals: those handed over, else counted once per model.
    const CleanupReviewTally& tally() const;

    const CleanupReviewInputs& inputs_;
    const CleanupReviewState& state_;
    const std::vector<const JunkCandidate*>* byID_ = nullptr;
    // Worked out once per model: a render asks for them many times over thousands of locations.
    mutable std::optional<std::vector<const JunkCandidate*>> visible_;
    mutable std::optional<std::vector<const JunkCandidate*>> selectedReady_;
    const CleanupReviewTally* tally_ = nullptr;
    mutable std::unique_ptr<CleanupReviewTally> ownTally_;
};

}  // namespace sorvel
