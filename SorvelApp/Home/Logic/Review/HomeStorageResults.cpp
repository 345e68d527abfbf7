/*
 * Turns the storage findings of a scan into the texts a list and its detail pane show. The filter
 * is the single gate: the rows, the lookup of a selected path and the placeholder each run it
 * again with the query they are given, so callers must pass the same query to all of them to get
 * matching answers. The detail skips the filter and works on whichever candidate it is handed,
 * joining it by path with the recorded size changes. Nothing is cached or modified, so replacing
 * the candidates or changes takes effect on the next call.
 */
#include "SorvelApp/Home/Logic/Review/HomeStorageResults.h"

#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/Review/HomeLocationReview.h"
#include "SorvelScanner/Junk/StorageDetails.h"
#include "platform/SharedFormatters.h"

#include <algorithm>

namespace sorvel {

namespace {

std::string returnsText(StorageRecurrence recurrence) {
    switch (recurrence) {
    case StorageRecurrence::expectedToRebuild: return "Expected to rebuild during normal use.";
    case StorageRecurrence::returnsIfReused: return "May return when this project, model or environment is used again.";
    case StorageRecurrence::notExpectedWithoutReinstall:
        return "Not expected to return without reinstalling the component.";
    case StorageRecurrence::unknown: return "Whether this storage returns is unknown.";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // with that warning on can point out an enumerator added later.
    return "Whether this storage returns is unknown.";
}

}  // namespace

std::vector<JunkCandidate> HomeStorageResults::filtered(const std::string& query) const {
    std::vector<JunkCandidate> kept;
    for (const auto& candidate : candidates) {
        // Candidates without storage details are dropped before the query is looked at, so even an
        // empty query doesn't list them.
        if (!candidate.details) continue;
        // A hit in the owner, the path or the evidence is enough. The evidence isn't part of a
        // row, so a row can match on text the table doesn't show.
        if (query.empty() || HomeLocationReview::matches(candidate.owner, query) ||
            HomeLocationReview::matches(candidate.url.path, query) ||
            HomeLocationReview::matches(candidate.evidence, query)) {
            kept.push_back(candidate);
        }
    }
    return kept;
}

std::vector<HomeStorageResults::Row> HomeStorageResults::rows(const std::string& query) const {
    std::vector<Row> made;
    for (const auto& candidate : filtered(query)) {
        // The name is what follows the last slash: "/a/b" gives "b". A path without a slash is
        // used whole.
        const auto slash = candidate.url.path.rfind('/');
        made.push_back(Row{
            .path = candidate.url.path,
            .owner = candidate.owner,
            .name = slash == std::string::npos ? candidate.url.path : candidate.url.path.substr(slash + 1),
            .storage = candidate.details ? std::string(title(candidate.details->kind)) : "Storage",
            .size = (candidate.details && candidate.details->partial ? "≥ " : "") +
                    sharedByteCountFormatter().string(candidate.bytes),
        });
    }
    return made;
}

std::string HomeStorageResults::countText(std::size_t count) {
    return groupedCount(static_cast<std::int64_t>(count), "location", "locations");
}

int HomeStorageResults::tableHeight(std::size_t rows) {
    // Fewer than three rows still take the height of three, 3 * 42 + 30 = 156. Six rows give 282,
    // and seven would give 324, which is cut to 300.
    const auto shown = static_cast<int>(std::max<std::size_t>(rows, 3));
    return std::min(shown * 42 + 30, 300);
}

std::optional<JunkCandidate> HomeStorageResults::selectedCandidate(const std::string& query,
                                                                   const std::optional<std::string>& selected) const {
    if (!selected) return std::nullopt;
    // Looks only among the filtered candidates, so a selection the query hides gives no candidate.
    // The answer is a copy, as the filtered list ends with this call.
    for (auto& candidate : filtered(query)) {
        if (candidate.url.path == *selected) return candidate;
    }
    return std::nullopt;
}

HomeStorageResults::Detail HomeStorageResults::detail(const JunkCandidate& candidate) const {
    const auto& bytes = sharedByteCountFormatter();
    Detail made;
    made.owner = candidate.owner;
    made.path = candidate.url.path;
    made.evidence = candidate.evidence;
    // A candidate without details falls back to default-made ones, so the texts below need no
    // check for missing details.
    const StorageDetails details = candidate.details.value_or(StorageDetails{});
    made.returns = returnsText(details.recurrence);
    // Paths must be equal in full, and the first matching entry wins. Without one, the change text
    // stays unset.
    const auto change = std::find_if(changes.begin(), changes.end(),
                                     [&](const Change& each) { return each.url.path == candidate.url.path; });
    if (change != changes.end()) {
        const std::int64_t delta = change->currentBytes - change->previousBytes;
        // The wording carries the direction and the amount is shown without its sign: from 8 to 5
        // bytes, delta is -3 and the text says "Decreased by" with the size of 3.
        made.change = std::string(delta > 0 ? "Grew by" : "Decreased by") + " " +
                      bytes.string(delta < 0 ? -delta : delta) +
                      " since the previous compatible scan. This is an observation, not proof of cleanup or non-use.";
    }
    made.estimate = bytes.string(candidate.bytes) + " on disk · estimate";
    made.partial = details.partial;
    // The title and the address are set together or not at all, so testing one is enough.
    if (details.handoff) {
        made.handoffTitle = std::string(title(*details.handoff)) + " ↗";
        made.handoffAddress = std::string(url(*details.handoff));
    }
    return made;
}

std::string HomeStorageResults::placeholder(const std::string& query) const {
    if (!filtered(query).empty()) return "Select a row to see what it is and how to manage it.";
    return "Nothing matches. See “What was checked” for places Sorvel couldn’t read.";
}

}  // namespace sorvel
