/*
 * Turns inspections, errors and the selection into plain values for the bulk uninstall's cards and
 * progress row. The functions keep no state: toggled() returns a new selection, and card() must be
 * called again with it to show the change.
 */
#include "SorvelApp/Uninstall/Logic/BulkUninstallPresentation.h"

#include "platform/SharedFormatters.h"

namespace sorvel::BulkUninstallPresentation {

// A vendor hand-off takes precedence, so a block reason on the bundle is shown only when there is
// none.
std::optional<std::string> note(const AppUninstallInspection& inspection, const std::string& appName) {
    if (inspection.handoff) return AppUninstallHandoff::guidance(inspection.handoff->kind, appName) + vendorSuffix;
    if (const AppComponent* bundle = inspection.bundleComponent(); bundle && bundle->blockReason)
        return bundle->blockReason;
    return std::nullopt;
}

Card card(const InstalledApplication& app, const std::map<std::string, AppUninstallInspection>& inspections,
          const std::map<std::string, std::string>& errors, const Selection& selection, bool busy) {
    Card shown;
    shown.path = app.url.path;
    shown.name = app.name;
    shown.removeEnabled = !busy;
    const auto inspection = inspections.find(shown.path);
    // An inspection outranks an error: errors are looked up only when the app has no inspection.
    // With neither, the card keeps its default body.
    if (inspection == inspections.end()) {
        const auto error = errors.find(shown.path);
        if (error != errors.end()) {
            shown.body = Card::Body::error;
            shown.error = error->second;
        }
        return shown;
    }
    shown.body = Card::Body::inspection;
    shown.note = note(inspection->second, app.name);
    const auto kept = selection.find(shown.path);
    // Counts the kept paths, not the ticked rows; an app absent from the selection counts as 0.
    const std::size_t count = kept == selection.end() ? 0 : kept->second.size();
    shown.componentsLabel = "App & associated files · " + groupedNumber(count) + " selected";
    const bool handoff = inspection->second.handoff.has_value();
    for (const auto& component : inspection->second.components) {
        ComponentRow row;
        row.path = component.url.path;
        row.title = component.title;
        row.blockReason = component.blockReason;
        row.size = component.partial ? notFullyMeasured : sharedByteCountFormatter().string(component.bytes);
        // The app's own row shows its tick like the others but stays disabled by the path test
        // below.
        row.ticked = kept != selection.end() && kept->second.count(row.path) > 0;
        // Only measured, unblocked associated items of an app without a vendor hand-off can change.
        row.enabled = !busy && row.path != shown.path && !component.blockReason && !component.partial && !handoff;
        row.checkLabel = "Select " + component.title + " for " + app.name;
        shown.components.push_back(std::move(row));
    }
    return shown;
}

Selection toggled(const Selection& selection, const std::string& appPath, const std::string& componentPath, bool on) {
    Selection changed = selection;
    // operator[] adds an entry for an app not yet in the selection, even when unticking. Removing
    // the last path leaves an empty set, which card() counts as 0.
    auto& paths = changed[appPath];
    if (on)
        paths.insert(componentPath);
    else
        paths.erase(componentPath);
    return changed;
}

ProgressControl progressControl(bool hasCancel, bool cancellationRequested, bool engineCanCancel) {
    // After a batch cancel both values are true; the progress view then hides the button, so its
    // enabled state does not matter.
    return {cancellationRequested, hasCancel || engineCanCancel};
}

}  // namespace sorvel::BulkUninstallPresentation
