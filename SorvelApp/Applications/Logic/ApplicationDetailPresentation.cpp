/*
 * Builds the rows, notes, sizes, counts and titles of the detail pane, the vendor result card and
 * the bulk panel from plain values. componentRows and footprint share measuredText, so a partly
 * read size looks the same in a row and in the total. A known vendor hand-off takes precedence
 * over the selection: it locks the rows, replaces their notes and changes the count. The functions
 * keep no state of their own.
 */
#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"

#include "SorvelApp/Uninstall/Logic/BulkUninstallPresentation.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel::ApplicationDetail {

namespace {

// Zero takes the plural, as in "0 apps".
std::string plural(std::size_t count) { return count == 1 ? "app" : "apps"; }

// A partial size is a lower bound and gets the "≥ " sign. A complete size of zero is shown as a
// real zero.
std::string measuredText(std::int64_t bytes, bool partial) {
    if (!partial) return sharedByteCountFormatter().string(bytes);
    // Nothing could be read: "≥ Zero KB" would suggest an empty app.
    if (bytes == 0) return BulkUninstallPresentation::notFullyMeasured;
    return "≥ " + sharedByteCountFormatter().string(bytes);
}

}  // namespace

// The identifier is lowercased first, so capitals in it do not matter. The prefix has no closing
// dot, so longer names such as com.microsoft.OneDrive-mac match too.
bool showsOneDriveNote(const InstalledApplication& app) {
    return app.bundleID && UnicodeText::lowercased(*app.bundleID).starts_with("com.microsoft.onedrive");
}

// The closing dot keeps out identifiers that merely begin with the same letters, such as
// com.adobexyz.
bool showsAdobeNote(const InstalledApplication& app) { return app.bundleID && app.bundleID->starts_with("com.adobe."); }

std::string handoffButtonTitle(AppUninstallHandoff::Kind kind, const InstalledApplication& app) {
    switch (kind) {
    case AppUninstallHandoff::Kind::uninstaller:
        return showsAdobeNote(app) ? "Open Adobe Uninstaller" : "Open Uninstaller";
    case AppUninstallHandoff::Kind::creativeCloud: return "Open Creative Cloud";
    case AppUninstallHandoff::Kind::appInstructions: return "Open App to Uninstall";
    case AppUninstallHandoff::Kind::adobeHelp: return "Adobe Uninstall Instructions";
    }
    return "Open Uninstaller";
}

std::string versionLine(const InstalledApplication& app) {
    return "Version " + app.version + " · " + app.bundleID.value_or("Unknown identifier");
}

// Rows keep the order of the components, and the path is what ties a row to the selection.
std::vector<ComponentRow> componentRows(const std::vector<AppComponent>& components,
                                        const std::set<std::string>& selection, const InstalledApplication& app,
                                        const DetailState& state) {
    std::vector<ComponentRow> rows;
    rows.reserve(components.size());
    for (const auto& component : components) {
        ComponentRow row;
        row.path = component.url.path;
        row.title = component.title;
        row.checkLabel = "Select " + component.title;
        row.checked = selection.count(row.path) != 0;
        // The row for the bundle itself is locked, since its path equals the app's. Checked and
        // enabled are independent, so a locked row can still show as selected.
        row.enabled = !state.isProtected && !state.measuring && !state.busy && !state.hasHandoff &&
                      !component.blockReason && !component.partial && row.path != app.url.path;
        // The hand-off note wins over a block reason, and noteIsReason then stays false, so the
        // row is not drawn as blocked.
        if (state.hasHandoff) {
            row.note = std::string(vendorRowNote);
        } else if (component.blockReason) {
            row.note = *component.blockReason;
            row.noteIsReason = true;
        } else if (component.needsAdministrator) {
            row.note = std::string(administratorRowNote);
        }
        row.size = measuredText(component.bytes, component.partial);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string componentsCount(std::size_t selected, bool hasHandoff) {
    return hasHandoff ? "Managed by vendor" : groupedNumber(selected) + " selected";
}

// A blocked component will not be removed, so its need for the helper does not count. An empty
// list gives false.
bool showsAdministratorCard(const std::vector<AppComponent>& components) {
    return std::any_of(components.begin(), components.end(), [](const AppComponent& component) {
        return component.needsAdministrator && !component.blockReason;
    });
}

Footprint footprint(const std::vector<AppComponent>& components, bool measuring) {
    Footprint result;
    bool partial = false;
    for (const auto& component : components) {
        // Added through SaturatingMath because plain signed addition past the 64-bit limit is
        // undefined behaviour.
        result.total = SaturatingMath::addBytes(result.total, component.bytes);
        // One partly read component makes the whole sum a lower bound.
        partial = partial || component.partial;
    }
    const std::string size = sharedByteCountFormatter().string(result.total);
    result.value = measuring ? "Measuring…" : measuredText(result.total, partial);
    result.accessibilityLabel = "Identified logical footprint " + size;
    return result;
}

int colourIndex(const FileURL& url) {
    const std::string extension = url.pathExtension();
    if (extension == "app") return 0;
    if (extension == "plist") return 2;
    return 1;
}

// Shares the width left after the gaps in proportion to the bytes. For bytes 100 and 300 in a
// width of 103, one gap takes 3, and the remaining 100 splits into 25 and 75.
std::vector<double> segmentWidths(const std::vector<std::int64_t>& bytes, double width) {
    std::int64_t total = 0;
    for (const auto value : bytes) total = SaturatingMath::addBytes(total, value);
    // The empty case is tested first because size() is unsigned, and 0 - 1 would wrap to a huge
    // number.
    const double gaps = 3.0 * static_cast<double>(bytes.empty() ? 0 : bytes.size() - 1);
    // A bar narrower than its gaps gives segments of width zero, not negative ones.
    const double space = std::max(0.0, width - gaps);
    // Avoids dividing by zero when the components are all empty; a total of 1 gives 1.0 either
    // way.
    const double divisor = total >= 2 ? static_cast<double>(total) : 1.0;
    std::vector<double> widths;
    widths.reserve(bytes.size());
    for (const auto value : bytes) widths.push_back(static_cast<double>(value) * space / divisor);
    return widths;
}

std::string vendorTitle(const InstalledApplication& app) { return app.name + " · vendor uninstall"; }

std::string vendorMessage(VendorUninstallResult result) {
    switch (result) {
    case VendorUninstallResult::present:
        return "The app is still installed. Finish or cancel the vendor's uninstall steps, then check again. Opening "
               "the uninstaller does not mean removal succeeded.";
    case VendorUninstallResult::removed:
        return "The app is no longer at its original location. Shared components and preferences kept in the "
               "vendor's uninstaller have not been removed by Sorvel.";
    case VendorUninstallResult::unavailable:
        return "Sorvel couldn't check the app's location. Removal has not been confirmed.";
    }
    return {};
}

std::string vendorCheckTitle(VendorUninstallResult result, bool checking) {
    // Tested before checking, so a confirmed removal keeps its title even while another check
    // runs.
    if (result == VendorUninstallResult::removed) return "Review leftovers";
    return checking ? "Checking…" : "Check result";
}

// While measuring, the count and size are left out, as the sum is not final yet.
std::string bulkStatus(bool measuring, std::size_t apps, std::int64_t bytes) {
    if (measuring) return "Checking selected apps…";
    return groupedNumber(apps) + " " + plural(apps) + " selected · " + sharedByteCountFormatter().string(bytes);
}

std::string bulkButtonTitle(std::size_t apps) {
    return "Uninstall " + groupedNumber(apps) + " " + plural(apps) + " permanently";
}

// index counts from zero: index 0 of 3 reads "App 1 of 3".
std::string bulkProgressLine(std::size_t index, std::size_t total, std::string_view appName) {
    return "App " + std::to_string(index + 1) + " of " + std::to_string(total) + " · " + std::string(appName);
}

}  // namespace sorvel::ApplicationDetail
