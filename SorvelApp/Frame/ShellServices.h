// What the main window's shell is built with: the application's stores and centres, the controllers of
// later screens where they exist (null where they do not yet), and the actions it cannot take itself.
#pragma once

#include "SorvelApp/Frame/SorvelSection.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace sorvel {

class CleanupActivity;
class FolderScanSession;
class HomeScanActivity;
class NotificationCenter;
class OperationLockPublisher;
class ScanSessionObject;
class SectionScreen;
class SorvelInputModality;
class SorvelStorageStatusStore;
class SorvelTelemetryPublisher;
class UserDefaults;

struct ShellServices {
    UserDefaults& defaults;
    NotificationCenter& notifications;
    SorvelTelemetryPublisher& telemetry;
    // The one-operation lock: busy, and the label of an operation that is not a cleanup.
    OperationLockPublisher& operationLock;
    SorvelStorageStatusStore& storage;
    SorvelInputModality& inputModality;

    // The scan session: folder scans, the error dialog, the selection the menus read.
    FolderScanSession* session = nullptr;
    // The scan session itself, for the screens that show and navigate its tree.
    ScanSessionObject* scanSession = nullptr;
    // The cleanup engine's runs: progress, stop, outcomes.
    CleanupActivity* cleanup = nullptr;
    // The Home scan controller: reported as a timed operation.
    HomeScanActivity* homeScan = nullptr;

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
};

}  // namespace sorvel
