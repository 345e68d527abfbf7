// How the application builds its menu-bar extra: the one storage monitor over the real vitals sampler, the running
// apps and a Qt timer, and the panel's content over the monitor, the Home scan and the cleanup engine.
#pragma once

#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace sorvel {

class CleanupCoordinator;
class HomeJunkScanController;
class HomeQuitController;
class PoliteQuit;
class UserDefaults;

namespace MenuBarWiring {

std::unique_ptr<SorvelStorageMonitor> storageMonitor(UserDefaults& defaults);

// The current user's apps (the desktop's running-apps list) with the resident size of each one's main process.
std::vector<SorvelMenuBarProcess> runningApps();

// The folder the Trash shortcut opens: the files of the home trash that cleanups move items into.
std::string trashFilesFolder();

struct PanelServices {
    SorvelStorageMonitor& monitor;
    UserDefaults& defaults;
    CleanupCoordinator& cleanup;
    HomeJunkScanController* home;
    HomeQuitController* homeQuit;
    const PoliteQuit& quit;
    std::function<void(const std::string& section)> showSection;
    std::function<void()> openSettings;
    std::function<void()> dismiss;
};
QWidget* panelContent(PanelServices services);

}  // namespace MenuBarWiring

}  // namespace sorvel
