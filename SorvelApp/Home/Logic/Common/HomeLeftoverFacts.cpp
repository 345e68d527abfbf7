/*
 * Takes snapshots of the two controllers as plain values, with byte totals and ready paths worked
 * out once. The list from `outside` is meant to be passed to `HomeLeftoverFacts::of` as `visible`,
 * and the counts there are derived from it.
 */
#include "SorvelApp/Home/Logic/Common/HomeLeftoverFacts.h"

#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

namespace sorvel {

std::vector<AppLeftover> HomeLeftoverFacts::outside(const AppLeftoversController& leftovers,
                                                    const std::optional<JunkScanResult>& result) {
    // The views borrow the result's paths instead of copying them, so they hold only while
    // `result` is alive and unchanged.
    std::vector<std::string_view> found;
    if (result) {
        found.reserve(result->candidates.size());
        for (const auto& candidate : result->candidates) found.push_back(candidate.url.path);
    }
    return leftovers.itemsOutside(found);
}

HomeLeftoverFacts HomeLeftoverFacts::of(const AppLeftoversController& leftovers, std::vector<AppLeftover> visible) {
    HomeLeftoverFacts facts;
    facts.checked = leftovers.checked.get();
    facts.loading = leftovers.loading.get();
    facts.measuring = leftovers.measuring.get();
    // Until the check has run, only the three flags are set; lists and totals stay empty.
    if (!facts.checked) return facts;
    facts.visible = std::move(visible);
    // `visible` must be a subset of the controller's current items: 10 items with 7 visible give 3
    // covered.
    facts.coveredCount = static_cast<std::int64_t>(leftovers.items.get().size() - facts.visible.size());
    std::set<std::string> apps, readyApps;
    std::vector<AppLeftover> ready;
    for (const auto& leftover : facts.visible) {
        apps.insert(leftover.bundleID);
        if (!leftovers.isReady(leftover)) continue;
        facts.readyPaths.insert(leftover.url.path);
        readyApps.insert(leftover.bundleID);
        ready.push_back(leftover);
    }
    facts.appCount = static_cast<std::int64_t>(apps.size());
    facts.readyAppCount = static_cast<std::int64_t>(readyApps.size());
    facts.visibleBytes = leftovers.availableBytes(facts.visible);
    facts.readyBytes = leftovers.totalBytes(ready);
    // During loading or measuring a cleanup gets no leftovers. Otherwise the selection is narrowed
    // to `readyPaths`, which drops selected leftovers that are not visible or not ready.
    if (!facts.loading && !facts.measuring && !leftovers.selected.get().empty()) {
        for (const auto& leftover : leftovers.selectedItems())
            if (facts.readyPaths.count(leftover.url.path) != 0) facts.items.push_back(leftover);
    }
    facts.itemsBytes = leftovers.totalBytes(facts.items);
    return facts;
}

HomeMacWideFacts HomeMacWideFacts::of(const SystemJunkController& junk, bool enabled, SorvelAdminHelper::Status status,
                                      std::optional<std::string> message) {
    HomeMacWideFacts facts;
    facts.enabled = enabled;
    facts.checked = junk.checked.get();
    facts.busy = junk.busy.get();
    facts.status = std::move(status);
    facts.message = std::move(message);
    if (facts.checked) facts.items = junk.items.get();
    facts.itemsBytes = junk.totalBytes(facts.items);
    std::vector<SystemJunkItem> ready;
    for (const auto& item : facts.items) {
        if (!junk.canSelect(item)) continue;
        facts.readyPaths.insert(item.id());
        ready.push_back(item);
    }
    facts.readyBytes = junk.totalBytes(ready);
    // With the helper not on, or the controller busy, `cleanupItems` stays empty while `items` and
    // `readyBytes` are still filled.
    if (facts.status.kind == SorvelAdminHelper::Status::Kind::on && !facts.busy)
        facts.cleanupItems = junk.selectedItems();
    facts.cleanupBytes = junk.totalBytes(facts.cleanupItems);
    return facts;
}

}  // namespace sorvel
