// The Applications list's pure rules: which apps a search keeps, the three orders, and the texts of a row, the
// count and the empty list. Stateless; table-tested.
#pragma once

#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelScanner/Applications/InstalledApplication.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ApplicationsListing {

using Date = std::chrono::system_clock::time_point;

inline constexpr std::string_view sortKey = "applicationsSort";
inline constexpr std::string_view nameOrder = "name";
inline constexpr std::string_view sizeOrder = "size";
inline constexpr std::string_view openedOrder = "opened";

struct SortEntry {
    std::string_view label;
    std::string_view value;
};
inline constexpr SortEntry sortEntries[] = {
    {"Name", nameOrder}, {"Size", sizeOrder}, {"Least recently opened", openedOrder}};

// Apps whose name (or, failing that, bundle identifier) contains `query`, ignoring case; then ordered by `order`:
// "size" largest first with unmeasured last, "opened" never opened then oldest use first, anything else as listed.
std::vector<InstalledApplication> visible(const std::vector<InstalledApplication>& apps, const std::string& query,
                                          std::string_view order, const std::map<std::string, std::int64_t>& sizes,
                                          const std::map<std::string, Date>& lastOpened);

// The second line of a row.
std::string rowDetail(const InstalledApplication& app, std::string_view order,
                      const std::map<std::string, Date>& lastOpened);
// The size of a row: the formatted byte count, or "…" before it is measured.
std::string sizeText(const std::optional<std::int64_t>& bytes);
// "%lld apps".
std::string countText(std::size_t count);
// The empty list's line.
std::string emptyText(bool refreshing);
// The check box's accessibility text, and whether the box can be ticked at all.
std::string checkBoxLabel(const InstalledApplication& app);
bool bulkCheckable(const InstalledApplication& app);
// Why the box of an app without a bundle identifier cannot be ticked: an uninstall needs the identifier to find
// and check what the app owns, so it would refuse the app; nothing for every other app.
std::optional<std::string> bulkBlockReason(const InstalledApplication& app);

// The line under "Leftovers from removed apps": the removed apps with leftovers and their size once a search has
// finished and nothing runs; `found` (the coral colour) while the last finished search found some.
struct LeftoversSummary {
    std::string text;
    bool found = false;
    bool operator==(const LeftoversSummary&) const = default;
};
LeftoversSummary leftoversSummary(std::size_t removedApps, std::int64_t totalBytes, bool checked, bool loading,
                                  bool measuring);
// The line for the controller as it stands: every removed app it lists, and the bytes available to clean.
LeftoversSummary leftoversSummary(const AppLeftoversController& leftovers);

}  // namespace sorvel::ApplicationsListing
