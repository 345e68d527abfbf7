/*
 * Decides what the Applications list displays, from values handed in by the caller: which apps
 * pass the search, in what sequence, and with which words. The main path filters copies of the
 * apps and then sorts them, looking up sizes and dates by the app's id, so an id absent from a map
 * means not known yet. The row texts read the same maps or optionals. The bulk rules share one
 * test, the missing identifier, between the check box and its explanation. The leftovers line has
 * one function that works on plain numbers and another that collects those numbers from the
 * controller.
 */
#include "SorvelApp/Applications/Logic/ApplicationsListing.h"

#include "platform/DateFormatter.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <set>

namespace sorvel::ApplicationsListing {

namespace {

// `loweredQuery` must already be lowercase, since only `text` is lowered here; the caller lowers
// the query once for the whole list.
bool containsIgnoringCase(const std::string& text, const std::string& loweredQuery) {
    return UnicodeText::lowercased(text).find(loweredQuery) != std::string::npos;
}

}  // namespace

std::vector<InstalledApplication> visible(const std::vector<InstalledApplication>& apps, const std::string& query,
                                          std::string_view order, const std::map<std::string, std::int64_t>& sizes,
                                          const std::map<std::string, Date>& lastOpened) {
    std::vector<InstalledApplication> kept;
    const std::string lowered = UnicodeText::lowercased(query);
    for (const auto& app : apps) {
        if (query.empty() || containsIgnoringCase(app.name, lowered) ||
            (app.bundleID && containsIgnoringCase(*app.bundleID, lowered)))
            kept.push_back(app);
    }
    if (order == sizeOrder) {
        const auto size = [&](const InstalledApplication& app) {
            const auto found = sizes.find(app.id());
            // An unmeasured app counts as -1, below a measured size of 0: sizes of 500, 0 and none
            // sort in that sequence.
            return found == sizes.end() ? std::int64_t{-1} : found->second;
        };
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
            const auto sa = size(a), sb = size(b);
            return sa != sb ? sa > sb : a.name < b.name;
        });
    } else if (order == openedOrder) {
        const auto date = [&](const InstalledApplication& app) {
            const auto found = lastOpened.find(app.id());
            // An undated app gets the earliest possible date, which puts it ahead of every dated
            // one in this ascending order.
            return found == lastOpened.end() ? Date::min() : found->second;
        };
        std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) {
            const auto da = date(a), db = date(b);
            return da != db ? da < db : a.name < b.name;
        });
    }
    return kept;
}

std::string rowDetail(const InstalledApplication& app, std::string_view order,
                      const std::map<std::string, Date>& lastOpened) {
    // A known date is shown whatever the order; the order only changes what an undated app says.
    if (const auto found = lastOpened.find(app.id()); found != lastOpened.end()) {
        static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none);
        return "Opened " + formatter.string(found->second);
    }
    if (order == openedOrder) return "Not opened recently";
    if (app.bundleID) return *app.bundleID;
    return "Unknown identifier";
}

std::string sizeText(const std::optional<std::int64_t>& bytes) {
    return bytes ? sharedByteCountFormatter().string(*bytes) : std::string("…");
}

std::string countText(std::size_t count) { return groupedNumber(count) + (count == 1 ? " app" : " apps"); }

std::string emptyText(bool refreshing) { return refreshing ? "Reading application folders…" : "No matching apps."; }

std::string checkBoxLabel(const InstalledApplication& app) { return "Select " + app.name + " for uninstall"; }

std::optional<std::string> bulkBlockReason(const InstalledApplication& app) {
    if (app.bundleID) return std::nullopt;
    return "Sorvel can't uninstall this app: it has no bundle identifier.";
}

bool bulkCheckable(const InstalledApplication& app) {
    if (app.isSystemApplication() || bulkBlockReason(app)) return false;
    // The prefix is compared in lowercase and ends with a dot, so "Local.Sorvel.Tool" is refused
    // while "local.sorvelty" is not.
    return !(app.bundleID && UnicodeText::lowercased(*app.bundleID).starts_with("local.sorvel."));
}

LeftoversSummary leftoversSummary(std::size_t removedApps, std::int64_t totalBytes, bool checked, bool loading,
                                  bool measuring) {
    // Does not look at `loading` or `measuring`: during a repeated search the text goes back to
    // the general line, but `found` holds.
    const bool found = checked && removedApps > 0;
    if (checked && !loading && !measuring) {
        if (removedApps == 0) return {"Nothing left behind", false};
        return {std::to_string(removedApps) + " removed " + (removedApps == 1 ? "app" : "apps") + " · " +
                    sharedByteCountFormatter().string(totalBytes),
                found};
    }
    return {"Settings and data apps left behind", found};
}

LeftoversSummary leftoversSummary(const AppLeftoversController& leftovers) {
    // A set, because one app can own several items: items of a, a and b count as two removed apps.
    std::set<std::string> removedApps;
    for (const auto& item : leftovers.items.get()) removedApps.insert(item.bundleID);
    return leftoversSummary(removedApps.size(), leftovers.availableBytes(leftovers.items.get()),
                            leftovers.checked.get(), leftovers.loading.get(), leftovers.measuring.get());
}

}  // namespace sorvel::ApplicationsListing
