#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"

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

bool containsLowered(const std::string& text, const std::string& lowerQuery) {
    return UnicodeText::lowercased(text).find(lowerQuery) != std::string::npos;
}

std::set<std::string> quitSetOf(const JunkCandidate& candidate) {
    std::set<std::string> apps = candidate.runningOwnerBundleIDs;
    apps.insert(candidate.appsToQuit.begin(), candidate.appsToQuit.end());
    return apps;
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

std::string CleanupReviewModel::categorySymbol(std::optional<JunkCategory> category) {
    if (category == JunkCategory::developer) return "hammer";
    if (category == JunkCategory::browser) return "globe";
    return "doc.text";
}

std::int64_t CleanupReviewModel::ownBytes(const JunkCandidate& candidate) { return candidate.reclaimableEstimate(); }

bool CleanupReviewModel::isReady(const JunkCandidate& candidate) {
    return candidate.canReview && candidate.isCleanupCandidate();
}

std::string CleanupReviewModel::statusLabel(const JunkCandidate& candidate) {
    if (isReady(candidate)) return "Ready";
    if (candidate.isQuitToClean()) return candidate.owner + " is open";
    if (!quitSetOf(candidate).empty()) return "App running";
    if (!candidate.toolsToClose.empty()) return "Close tools";
    if (candidate.scanPartial) return "Check access";
    return "Needs a check";
}

bool CleanupReviewModel::isSelectable(const JunkCandidate& candidate) const {
    return isReady(candidate) || (candidate.isQuitToClean() && inputs_.eligibleQuitIDs.count(candidate.id()) != 0);
}

bool CleanupReviewModel::isChosen(const JunkCandidate& candidate) const {
    const auto start = reinterpret_cast<std::uintptr_t>(inputs_.locations().data());
    if (!chosen_) {
        chosen_.emplace(inputs_.locations().size(), false);
        if (byID_ && byID_->size() == inputs_.locations().size()) {
            // Both in the order of the identifiers: one walk side by side.
            auto selected = inputs_.selection().begin();
            for (const JunkCandidate* each : *byID_) {
                while (selected != inputs_.selection().end() && *selected < each->id()) ++selected;
                if (selected == inputs_.selection().end()) break;
                if (*selected == each->id())
                    (*chosen_)[(reinterpret_cast<std::uintptr_t>(each) - start) / sizeof(JunkCandidate)] = true;
            }
        } else {
            for (std::size_t index = 0; index < inputs_.locations().size(); ++index)
                (*chosen_)[index] = inputs_.selection().count(inputs_.locations()[index].id()) != 0;
        }
    }
    // A location from elsewhere (a copy) is looked up.
    const auto address = reinterpret_cast<std::uintptr_t>(&candidate);
    if (address < start || address >= start + chosen_->size() * sizeof(JunkCandidate))
        return inputs_.selection().count(candidate.id()) != 0;
    return (*chosen_)[(address - start) / sizeof(JunkCandidate)];
}

std::shared_ptr<const CleanupReviewLocations> CleanupReviewLocations::of(std::vector<JunkCandidate> candidates) {
    auto made = std::make_shared<CleanupReviewLocations>();
    made->candidates = std::move(candidates);
    const CleanupReviewInputs inputs{.shared = made};
    const CleanupReviewState unfiltered;
    made->opening = CleanupReviewModel(inputs, unfiltered).visibleCandidates();
    made->byID = CleanupReviewModel::byIdentifier(inputs);
    return made;
}

std::vector<const JunkCandidate*> CleanupReviewModel::byIdentifier(const CleanupReviewInputs& inputs) {
    std::vector<const JunkCandidate*> order;
    order.reserve(inputs.locations().size());
    for (const auto& candidate : inputs.locations()) order.push_back(&candidate);
    std::sort(order.begin(), order.end(),
              [](const JunkCandidate* a, const JunkCandidate* b) { return a->id() < b->id(); });
    return order;
}

std::vector<const JunkCandidate*> CleanupReviewModel::readyCandidates() const {
    std::vector<const JunkCandidate*> ready;
    for (const auto& candidate : inputs_.locations()) {
        if (isSelectable(candidate)) ready.push_back(&candidate);
    }
    return ready;
}

bool CleanupReviewModel::matchesFilters(const JunkCandidate& candidate) const {
    if (state_.activeCategory && candidate.category != *state_.activeCategory) return false;
    if (state_.filter != CleanupReviewState::all && isReady(candidate) != (state_.filter == CleanupReviewState::ready))
        return false;
    if (state_.query.empty()) return true;
    const std::string query = UnicodeText::lowercased(state_.query);
    return containsLowered(candidate.owner, query) || containsLowered(candidate.url.path, query) ||
           containsLowered(categoryLabel(candidate.category), query);
}

bool CleanupReviewModel::sortsBefore(const JunkCandidate& a, const JunkCandidate& b) const {
    if (state_.sortByName) {
        if (a.owner != b.owner) return localizedStandardCompare(a.owner, b.owner) < 0;
    } else if (ownBytes(a) != ownBytes(b)) {
        return ownBytes(a) > ownBytes(b);
    }
    return a.url.path < b.url.path;
}

const std::vector<const JunkCandidate*>& CleanupReviewModel::visibleCandidates() const {
    if (visible_) return *visible_;
    std::vector<const JunkCandidate*> visible;
    for (const auto& candidate : inputs_.locations()) {
        if (matchesFilters(candidate)) visible.push_back(&candidate);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [this](const JunkCandidate* a, const JunkCandidate* b) { return sortsBefore(*a, *b); });
    return visible_.emplace(std::move(visible));
}

std::set<std::string> CleanupReviewModel::visibleReadyIDs() const {
    std::set<std::string> ids;
    for (const JunkCandidate* candidate : visibleCandidates()) {
        if (isReady(*candidate)) ids.insert(candidate->id());
    }
    return ids;
}

const std::vector<const JunkCandidate*>& CleanupReviewModel::selectedReady() const {
    if (selectedReady_) return *selectedReady_;
    std::vector<const JunkCandidate*> chosen;
    for (const auto& candidate : inputs_.locations()) {
        if (isSelectable(candidate) && isChosen(candidate)) chosen.push_back(&candidate);
    }
    return selectedReady_.emplace(std::move(chosen));
}

std::int64_t CleanupReviewModel::hiddenSelectedCount() const {
    // Each location shows once: the chosen ones less those in view.
    const auto& visible = visibleCandidates();
    const auto shown = std::count_if(visible.begin(), visible.end(), [this](const JunkCandidate* candidate) {
        return isSelectable(*candidate) && isChosen(*candidate);
    });
    return static_cast<std::int64_t>(selectedReady().size()) - shown;
}

std::string CleanupReviewModel::selectionSymbol() const {
    // Each location shows once, so counting the visible ready ones counts their paths.
    std::int64_t ready = 0, chosen = 0;
    for (const JunkCandidate* candidate : visibleCandidates()) {
        if (!isReady(*candidate)) continue;
        ++ready;
        if (isChosen(*candidate)) ++chosen;
    }
    if (chosen == 0) return "square";
    if (chosen == ready) return "checkmark.square.fill";
    return "minus.square.fill";
}

std::string CleanupReviewModel::selectionValue() const {
    const std::string symbol = selectionSymbol();
    if (symbol == "checkmark.square.fill") return "All selected";
    if (symbol == "minus.square.fill") return "Some selected";
    return "None selected";
}

bool CleanupReviewModel::selectionBoxEnabled() const {
    const auto& visible = visibleCandidates();
    return !inputs_.busy && !inputs_.needsRescan &&
           std::any_of(visible.begin(), visible.end(), [](const JunkCandidate* each) { return isReady(*each); });
}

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
    if (!maySet(candidate)) return selected;
    if (on) {
        selected.insert(candidate.id());
    } else {
        selected.erase(candidate.id());
    }
    return selected;
}

std::string CleanupReviewModel::emptyText() const {
    if (state_.activeCategory && inputs_.checkedCategories.count(*state_.activeCategory) == 0)
        return "This category was not fully checked. Return to the cleanup plan and scan this category.";
    return "No matching locations. Try another app, category or path.";
}

std::vector<CleanupReviewRailItem> CleanupReviewModel::railItems() const {
    std::vector<std::optional<JunkCategory>> entries{std::nullopt};
    for (JunkCategory category : JunkCategories::allCases) entries.emplace_back(category);
    // One pass over the locations: selected count and bytes by category, and for all of them.
    struct Totals {
        std::int64_t selected = 0, bytes = 0;
    };
    std::map<std::optional<JunkCategory>, Totals> totals;
    for (const auto& candidate : inputs_.locations()) {
        const bool chosen = isChosen(candidate);
        for (Totals* sum : {&totals[candidate.category], &totals[std::nullopt]}) {
            if (chosen) ++sum->selected;
            sum->bytes = SaturatingMath::addBytes(sum->bytes, ownBytes(candidate));
        }
    }
    std::vector<CleanupReviewRailItem> items;
    for (const auto& category : entries) {
        const auto [selected, bytes] = totals[category];
        const bool checked = !category || inputs_.checkedCategories.count(*category) != 0;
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
    const auto ready = std::count_if(inputs_.locations().begin(), inputs_.locations().end(), isReady);
    const auto all = static_cast<std::int64_t>(inputs_.locations().size());
    return {
        {"All", CleanupReviewState::all, all, state_.filter == CleanupReviewState::all},
        {"Ready", CleanupReviewState::ready, ready, state_.filter == CleanupReviewState::ready},
        {"Needs attention", CleanupReviewState::needsAttention, all - ready,
         state_.filter == CleanupReviewState::needsAttention},
    };
}

std::string CleanupReviewModel::summaryTotal() const {
    std::int64_t total = 0;
    bool partial = false;
    for (const auto& candidate : inputs_.locations()) {
        total = SaturatingMath::addBytes(total, ownBytes(candidate));
        partial = partial || candidate.scanPartial;
    }
    return (partial ? "≥ " : "") + byteCountText(total);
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
    row.readyTone = candidate.canReview;
    const std::string size = byteCountText(ownBytes(candidate));
    row.size = (candidate.scanPartial ? "≥ " : "") + size;
    row.accessibilityLabel = "Select " + candidate.owner + ", " + row.categoryLabel + ", " +
                             (candidate.scanPartial ? "at least " : "") + size + ", " + row.status;
    row.selected = inputs_.selection().count(row.id) != 0;  // one row: no pass over every location
    row.selectable = isSelectable(candidate);
    row.checkBoxEnabled = row.selectable && !inputs_.busy && !inputs_.needsRescan;
    row.expanded = state_.expanded.count(row.id) != 0;
    row.quitSet = quitSetOf(candidate);
    row.showsQuitLink = !row.quitSet.empty() && !candidate.isQuitToClean();
    row.quitEnabled = !inputs_.busy && !inputs_.needsRescan;
    row.evidence = candidate.evidence;
    row.path = candidate.url.path;
    row.blockReason = candidate.blockReason;
    if (!candidate.toolsToClose.empty()) {
        std::string tools;
        for (const auto& tool : candidate.toolsToClose) tools += (tools.empty() ? "" : ", ") + tool;
        row.toolsNote = "Close " + tools + " and scan again.";
    }
    if (candidate.isQuitToClean()) {
        row.quitNote =
            "Sorvel will ask " + candidate.owner + " to quit normally when you clean, so you can save open work first.";
    }
    if (row.showsQuitLink) {
        row.links.push_back(CleanupReviewLink::quitAndRescan);
    } else if (!candidate.canReview) {
        row.links.push_back(candidate.recheckTarget && inputs_.canRecheck ? CleanupReviewLink::recheck
                                                                          : CleanupReviewLink::scanAgain);
    }
    if (candidate.scanPartial) row.links.push_back(CleanupReviewLink::reviewFileAccess);
    row.showsSaveWorkNote = row.showsQuitLink;
    return row;
}

std::string CleanupReviewModel::footerSummary() const {
    const auto& chosen = selectedReady();
    if (chosen.empty()) return "Nothing selected";
    std::int64_t bytes = 0;
    for (const JunkCandidate* candidate : chosen) bytes = SaturatingMath::addBytes(bytes, ownBytes(*candidate));
    return byteCountText(bytes) + " selected · " + groupedNumber(chosen.size()) +
           (chosen.size() == 1 ? " location" : " locations");
}

std::string CleanupReviewModel::footerHint() const {
    if (selectedReady().empty()) return "Choose ready items to continue.";
    std::string hint = "Permanently deletes selected files. Cannot be undone.";
    if (const auto hidden = hiddenSelectedCount(); hidden >= 1)
        hint += " " + std::to_string(hidden) + " selected outside this view.";
    return hint;
}

bool CleanupReviewModel::showsClear() const { return !selectedReady().empty(); }

bool CleanupReviewModel::cleanEnabled() const {
    return !inputs_.busy && !inputs_.needsRescan && !selectedReady().empty();
}

}  // namespace sorvel
