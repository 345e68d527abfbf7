/*
 * Builds the rows, texts and selection changes of the cleanup review from the found locations, the
 * current selection and the page's filters. The locations are filtered and sorted into a list of
 * pointers, and a tally takes that list and the inputs for its counts and amounts. Both are handed
 * in ready-made or worked out at first use and then kept, so a changed filter or selection needs a
 * new model. The pointers lead into the inputs' locations, which must stay in place meanwhile.
 * Selection changes come back as new sets for the caller to store.
 */
#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"
#include "SorvelApp/Home/Logic/Review/CleanupReviewTally.h"

#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "platform/LocalizedStandardCompare.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_set>

namespace sorvel {

namespace {

// Lowers only the text, so the caller has to pass a query that is already in lower case.
bool containsLowered(const std::string& text, const std::string& lowerQuery) {
    return UnicodeText::lowercased(text).find(lowerQuery) != std::string::npos;
}

// Joins the running owners with the apps to quit; an app named in both appears once.
std::set<std::string> quitSetOf(const JunkCandidate& candidate) {
    std::set<std::string> apps = candidate.runningOwnerBundleIDs;
    apps.insert(candidate.appsToQuit.begin(), candidate.appsToQuit.end());
    return apps;
}

// Every location in the order of its identifier (`byID`) and largest first with the identifier's order after
// (`opening`), as an unfiltered list orders them. Sorted as compact keys with the paths side by side: sorting the
// locations themselves reads each one's scattered fields at every comparison, which takes tens of thousands of them
// far longer than a frame.
void orderLocations(CleanupReviewLocations& made) {
    // Both orders store pointers into this vector, so it must not grow, shrink or be replaced once
    // they are made.
    const std::vector<JunkCandidate>& candidates = made.candidates;
    std::size_t length = 0;
    for (const auto& candidate : candidates) length += candidate.id().size();
    std::string paths;
    paths.reserve(length);  // never grows, so the views below stay good
    for (const auto& candidate : candidates) paths += candidate.id();
    struct Named {
        std::string_view id;
        std::size_t index;
    };
    std::vector<Named> named;
    named.reserve(candidates.size());
    std::size_t at = 0;
    for (std::size_t index = 0; index < candidates.size(); ++index) {
        const std::size_t size = candidates[index].id().size();
        // Cuts the joined text at the same lengths it was built from, so this loop must visit the
        // candidates in the same order as the one that appended them. Identifiers "ab" and "cde"
        // give "abcde", with views at 0 for 2 bytes and at 2 for 3.
        named.push_back({std::string_view(paths).substr(at, size), index});
        at += size;
    }
    // Stable: locations of one path keep the order they came in, in both orders.
    std::stable_sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.id < b.id; });
    // Holds the size, so that ownBytes() runs once for each location and not at every comparison.
    struct Sized {
        std::int64_t bytes;
        std::size_t rank;  // in the identifiers' order
        std::size_t index;
    };
    // Made at full length because the next loop fills it by index while it goes through the ranks.
    // Each index occurs once in the named list, so no slot stays blank.
    std::vector<Sized> sized(candidates.size());
    made.byID.reserve(candidates.size());
    for (std::size_t rank = 0; rank < named.size(); ++rank) {
        const std::size_t index = named[rank].index;
        made.byID.push_back(&candidates[index]);
        sized[index] = {CleanupReviewModel::ownBytes(candidates[index]), rank, index};
    }
    // No two entries share a rank, so the order is fully determined and a plain sort will do.
    // Sizes 500, 900 and 500 with ranks 3, 2 and 1 come out as 900, then 500 of rank 1, then 500
    // of rank 3.
    std::sort(sized.begin(), sized.end(),
              [](const Sized& a, const Sized& b) { return a.bytes != b.bytes ? a.bytes > b.bytes : a.rank < b.rank; });
    made.opening.reserve(candidates.size());
    for (const Sized& each : sized) made.opening.push_back(&candidates[each.index]);
}

}  // namespace

std::string CleanupReviewModel::categoryLabel(JunkCategory category) {
    switch (category) {
    case JunkCategory::developer: return "Developer cache";
    case JunkCategory::user: return "Logs & reports";
    case JunkCategory::applications: return "Application cache";
    case JunkCategory::browser: return "Browser cache";
    case JunkCategory::editor: return "Editor cache";
    case JunkCategory::system: return "System cache";
    }
    return "";
}

// An empty category equals neither of the two tested, so the entry for all files gets the document
// symbol, as do the remaining categories.
std::string CleanupReviewModel::categorySymbol(std::optional<JunkCategory> category) {
    if (category == JunkCategory::developer) return "hammer";
    if (category == JunkCategory::browser) return "globe";
    return "doc.text";
}

// The one source of a location's size for sorting and for its row, so the order fits the amounts
// shown.
std::int64_t CleanupReviewModel::ownBytes(const JunkCandidate& candidate) { return candidate.reclaimableEstimate(); }

bool CleanupReviewModel::isReady(const JunkCandidate& candidate) {
    return candidate.canReview && candidate.isCleanupCandidate();
}

// The first match wins, so the order matters. A location that can be cleaned by quitting names its
// owner before the general "App running" is tried, and one with both running apps and open tools
// speaks of the apps.
std::string CleanupReviewModel::statusLabel(const JunkCandidate& candidate) {
    if (isReady(candidate)) return "Ready";
    if (candidate.isQuitToClean()) return candidate.owner + " is open";
    if (!quitSetOf(candidate).empty()) return "App running";
    if (!candidate.toolsToClose.empty()) return "Close tools";
    if (candidate.scanPartial) return "Check access";
    return "Needs a check";
}

// Wider than isReady(): a location whose app must quit first can be selected too, but only while
// its identifier is among the eligible ones.
bool CleanupReviewModel::isSelectable(const CleanupReviewInputs& inputs, const JunkCandidate& candidate) {
    return isReady(candidate) || (candidate.isQuitToClean() && inputs.eligibleQuitIDs.count(candidate.id()) != 0);
}

CleanupReviewModel::CleanupReviewModel(const CleanupReviewInputs& inputs, const CleanupReviewState& state)
    : inputs_(inputs), state_(state) {}

// Takes the visible list as it is, without filtering or sorting, so it must already fit the given
// state. The identifier order and the tally are kept as plain pointers and have to outlive the
// model.
CleanupReviewModel::CleanupReviewModel(const CleanupReviewInputs& inputs, const CleanupReviewState& state,
                                       std::vector<const JunkCandidate*> visible,
                                       const std::vector<const JunkCandidate*>* byID, const CleanupReviewTally* tally)
    : inputs_(inputs), state_(state), byID_(byID), visible_(std::move(visible)), tally_(tally) {}

// Defined here, where the tally's full type is known, which destroying an owned tally needs.
CleanupReviewModel::~CleanupReviewModel() = default;

// A tally handed in comes first, then the one made earlier. Making one also filters and sorts the
// visible list, so visibleCandidates() must not call back into this method.
const CleanupReviewTally& CleanupReviewModel::tally() const {
    if (tally_) return *tally_;
    if (!ownTally_) ownTally_ = std::make_unique<CleanupReviewTally>(inputs_, visibleCandidates(), byID_);
    return *ownTally_;
}

// The candidates have to be in their final place before they are ordered, because the orders point
// at the stored elements. Returning a shared pointer keeps the list and its orders alive together.
std::shared_ptr<const CleanupReviewLocations> CleanupReviewLocations::of(std::vector<JunkCandidate> candidates) {
    auto made = std::make_shared<CleanupReviewLocations>();
    made->candidates = std::move(candidates);
    orderLocations(*made);
    return made;
}

// The pointers are good only as long as the inputs' locations are neither changed nor moved.
std::vector<const JunkCandidate*> CleanupReviewModel::byIdentifier(const CleanupReviewInputs& inputs) {
    std::vector<const JunkCandidate*> order;
    order.reserve(inputs.locations().size());
    for (const auto& candidate : inputs.locations()) order.push_back(&candidate);
    std::sort(order.begin(), order.end(),
              [](const JunkCandidate* a, const JunkCandidate* b) { return a->id() < b->id(); });
    return order;
}

// Despite the name this tests for selectable, so eligible locations whose app must quit first are
// included. The filters and the query play no part.
std::vector<const JunkCandidate*> CleanupReviewModel::readyCandidates() const {
    std::vector<const JunkCandidate*> ready;
    for (const auto& candidate : inputs_.locations()) {
        if (isSelectable(candidate)) ready.push_back(&candidate);
    }
    return ready;
}

bool CleanupReviewModel::matchesFilters(const JunkCandidate& candidate) const {
    if (state_.activeCategory && candidate.category != *state_.activeCategory) return false;
    // With the ready filter a location must be ready, and with the remaining one it must not be. A
    // location waiting for its app to quit thus falls under "Needs attention", even when it can be
    // selected.
    if (state_.filter != CleanupReviewState::all && isReady(candidate) != (state_.filter == CleanupReviewState::ready))
        return false;
    if (state_.query.empty()) return true;
    const std::string query = UnicodeText::lowercased(state_.query);
    // A hit in one of the three texts is enough, so the query "browser" also finds locations by
    // their category label.
    return containsLowered(candidate.owner, query) || containsLowered(candidate.url.path, query) ||
           containsLowered(categoryLabel(candidate.category), query);
}

bool CleanupReviewModel::sortsBefore(const JunkCandidate& a, const JunkCandidate& b) const {
    if (state_.sortByName) {
        if (a.owner != b.owner) return localizedStandardCompare(a.owner, b.owner) < 0;
    } else if (ownBytes(a) != ownBytes(b)) {
        return ownBytes(a) > ownBytes(b);
    }
    // Reached when the owners or the sizes are the same; the path then gives such rows a fixed
    // order.
    return a.url.path < b.url.path;
}

const std::vector<const JunkCandidate*>& CleanupReviewModel::visibleCandidates() const {
    // Returns the list handed in or made by an earlier call; the reference stays good as long as
    // the model does.
    if (visible_) return *visible_;
    std::vector<const JunkCandidate*> visible;
    for (const auto& candidate : inputs_.locations()) {
        if (matchesFilters(candidate)) visible.push_back(&candidate);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [this](const JunkCandidate* a, const JunkCandidate* b) { return sortsBefore(*a, *b); });
    return visible_.emplace(std::move(visible));
}

// Takes ready locations only, so the box for the whole view leaves out those whose app has to quit
// first.
std::set<std::string> CleanupReviewModel::visibleReadyIDs() const {
    std::set<std::string> ids;
    for (const JunkCandidate* candidate : visibleCandidates()) {
        if (isReady(*candidate)) ids.insert(candidate->id());
    }
    return ids;
}

// Covers chosen locations the filters hide as well, and returns them in the order of the inputs,
// not in that of the view.
const std::vector<const JunkCandidate*>& CleanupReviewModel::selectedReady() const {
    if (selectedReady_) return *selectedReady_;
    std::vector<const JunkCandidate*> chosen;
    const CleanupReviewTally& totals = tally();
    chosen.reserve(static_cast<std::size_t>(totals.chosenSelectableCount()));
    const auto& locations = inputs_.locations();
    for (std::size_t index = 0; index < locations.size(); ++index) {
        // The tally is asked by position in the inputs' locations, so the loop has to run over
        // that list and not over the sorted view.
        if (totals.isChosen(index) && isSelectable(locations[index])) chosen.push_back(&locations[index]);
    }
    return selectedReady_.emplace(std::move(chosen));
}

std::int64_t CleanupReviewModel::hiddenSelectedCount() const {
    // Each location shows once: the chosen ones less those in view.
    return tally().chosenSelectableCount() - tally().visibleChosenSelectable();
}

std::string CleanupReviewModel::selectionSymbol() const {
    // Each location shows once, so counting the visible ready ones counts their paths.
    const std::int64_t ready = tally().visibleReady(), chosen = tally().visibleChosenReady();
    // Has to come first: with no ready location in view both counts are zero, and the next test
    // would show a full box.
    if (chosen == 0) return "square";
    if (chosen == ready) return "checkmark.square.fill";
    return "minus.square.fill";
}

// Reads the state back from the symbol's name, so a symbol changed in selectionSymbol() has to be
// changed here too.
std::string CleanupReviewModel::selectionValue() const {
    const std::string symbol = selectionSymbol();
    if (symbol == "checkmark.square.fill") return "All selected";
    if (symbol == "minus.square.fill") return "Some selected";
    return "None selected";
}

bool CleanupReviewModel::selectionBoxEnabled() const {
    return !inputs_.busy && !inputs_.needsRescan && tally().visibleReady() > 0;
}

// Clears the visible ready locations if all of them are selected, otherwise adds the missing ones.
// Selections outside the view stay: with a and b in view, {a, z} becomes {a, b, z}, and a second
// toggle leaves {z}.
std::set<std::string> CleanupReviewModel::toggledVisibleReady() const {
    const auto ids = visibleReadyIDs();
    std::set<std::string> selected = inputs_.selection();
    if (ids.empty()) return selected;
    const bool all =
        std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return selected.count(id) != 0; });
    for (const auto& id : ids) {
        if (all) {
            selected.erase(id);
        } else {
            selected.insert(id);
        }
    }
    return selected;
}

bool CleanupReviewModel::maySet(const JunkCandidate& candidate) const {
    return !inputs_.busy && !inputs_.needsRescan && isSelectable(candidate);
}

std::set<std::string> CleanupReviewModel::settingSelected(const JunkCandidate& candidate, bool on) const {
    std::set<std::string> selected = inputs_.selection();
    // A change that is not allowed returns the selection as it was, so the caller can store the
    // answer in either case.
    if (!maySet(candidate)) return selected;
    if (on) {
        selected.insert(candidate.id());
    } else {
        selected.erase(candidate.id());
    }
    return selected;
}

// Tells a category that was not checked from one where nothing matches, so that an empty list is
// not taken for a finding.
std::string CleanupReviewModel::emptyText() const {
    if (state_.activeCategory && inputs_.checkedCategories.count(*state_.activeCategory) == 0)
        return "This category was not fully checked. Return to the cleanup plan and scan this category.";
    return "No matching locations. Try another app, category or path.";
}

std::vector<CleanupReviewRailItem> CleanupReviewModel::railItems() const {
    // The empty entry comes first and stands for all categories together.
    std::vector<std::optional<JunkCategory>> entries{std::nullopt};
    for (JunkCategory category : JunkCategories::allCases) entries.emplace_back(category);
    std::vector<CleanupReviewRailItem> items;
    for (const auto& category : entries) {
        const std::int64_t selected = tally().selectedIn(category), bytes = tally().bytesIn(category);
        // The entry for all files counts as checked, even if some categories were not.
        const bool checked = !category || inputs_.checkedCategories.count(*category) != 0;
        // "Not checked" goes before the selected count, and the size is left out, since an amount
        // would suggest that the category had been looked at.
        CleanupReviewRailItem item{
            .category = category,
            .label = category ? categoryLabel(*category) : "All temporary files",
            .symbol = categorySymbol(category),
            .status = !checked       ? "Not checked"
                      : selected < 1 ? "Nothing selected"
                                     : groupedNumber(selected) + " selected",
            .size = checked ? std::optional(byteCountText(bytes)) : std::nullopt,
            .active = category == state_.activeCategory,
        };
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<CleanupReviewSegment> CleanupReviewModel::segments() const {
    const auto ready = tally().readyCount();
    const auto all = static_cast<std::int64_t>(inputs_.locations().size());
    // What needs attention is the remainder, so the last two segments add up to the first: 10
    // locations with 7 ready leave 3.
    return {
        {"All", CleanupReviewState::all, all, state_.filter == CleanupReviewState::all},
        {"Ready", CleanupReviewState::ready, ready, state_.filter == CleanupReviewState::ready},
        {"Needs attention", CleanupReviewState::needsAttention, all - ready,
         state_.filter == CleanupReviewState::needsAttention},
    };
}

std::string CleanupReviewModel::summaryTotal() const {
    // The sign marks the total as a lower bound, as row() does for the size of a partly scanned
    // location.
    return (tally().anyPartial() ? "≥ " : "") + byteCountText(tally().totalBytes());
}

std::string CleanupReviewModel::summaryCountLine() const {
    return "Temporary files · " +
           groupedCount(static_cast<std::int64_t>(inputs_.locations().size()), "location", "locations");
}

CleanupReviewRow CleanupReviewModel::row(const JunkCandidate& candidate) const {
    CleanupReviewRow row;
    row.id = candidate.id();
    row.owner = candidate.owner;
    row.categoryLabel = categoryLabel(candidate.category);
    row.symbol = categorySymbol(candidate.category);
    row.status = statusLabel(candidate);
    // Follows canReview alone, while the "Ready" status also asks for a cleanup candidate, so the
    // two can differ.
    row.readyTone = candidate.canReview;
    const std::string size = byteCountText(ownBytes(candidate));
    row.size = (candidate.scanPartial ? "≥ " : "") + size;
    // Spells out "at least" where the visible size has the sign.
    row.accessibilityLabel = "Select " + candidate.owner + ", " + row.categoryLabel + ", " +
                             (candidate.scanPartial ? "at least " : "") + size + ", " + row.status;
    row.selected = inputs_.selection().count(row.id) != 0;  // one row: no pass over every location
    row.selectable = isSelectable(candidate);
    // While the page is busy or needs a new scan the row stays selectable, but its box is locked.
    row.checkBoxEnabled = row.selectable && !inputs_.busy && !inputs_.needsRescan;
    row.expanded = state_.expanded.count(row.id) != 0;
    row.quitSet = quitSetOf(candidate);
    // A location that can be cleaned by quitting gets no link of its own, because the cleanup
    // itself asks the app to quit; its quit note says so.
    row.showsQuitLink = !row.quitSet.empty() && !candidate.isQuitToClean();
    row.quitEnabled = !inputs_.busy && !inputs_.needsRescan;
    row.evidence = candidate.evidence;
    row.path = candidate.url.path;
    row.blockReason = candidate.blockReason;
    if (!candidate.toolsToClose.empty()) {
        std::string tools;
        // The comma goes before each tool but the first, so tools a and b give "Close a, b and
        // scan again."
        for (const auto& tool : candidate.toolsToClose) tools += (tools.empty() ? "" : ", ") + tool;
        row.toolsNote = "Close " + tools + " and scan again.";
    }
    if (candidate.isQuitToClean()) {
        row.quitNote =
            "Sorvel will ask " + candidate.owner + " to quit normally when you clean, so you can save open work first.";
    }
    // The row gets at most one of these three links. Quitting comes before a recheck, and a
    // recheck needs both a target and inputs that allow it; otherwise a new scan is offered.
    if (row.showsQuitLink) {
        row.links.push_back(CleanupReviewLink::quitAndRescan);
    } else if (!candidate.canReview) {
        row.links.push_back(candidate.recheckTarget && inputs_.canRecheck ? CleanupReviewLink::recheck
                                                                          : CleanupReviewLink::scanAgain);
    }
    // Does not depend on the choice above, so this link can stand alone or come second.
    if (candidate.scanPartial) row.links.push_back(CleanupReviewLink::reviewFileAccess);
    row.showsSaveWorkNote = row.showsQuitLink;
    return row;
}

std::string CleanupReviewModel::footerSummary() const {
    const std::int64_t chosen = tally().chosenSelectableCount();
    if (chosen == 0) return "Nothing selected";
    return byteCountText(tally().chosenSelectableBytes()) + " selected · " + groupedNumber(chosen) +
           (chosen == 1 ? " location" : " locations");
}

std::string CleanupReviewModel::footerHint() const {
    if (tally().chosenSelectableCount() == 0) return "Choose ready items to continue.";
    std::string hint = "Permanently deletes selected files. Cannot be undone.";
    // Points out chosen locations the filters hide, since they will be deleted too: with 5 chosen
    // and 3 in view it adds "2 selected outside this view."
    if (const auto hidden = hiddenSelectedCount(); hidden >= 1)
        hint += " " + std::to_string(hidden) + " selected outside this view.";
    return hint;
}

// Looks at the selection only, so it can hold while cleanEnabled() is false because the page is
// busy or needs a new scan.
bool CleanupReviewModel::showsClear() const { return tally().chosenSelectableCount() > 0; }

bool CleanupReviewModel::cleanEnabled() const {
    return !inputs_.busy && !inputs_.needsRescan && tally().chosenSelectableCount() > 0;
}

}  // namespace sorvel
