// The application-wide notifications: the menu commands and the few events several parts of the application
// answer. Each is a type with its name and its payload; state never travels this way.
#pragma once

#include "SorvelApp/Shared/Logic/ItemMenuAction.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"

#include <string>
#include <string_view>

namespace sorvel {

// What the Scan menu asks of the Home screen.
enum class HomeScanCommand { start, cancel };

namespace HomeScanCommands {
// "start", "cancel".
std::string_view rawValue(HomeScanCommand command);
}  // namespace HomeScanCommands

namespace Notifications {

// Select a section: its raw value or title, an alias, or "settings"; the shell ignores names it does not know.
struct Navigate {
    static constexpr std::string_view name = "Sorvel.navigate";
    std::string target;
};

// Show the open panel.
struct RequestOpenPanel {
    static constexpr std::string_view name = "Sorvel.requestOpenPanel";
};

// Open the Applications section on this application bundle.
struct InspectApplication {
    static constexpr std::string_view name = "Sorvel.inspectApplication";
    FileURL application;
};

// The Applications screen's controller: select this application bundle. The frame posts it once the screen stands.
struct ShowApplication {
    static constexpr std::string_view name = "Sorvel.showApplication";
    FileURL application;
};

// An item of the Item menu, for the Files screen.
struct MenuAction {
    static constexpr std::string_view name = "Sorvel.menuAction";
    ItemMenuAction action;
};

// The Scan menu's command, for the Home screen.
struct HomeScan {
    static constexpr std::string_view name = "Sorvel.homeScanCommand";
    HomeScanCommand command;
};

// Show Get Info for a node of the Files screen's tree.
struct ShowGetInfo {
    static constexpr std::string_view name = "Sorvel.showGetInfo";
    NodeID node;
};

// A file operation ended: what is stored may have changed.
struct StorageChanged {
    static constexpr std::string_view name = "Sorvel.storageChanged";
};

}  // namespace Notifications

}  // namespace sorvel
