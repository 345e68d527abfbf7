// What the selected app's detail pane, its footprint, the vendor result card and the bulk panel show: rows, notes,
// counts, sizes and button titles as plain values from the screen's state. Pure rules, table-tested; the widgets
// only draw them.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Uninstall/AppComponent.h"
#include "SorvelScanner/Uninstall/AppUninstallHandoff.h"
#include "SorvelScanner/Uninstall/VendorUninstallResult.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ApplicationDetail {

inline constexpr std::string_view oneDriveNote =
    "Finish syncing and unlink this Mac in OneDrive if needed. Quit & Uninstall asks the menu bar app to close "
    "normally. Synced folders, File Provider storage and shared Microsoft data stay untouched.";
inline constexpr std::string_view adobeNote =
    "Adobe manages this app's removal. Open its uninstaller below and choose which preferences and plugins to keep "
    "there.";
inline constexpr std::string_view ownershipNote =
    "Shared files stay. Group Containers, Containers and ambiguous data are excluded. A matching name alone does "
    "not prove ownership.";
inline constexpr std::string_view deletionWarning =
    "Permanently deletes the app and selected files. Nothing goes to Trash and this cannot be undone.";
inline constexpr std::string_view vendorRowNote =
    "Choose what to remove in the vendor's uninstaller. Sorvel won't delete these files during the handoff.";
inline constexpr std::string_view administratorRowNote =
    "Installed with administrator rights. Removed by Sorvel's administrator helper.";
inline constexpr std::string_view cancellingText = "Cancelling… An app already asked to quit may still close.";
inline constexpr std::string_view handoffLabel = "Opening uninstall instructions…";

bool showsOneDriveNote(const InstalledApplication& app);
bool showsAdobeNote(const InstalledApplication& app);
std::string handoffButtonTitle(AppUninstallHandoff::Kind kind, const InstalledApplication& app);
// "Version 2.4 · com.example.atlas", or "Unknown identifier" for an app without one.
std::string versionLine(const InstalledApplication& app);

struct ComponentRow {
    std::string path;
    std::string title;
    std::string checkLabel;  // for accessibility only
    bool checked = false;
    bool enabled = false;
    std::optional<std::string> note;
    bool noteIsReason = false;  // a block reason, drawn in coral
    std::string size;  // "≥ " before a partly measured size; "Not fully measured" when none of it was read

    bool operator==(const ComponentRow&) const = default;
};

struct DetailState {
    bool isProtected = false;
    bool measuring = false;
    bool busy = false;
    bool hasHandoff = false;
};

std::vector<ComponentRow> componentRows(const std::vector<AppComponent>& components,
                                        const std::set<std::string>& selection, const InstalledApplication& app,
                                        const DetailState& state);
// "3 selected", or "Managed by vendor" while a hand-off is known.
std::string componentsCount(std::size_t selected, bool hasHandoff);
// Whether the administrator card belongs in the pane: some unblocked component needs the helper.
bool showsAdministratorCard(const std::vector<AppComponent>& components);

// The footprint line: the total, the bar's segments and its label.
struct Footprint {
    std::string value;  // "Measuring…", the size, "≥ " and the size, or "Not fully measured"
    std::string accessibilityLabel;
    std::int64_t total = 0;

    bool operator==(const Footprint&) const = default;
};
Footprint footprint(const std::vector<AppComponent>& components, bool measuring);
// 0 for an app bundle, 2 for preferences, 1 for everything else.
int colourIndex(const FileURL& url);
// The widths of the bar's segments for `width` points with 3 points between neighbours.
std::vector<double> segmentWidths(const std::vector<std::int64_t>& bytes, double width);

// The vendor result card.
std::string vendorTitle(const InstalledApplication& app);
std::string vendorMessage(VendorUninstallResult result);
// "Check result", "Checking…", or "Review leftovers" once the app is gone.
std::string vendorCheckTitle(VendorUninstallResult result, bool checking);
inline constexpr std::string_view noRemainingText =
    "None of the previously identified locations remain. This does not verify removal of other vendor components.";

// The bulk panel.
inline constexpr std::string_view bulkWarning =
    "Uninstall permanently deletes the selected apps and selected settings and saved data. Nothing goes to Trash and "
    "this cannot be undone. Deselect any associated files you want to keep. Open apps are asked to quit normally; "
    "save your work if prompted.";
inline constexpr std::string_view bulkAttention =
    "Some selected apps need attention. Read the explanation above or remove them from this selection.";
std::string bulkStatus(bool measuring, std::size_t apps, std::int64_t bytes);
std::string bulkButtonTitle(std::size_t apps);
std::string bulkProgressLine(std::size_t index, std::size_t total, std::string_view appName);

}  // namespace sorvel::ApplicationDetail
