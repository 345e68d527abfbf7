// What the main window's shell is built with: the application's stores, centres and controllers, all made once
// by SorvelMainApp, and the actions the shell cannot take itself. The shell hands each section's screen its share.
#pragma once

#include "SorvelApp/Shared/SectionScreen.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace sorvel {

class AppLeftoversController;
class SystemJunkController;
class CleanupCoordinator;
class DuplicatesController;
class HomeCleanupRun;
class HomeJunkScanController;
class HomeQuitController;
class HomeScanActivity;
class NotificationCenter;
class OperationLockPublisher;
class PoliteQuit;
struct RelocationControllers;
class ScanNavigation;
class ScanSession;
class SkippedFolders;
class SorvelAdminHelper;
class SorvelFullDiskAccess;
class SorvelInputModality;
class SorvelStorageStatusStore;
class SorvelTelemetry;
class UserDefaults;

struct ShellServices {
    UserDefaults& defaults;
    SkippedFolders& skippedFolders;
    NotificationCenter& notifications;
    SorvelTelemetry& telemetry;
    // The one-operation lock: busy, and the label of an operation that is not a cleanup.
    OperationLockPublisher& operationLock;
    SorvelStorageStatusStore& storage;
    SorvelInputModality& inputModality;
    SorvelFullDiskAccess& fullDiskAccess;
    // Asks running apps to quit or come forward, through the desktop the frame found.
    const PoliteQuit& politeQuit;

    // The scan session with the navigation of its tree and its duplicate analysis: folder scans, the error
    // dialog, the sidebar's badge, the Files and history screens. All three or none.
    ScanSession* session = nullptr;
    ScanNavigation* navigation = nullptr;
    DuplicatesController* duplicates = nullptr;
    // The cleanup engine: the runs' progress, stop and outcomes.
    CleanupCoordinator* cleanup = nullptr;
    // The bottom bar's "Stop": ends the engine's running cleanup.
    std::function<void()> stopCleanup = {};
    // The administrator helper's client; null where the frame built none.
    SorvelAdminHelper* adminHelper = nullptr;
    // The leftovers of removed apps, followed by the applications screen.
    AppLeftoversController* leftovers = nullptr;
    // The Mac-wide junk under the system library, shown and reviewed on Home.
    SystemJunkController* systemJunk = nullptr;
    // The Home scan controller, reported as a timed operation; null until it exists.
    HomeScanActivity* homeScan = nullptr;
    // The same controller for the Home screen; null when the frame was given another Home scan.
    HomeJunkScanController* homeController = nullptr;
    // Quitting apps and the cleanup run of the Home screen, with the same controller.
    HomeQuitController* homeQuit = nullptr;
    HomeCleanupRun* homeRun = nullptr;

    // Opens the settings window.
    std::function<void()> openSettings = {};
    // The screen of a section, made on its first visit; SectionScreenCatalog::make when empty.
    std::function<SectionScreen*(SorvelSection)> makeScreen = {};
    // The folder the open panel returns (none when cancelled), starting in a folder when given;
    // a modal folder dialog when empty.
    std::function<std::optional<FileURL>(const std::optional<std::string>& startFolder)> chooseFolder = {};
    // The notice of a finished cleanup with a dismiss action; no notice when empty.
    std::function<QWidget*(const Uuid& outcome, std::function<void()> dismiss)> makeResultNotice = {};
    // The full-disk-access notice on Home; none when empty.
    std::function<QWidget*()> makeFullDiskAccessNotice = {};
    // New controllers of "Move to SSD" over the one cleanup engine, for the section's screen to own while it lives;
    // none when empty.
    std::function<std::unique_ptr<RelocationControllers>()> makeRelocation = {};
};

}  // namespace sorvel
