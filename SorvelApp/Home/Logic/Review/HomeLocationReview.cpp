/*
 * Works out what a review of one category's locations shows and what it hands back, from the scan
 * result and screen state in HomeFacts. The functions keep no state of their own. `locations`
 * picks the category's entries, and `carried` decides which of them may be part of a cleanup; the
 * row's check box, the footer's list and the committed paths all rest on that one test. Ticks are
 * read from screen->selection, while `committed` merges a selection into the paths of
 * screen->selectedCleanup. The screen pointer is used unchecked, so it must be set wherever a
 * function reads it.
 */
#include "SorvelApp/Home/Logic/Review/HomeLocationReview.h"

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel::HomeLocationReview {

namespace {

std::string joinedSorted(const std::set<std::string>& names) {
    std::string joined;
    // A set is walked in order, so the names come out sorted: b and a give "a, b".
    for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Trailing slashes are dropped first, so "/a/b/" gives "b" rather than an empty name; a path
// without a slash is returned whole.
std::string lastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The location must wait for an app and also be named, by path, in the quit prompt on offer,
// either among the items still to quit or among those already closed. Without a prompt nothing is
// eligible.
bool quitEligible(const JunkCandidate& location, const HomeFacts& facts) {
    if (!location.isQuitToClean() || !facts.screen->availableQuitPrompt) return false;
    const HomeQuitPrompt& plan = *facts.screen->availableQuitPrompt;
    const auto planned = [&](const std::vector<JunkCandidate>& items) {
        return std::any_of(items.begin(), items.end(),
                           [&](const JunkCandidate& item) { return item.url.path == location.url.path; });
    };
    return planned(plan.quitItems) || planned(plan.closedItems);
}

bool carried(const JunkCandidate& location, const HomeFacts& facts) {
    return (location.canReview && location.isCleanupCandidate()) || quitEligible(location, facts);
}

HomeButton button(std::string title, HomeCommand command, bool enabled) {
    return HomeButton{std::move(title), command, false, enabled, true};
}

}  // namespace

// Returns copies, in the order of the result. Entries that carry details are left out, and without
// a result the list is empty.
std::vector<JunkCandidate> locations(const HomeFacts& facts, JunkCategory kind) {
    std::vector<JunkCandidate> found;
    if (!facts.result) return found;
    std::copy_if(facts.result->candidates.begin(), facts.result->candidates.end(), std::back_inserter(found),
                 [kind](const JunkCandidate& each) { return each.category == kind && !each.details; });
    return found;
}

std::set<std::string> commitIDs(const HomeFacts& facts, JunkCategory kind) {
    std::set<std::string> ids;
    for (const auto& location : locations(facts, kind)) {
        if (carried(location, facts)) ids.insert(location.url.path);
    }
    return ids;
}

// Replaces only the part of the committed selection this category can carry. With x and a
// committed, a and b carried and only b selected, the result is x and b: x is kept because it is
// not carried here, and a goes because it is no longer selected. A selected path that is not
// carried is ignored.
std::set<std::string> committed(const HomeFacts& facts, JunkCategory kind, const std::set<std::string>& selection) {
    const std::set<std::string> carriedIDs = commitIDs(facts, kind);
    std::set<std::string> result;
    for (const auto& path : facts.screen->selectedCleanup) {
        if (carriedIDs.count(path) == 0) result.insert(path);
    }
    for (const auto& path : carriedIDs) {
        if (selection.count(path) != 0) result.insert(path);
    }
    return result;
}

// Both sides are lowercased, so case does not matter; the query may match anywhere in the text.
bool matches(const std::string& text, const std::string& query) {
    return UnicodeText::lowercased(text).find(UnicodeText::lowercased(query)) != std::string::npos;
}

std::vector<JunkCandidate> shown(const std::vector<JunkCandidate>& all, const std::string& query) {
    if (query.empty()) return all;
    std::vector<JunkCandidate> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept), [&](const JunkCandidate& each) {
        return matches(each.url.path, query) || matches(each.evidence, query);
    });
    return kept;
}

HomeReviewRowHeader rowHeader(const JunkCandidate& location, const HomeFacts& facts, bool working) {
    HomeReviewRowHeader header;
    header.label = lastComponent(location.url.path);
    header.checked = facts.screen->selection.count(location.url.path) != 0;
    // A row can show as checked and still be disabled, since the tick comes from the selection
    // alone.
    header.enabled = carried(location, facts) && !working && !facts.needsRescan;
    // A partial scan may have missed files, so its size is marked as a lower bound.
    header.size =
        (location.scanPartial ? "≥ " : "") + sharedByteCountFormatter().string(HomeQuitPrompt::netSize(location));
    if (location.sharedBytes >= 1) {
        header.help = "Some files here are shared with other items, so removing them frees less than the full "
                      "folder size.";
    }
    return header;
}

// The first match wins: ready, then a candidate held up by tools, then information only. A
// candidate with no tools to close gets the default status.
HomeLocationStatus status(const JunkCandidate& location) {
    using Kind = HomeLocationStatus::Kind;
    if (location.canReview) return {Kind::ready, "Ready to clean", std::nullopt};
    if (location.isCleanupCandidate()) {
        if (location.toolsToClose.empty()) return {};
        return {Kind::tools, "Close " + joinedSorted(location.toolsToClose) + " and scan again.", std::nullopt};
    }
    // Look-only is tested before the partial scan, so such a location is never told to scan again
    // even when its scan was partial.
    std::string text = !location.isDiscoveredJunk() ? "Look only · never cleaned automatically"
                       : location.scanPartial       ? "Changed during the scan · scan again"
                                                    : "Needs a check before cleaning";
    return {Kind::info, std::move(text), location.blockReason};
}

std::vector<HomeButton> actions(const JunkCandidate& location, const HomeFacts& facts, bool working) {
    // While this location is being rechecked, stopping is the one action offered, and it is
    // disabled once cancellation was requested.
    if (facts.recheckingID && *facts.recheckingID == location.url.path) {
        return {button("Stop recheck", HomeCommand::stopRecheck, !facts.cancellationRequested)};
    }
    // Running owners and apps to quit are merged in a set, so an app named in both is passed on
    // once.
    std::set<std::string> apps = location.runningOwnerBundleIDs;
    apps.insert(location.appsToQuit.begin(), location.appsToQuit.end());
    if (!apps.empty()) {
        HomeButton quit = button("Quit app & rescan", HomeCommand::quitAndRescan, !working && !facts.needsRescan);
        quit.identifiers = std::move(apps);
        return {quit};
    }
    // Apps were handled above, so a candidate that waits for one still gets its quit button; the
    // other candidates need no action here.
    if (!location.isDiscoveredJunk() || location.isCleanupCandidate()) return {};
    std::vector<HomeButton> buttons;
    if (location.recheckTarget) {
        // A recheck is refused while the result needs a new scan: offer it only when it can run.
        HomeButton recheck = button("Recheck this location", HomeCommand::recheck, !working && !facts.needsRescan);
        recheck.path = location.url.path;
        buttons.push_back(std::move(recheck));
    } else {
        // Unlike a recheck, a new scan stays possible when the result needs one; only work in
        // progress disables it.
        buttons.push_back(button("Scan again", HomeCommand::startScan, !working));
    }
    if (location.scanPartial) buttons.push_back(button("Review file access", HomeCommand::openFullDiskAccess, true));
    return buttons;
}

// A location that is ticked but cannot be carried is left out, so the footer does not count what
// would not be committed.
std::vector<JunkCandidate> selectedForFooter(const HomeFacts& facts, JunkCategory kind) {
    std::vector<JunkCandidate> selected;
    for (const auto& location : locations(facts, kind)) {
        if (facts.screen->selection.count(location.url.path) != 0 && carried(location, facts)) {
            selected.push_back(location);
        }
    }
    return selected;
}

// The headline sums every location passed in, the note only those ready or waiting for an app. For
// a list from selectedForFooter the two agree, because `carried` already asks for one or the
// other.
HomeReviewFooter footer(const std::vector<JunkCandidate>& selected, const HomeFacts& facts, bool working) {
    const auto& bytes = sharedByteCountFormatter();
    std::int64_t total = 0;
    std::int64_t readyTotal = 0;
    std::size_t readyCount = 0;
    std::set<std::string> apps;
    std::set<std::string> tools;
    for (const auto& location : selected) {
        // Saturating addition keeps a huge total at the edge of the range instead of overflowing.
        total = SaturatingMath::addBytes(total, HomeQuitPrompt::netSize(location));
        if (location.canReview || location.isQuitToClean()) {
            readyTotal = SaturatingMath::addBytes(readyTotal, HomeQuitPrompt::netSize(location));
            ++readyCount;
        }
        apps.insert(location.appsToQuit.begin(), location.appsToQuit.end());
        tools.insert(location.toolsToClose.begin(), location.toolsToClose.end());
    }
    HomeReviewFooter footer;
    footer.headline = groupedCount(static_cast<std::int64_t>(selected.size()), "location", "locations") + " · " +
                      bytes.string(total) + " selected";
    footer.note = selected.empty() ? "Select at least one location to continue."
                                   : bytes.string(readyTotal) + " ready to clean. Deletion is permanent and can’t be "
                                                                "undone.";
    if (!apps.empty()) {
        footer.appsNote = "Choose which apps to close on the cleanup plan. Nothing quits while you review.";
    }
    if (!tools.empty()) footer.toolsNote = "Close these tools yourself, then scan again: " + joinedSorted(tools) + ".";
    // With nothing selected the button is shown but disabled; with a selection in which nothing is
    // ready it is left out.
    if (selected.empty() || readyCount != 0) {
        footer.buttons.push_back(HomeButton{"Review selection", HomeCommand::reviewSelection, true,
                                            readyCount != 0 && !working && !facts.needsRescan});
    }
    // Tools are closed by hand, so a new scan is offered to pick up the change, even when the
    // result already needs one.
    if (!tools.empty()) footer.buttons.push_back(HomeButton{"Scan again", HomeCommand::startScan, false, !working});
    return footer;
}

}  // namespace sorvel::HomeLocationReview
