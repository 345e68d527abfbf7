// What the Files screen and its views are built with, handed in by the frame; every reference outlives the screen.
#pragma once

namespace sorvel {

class CleanupEngine;
class NotificationCenter;
class ScanNavigation;
class ScanSession;
class SorvelFullDiskAccess;
class SorvelTelemetry;
class UserDefaults;

struct ExploreServices {
    // The tree and its scans, and where the user is in it.
    ScanSession& session;
    ScanNavigation& navigation;
    // Every deletion of the screen goes through the engine.
    CleanupEngine& cleanup;
    UserDefaults& defaults;
    SorvelTelemetry& telemetry;
    NotificationCenter& notifications;
    // The access button of the unreadable-folders notice follows it.
    SorvelFullDiskAccess& fullDiskAccess;
};

}  // namespace sorvel
