// The kinds list of the Home results: its rows in display order, the status legend and column header, each
// entry's texts and parts bar, the detail page of an open kind (status breakdown and actions) and the guidance
// of every kind. Plain C++; the kinds card draws what it answers.
#pragma once

#include "SorvelApp/Home/Logic/Scan/HomeKindRow.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

// The status parts of a kind, in their fixed order; the row bars use the first four.
enum class KindPart { ready, quit, tools, look, ring };

struct HomeKindInfo {
    std::string title;
    std::string symbol;
    std::string description;
};

// One entry of the list, as its row shows it.
struct HomeKindEntry {
    JunkCategory kind = JunkCategory::applications;
    HomeKindRow row = {};
    bool isOpen = false;
    bool hasFound = false;
    std::string foundText = {};  // a byte size, "Nothing found" or "Not scanned"
    std::string readyText = {};  // a byte size, or "—"
    std::string accessibilityLabel = {};
    std::string accessibilityValue = {};  // "Expanded" or "Collapsed"
    std::array<double, 4> fractions = {};

    bool operator==(const HomeKindEntry&) const = default;
};

// One cell of an open kind's status breakdown.
struct HomeKindCell {
    KindPart part = KindPart::ready;
    std::string title;
    std::string amount;
    std::string detail;

    bool operator==(const HomeKindCell&) const = default;
};

// A kind's guidance: a text and the controls after it; an empty text means none at all.
struct HomeKindGuidance {
    std::string text = {};
    std::vector<HomeButton> controls = {};

    bool operator==(const HomeKindGuidance&) const = default;
};

namespace HomeKinds {

inline constexpr std::string_view rowHint = "Shows what this is made of and how to review it.";
inline constexpr std::string_view helpHost = "https://support.apple.com";

const HomeKindInfo& info(JunkCategory kind);
// The five kinds other than developer storage, in display order.
std::vector<std::pair<JunkCategory, HomeKindRow>> categorySummaries(const std::optional<JunkScanResult>& result);
// The same from the result's figures.
std::vector<std::pair<JunkCategory, HomeKindRow>> categorySummaries(const std::optional<JunkScanResult>& result,
                                                                    const HomeResultFigures& figures);
// The legend's parts and titles; "Needs another look" only when asked for.
std::vector<std::pair<KindPart, std::string>> statusLegend(bool showsAnotherLook);
// Whether some row has bytes that need another look.
bool showsAnotherLook(const std::vector<std::pair<JunkCategory, HomeKindRow>>& rows);
// The largest found bytes of the rows: the scale every bar shares.
std::int64_t maxBytes(const std::vector<std::pair<JunkCategory, HomeKindRow>>& rows);
HomeKindEntry entry(JunkCategory kind, const HomeKindRow& row, std::optional<JunkCategory> openKind,
                    std::int64_t maxBytes);
// The open or closed kind after its row is pressed.
std::optional<JunkCategory> toggled(std::optional<JunkCategory> openKind, JunkCategory kind);

// The detail page: the status line when there is no breakdown, the breakdown's cells, the action row.
std::optional<std::string> statusText(const HomeKindRow& row);
std::vector<HomeKindCell> statusBreakdown(const HomeKindRow& row);
std::vector<HomeButton> actions(JunkCategory kind, const HomeKindRow& row, bool working);
HomeKindGuidance guidance(JunkCategory kind);

}  // namespace HomeKinds

}  // namespace sorvel
