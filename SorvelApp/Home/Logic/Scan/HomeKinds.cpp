/*
 * Turns a scan result into the rows, texts and buttons of the Home kinds list. categorySummaries
 * builds the ordered rows; maxBytes and showsAnotherLook then look across them, and entry makes
 * each row's display values, with the largest row as the common scale for the bars. statusText,
 * statusBreakdown, actions and guidance supply the details of one kind. Nothing here remembers
 * which kind is open: the caller passes it in, and toggled returns the next value.
 */
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"

#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel::HomeKinds {

// The texts are function statics, so the returned reference stays valid after the call; entry and
// actions read titles through it.
const HomeKindInfo& info(JunkCategory kind) {
    static const HomeKindInfo developer{"Developer storage", "hammer",
                                        "Build output and package caches; archives need guidance."};
    static const HomeKindInfo user{"Logs & reports", "doc.text",
                                   "Diagnostic logs; saved data and device backups stay separate."};
    static const HomeKindInfo applications{"App caches", "square.grid.2x2",
                                           "Generated app caches, including supported sandbox locations."};
    static const HomeKindInfo browser{"Browser caches", "globe", "Known browser caches. Cookies and sessions stay."};
    static const HomeKindInfo editor{"Editor caches", "chevron.left.forwardslash.chevron.right",
                                     "VS Code, Cursor and recognized editor caches. Saved work stays."};
    static const HomeKindInfo system{"System caches", "lock.shield",
                                     "Accessible system caches and diagnostic reports."};
    switch (kind) {
    case JunkCategory::developer: return developer;
    case JunkCategory::user: return user;
    case JunkCategory::applications: return applications;
    case JunkCategory::browser: return browser;
    case JunkCategory::editor: return editor;
    case JunkCategory::system: return system;
    }
    // Reached only by a value outside the cases above, which then gets the app cache texts.
    return applications;
}

// For callers without counted figures: they are worked out from the result here, or left empty
// when there is none. The other overload takes figures already made, which saves counting again.
std::vector<std::pair<JunkCategory, HomeKindRow>> categorySummaries(const std::optional<JunkScanResult>& result) {
    return categorySummaries(result, result ? HomeResultFigures::of(*result) : HomeResultFigures{});
}

std::vector<std::pair<JunkCategory, HomeKindRow>> categorySummaries(const std::optional<JunkScanResult>& result,
                                                                    const HomeResultFigures& figures) {
    // Decides the order only where HomeKindRow::ordered finds no difference, such as before the
    // first scan, when each row is unscanned. A kind that is not listed gets no row, whatever the
    // figures hold.
    static constexpr JunkCategory order[] = {JunkCategory::applications, JunkCategory::system, JunkCategory::browser,
                                             JunkCategory::user, JunkCategory::editor};
    std::vector<HomeKindRow> rows;
    for (JunkCategory kind : order) {
        const auto found = figures.kinds.find(kind);
        // A kind without figures gets zero counts rather than no row, so it can still be shown as
        // empty or not scanned.
        const HomeResultFigures::Kind counted =
            found != figures.kinds.end() ? found->second : HomeResultFigures::Kind{};
        // `scanned` comes from the result and not from the figures, since zero bytes alone cannot
        // tell a kind that was checked and empty from one left out of the scan.
        HomeKindRow row{
            .key = std::string(rawValue(kind)),
            .scanned = result && result->scannedCategories.count(kind) != 0,
            .summary = counted.summary,
            .toLookThrough = counted.toLookThrough,
            .locations = counted.locations,
        };
        rows.push_back(std::move(row));
    }
    std::vector<std::pair<JunkCategory, HomeKindRow>> paired;
    // Rows carry their kind only as the raw name, so it is read back after sorting. The sorted
    // vector is a temporary that lives as long as the loop, which makes moving its rows out fine.
    for (auto& row : HomeKindRow::ordered(std::move(rows))) {
        if (const auto kind = junkCategory(row.key)) paired.emplace_back(*kind, std::move(row));
    }
    return paired;
}

std::vector<std::pair<KindPart, std::string>> statusLegend(bool showsAnotherLook) {
    std::vector<std::pair<KindPart, std::string>> entries{{KindPart::ready, "Ready to clean"},
                                                          {KindPart::quit, "After quitting apps"},
                                                          {KindPart::tools, "Needs tools closed"}};
    if (showsAnotherLook) entries.emplace_back(KindPart::look, "Needs another look");
    return entries;
}

bool showsAnotherLook(const std::vector<std::pair<JunkCategory, HomeKindRow>>& rows) {
    // One row with at least one such byte is enough; no rows gives false.
    return std::any_of(rows.begin(), rows.end(),
                       [](const auto& each) { return each.second.summary.needsCheckBytes >= 1; });
}

// The scale for the bars. Starting at 0 means an empty list, or one where nothing was found, gives
// 0, for which segmentFractions returns empty bars.
std::int64_t maxBytes(const std::vector<std::pair<JunkCategory, HomeKindRow>>& rows) {
    std::int64_t largest = 0;
    for (const auto& [kind, row] : rows) largest = std::max(largest, row.summary.discoveredBytes);
    return largest;
}

HomeKindEntry entry(JunkCategory kind, const HomeKindRow& row, std::optional<JunkCategory> openKind,
                    std::int64_t maxBytes) {
    const auto& bytes = sharedByteCountFormatter();
    HomeKindEntry made{.kind = kind, .row = row};
    made.isOpen = openKind == kind;
    // The texts below all follow this flag, so bytes on an unscanned row would still read "Not
    // scanned".
    made.hasFound = row.scanned && row.summary.discoveredBytes != 0;
    made.foundText = made.hasFound ? bytes.string(row.summary.discoveredBytes)
                     : row.scanned ? "Nothing found"
                                   : "Not scanned";
    made.readyText = made.hasFound ? bytes.string(row.summary.readyBytes) : "—";
    const std::string& title = info(kind).title;
    made.accessibilityLabel = made.hasFound ? title + ", " + made.foundText + " found, " + made.readyText + " ready now"
                                            : title + ", " + made.foundText;
    made.accessibilityValue = made.isOpen ? "Expanded" : "Collapsed";
    // Measured against the largest row, not this one, so bars compare across kinds: with 800 as
    // the largest, a row of 200 bytes, all ready, fills a quarter.
    made.fractions = row.segmentFractions(maxBytes);
    return made;
}

// At most one kind is open: choosing the open one closes it, and choosing another replaces it.
std::optional<JunkCategory> toggled(std::optional<JunkCategory> openKind, JunkCategory kind) {
    if (openKind == kind) return std::nullopt;
    return kind;
}

// The line shown in place of a breakdown. No value means the row was scanned and has bytes, which
// statusBreakdown relies on.
std::optional<std::string> statusText(const HomeKindRow& row) {
    if (!row.scanned) return "This kind wasn’t part of this scan.";
    if (row.summary.discoveredBytes == 0) return "Nothing found in the places checked.";
    return std::nullopt;
}

// Gives cells only when statusText gives nothing, so a row has one or the other. The ready cell is
// there even at zero bytes; each other cell needs a count of at least 1.
std::vector<HomeKindCell> statusBreakdown(const HomeKindRow& row) {
    std::vector<HomeKindCell> cells;
    if (statusText(row)) return cells;
    const auto& bytes = sharedByteCountFormatter();
    const HomeJunkSummary& summary = row.summary;
    cells.push_back({KindPart::ready, "Ready to clean", bytes.string(summary.readyBytes), "Can be cleaned now."});
    if (summary.quitBytes >= 1) {
        cells.push_back({KindPart::quit, "After quitting apps", bytes.string(summary.quitBytes),
                         "Sorvel asks the apps to quit when you clean."});
    }
    if (summary.waitingBytes >= 1) {
        cells.push_back({KindPart::tools, "Needs tools closed", bytes.string(summary.waitingBytes),
                         "Close the build or package tools using these, then scan again."});
    }
    if (summary.needsCheckBytes >= 1) {
        cells.push_back({KindPart::look, "Needs another look", bytes.string(summary.needsCheckBytes),
                         "Partly read or uncertain. Scan again, or check it in Review."});
    }
    // This counts locations, not bytes, and so stands apart from the amounts above.
    if (row.toLookThrough >= 1) {
        cells.push_back({KindPart::ring, "To look through", groupedCount(row.toLookThrough, "location", "locations"),
                         "Not counted above. Check them yourself in Review."});
    }
    return cells;
}

// The review button needs at least one location, while the scan button is made for each row. Both
// are built even while `working` is true, with their `!working` flag then false.
std::vector<HomeButton> actions(JunkCategory kind, const HomeKindRow& row, bool working) {
    std::vector<HomeButton> buttons;
    if (row.locations >= 1) {
        HomeButton review{"Review " + groupedCount(row.locations, "location", "locations"), HomeCommand::reviewKind,
                          false, !working};
        review.kind = kind;
        buttons.push_back(std::move(review));
    }
    // Lowercased because it lands inside a sentence: "App caches" becomes "Scan app caches", with
    // " again" added once the kind was scanned.
    const std::string title = UnicodeText::lowercased(info(kind).title);
    HomeButton rescan{"Scan " + title + (row.scanned ? " again" : ""), HomeCommand::rescanKind, false, !working, true};
    rescan.kind = kind;
    rescan.symbol = "arrow.clockwise";
    buttons.push_back(std::move(rescan));
    return buttons;
}

// Advice for one kind, with buttons where there is somewhere to go. App caches have none, so
// callers must cope with an empty guidance.
HomeKindGuidance guidance(JunkCategory kind) {
    const auto link = [](std::string title, std::string_view path) {
        HomeButton button{std::move(title), HomeCommand::openAddress, false, true, true};
        // Host and path are joined as they are, so each path has to begin with a slash.
        button.address = std::string(helpHost) + std::string(path);
        return button;
    };
    switch (kind) {
    case JunkCategory::developer:
        return {"Close builds and package tools first. Downloaded packages may need fetching again. Xcode archives "
                "contain release builds and dSYMs: clean them in Organizer, not as regenerable cache.",
                {}};
    case JunkCategory::user:
        return {"Manage device backups and Mail data through their owning apps or macOS Storage settings. Mail "
                "attachments may be your only copy; system caches and swap stay protected.",
                {HomeButton{"Open macOS Storage settings", HomeCommand::openStorageSettings, false, true, true},
                 link("Apple's storage-management instructions ↗", "/guide/mac-help/syspf5a64aa6/mac")}};
    case JunkCategory::applications: return {};
    case JunkCategory::browser:
        return {"Supported Safari and Chromium cache locations are included when accessible. Cookies, history, "
                "sessions and offline website data stay outside this cleanup.",
                {link("Safari developer-tools instructions ↗", "/guide/safari/sfri20948/mac")}};
    case JunkCategory::editor:
        return {"Only the listed cache folders are reviewed. Settings, extensions, workspace storage, Backups and "
                "Local History stay outside automatic cleanup. JetBrains storage may contain Local History; use its "
                "built-in cache controls.",
                {}};
    case JunkCategory::system:
        return {"Individual diagnostic and crash reports from your Library can be removed after review. Keep reports "
                "needed for troubleshooting; macOS files, shared system caches and swap stay protected.",
                {}};
    }
    return {};
}

}  // namespace sorvel::HomeKinds
