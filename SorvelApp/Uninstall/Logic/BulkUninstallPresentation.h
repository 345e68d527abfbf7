// What the bulk uninstall list and the uninstall progress line show, and how a component's box changes the
// selection the Applications screen owns. Plain values, so the views only render them.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Uninstall/AppUninstallInspection.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class CleanupEngine;

namespace BulkUninstallPresentation {

// For each app's path, the paths of the components the user keeps selected.
using Selection = std::map<std::string, std::set<std::string>>;

inline constexpr const char* title = "Selected apps";
inline constexpr const char* explanation =
    "Review each app's associated files. Uncheck anything you want to keep, then uninstall the selection below.";
inline constexpr const char* removeFromSelection = "Remove from selection";
inline constexpr const char* checking = "Checking app and associated files…";
inline constexpr const char* notFullyMeasured = "Not fully measured";
inline constexpr const char* vendorSuffix =
    " Remove it from this selection and open it individually to continue with the vendor.";
inline constexpr const char* cancelUninstall = "Cancel uninstall";
inline constexpr const char* stopping = "Stopping…";

struct ComponentRow {
    std::string path;
    std::string title;
    std::optional<std::string> blockReason;
    std::string size;
    bool ticked = false;
    bool enabled = false;
    std::string checkLabel;

    bool operator==(const ComponentRow&) const = default;
};

struct Card {
    enum class Body { checking, error, inspection };

    std::string path;
    std::string name;
    bool removeEnabled = false;
    Body body = Body::checking;
    std::string error;
    std::optional<std::string> note;
    std::string componentsLabel;
    std::vector<ComponentRow> components;

    bool operator==(const Card&) const = default;
};

Card card(const InstalledApplication& app, const std::map<std::string, AppUninstallInspection>& inspections,
          const std::map<std::string, std::string>& errors, const Selection& selection, bool busy);
// The vendor's guidance, else the bundle's block reason, else nothing.
std::optional<std::string> note(const AppUninstallInspection& inspection, const std::string& appName);
// A component's box turned on or off: the app's set is created when missing and kept when it empties.
Selection toggled(const Selection& selection, const std::string& appPath, const std::string& componentPath, bool on);

// The progress line's trailing control: "Stopping…" once cancelling was asked for, else the cancel button, enabled
// always with the operation's own cancel and otherwise only while the engine can cancel.
struct ProgressControl {
    bool stopping = false;
    bool cancelEnabled = false;

    bool operator==(const ProgressControl&) const = default;
};
ProgressControl progressControl(bool hasCancel, bool cancellationRequested, bool engineCanCancel);

}  // namespace BulkUninstallPresentation

}  // namespace sorvel
