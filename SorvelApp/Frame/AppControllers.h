// How the composition root builds its application-wide controllers, each once, over this process's home, data
// folder and main-thread executor.
#pragma once

#include <memory>

namespace sorvel {

class AppLeftoversController;
class CleanupCoordinator;
class HomeJunkScanController;
class NotificationCenter;
class OperationLock;
class PoliteQuit;
struct RelocationControllers;
class SkippedFolders;
class SorvelAdminHelper;
class SorvelTelemetry;
class SystemJunkController;
class UserDefaults;

namespace AppControllers {

// The one cleanup engine: on the lock, posting through the centre, keeping its history in the data folder when
// histories are kept, reading the user's exclusions at each run, removing root-owned items through `helper`.
std::unique_ptr<CleanupCoordinator> cleanup(OperationLock& lock, NotificationCenter& notifications,
                                            const SkippedFolders& skipped, bool keepsHistories,
                                            SorvelAdminHelper& helper);
// The Home scan: Full scans, no scan while the engine is busy, every completed result told to the engine, the
// running apps askable where the desktop offers a channel, a full scan ending with a fresh list of `leftovers`, and
// no recheck while `resultCurrent` says no. `quit` outlives the controller.
std::unique_ptr<HomeJunkScanController> homeScan(CleanupCoordinator& cleanup, const SkippedFolders& skipped,
                                                 bool keepsHistories, AppLeftoversController& leftovers,
                                                 const PoliteQuit& quit, std::function<bool()> resultCurrent);
// The administrator helper's client: the running program against the installed application, the helper's systemd
// unit, and the approval page the texts name (no desktop here handles that address).
std::unique_ptr<SorvelAdminHelper> adminHelper();
// The leftovers of removed apps: the user's Library and the standard application folders, reading the user's
// exclusions at each search, following every cleanup.
std::unique_ptr<AppLeftoversController> leftovers(const SkippedFolders& skipped, CleanupCoordinator& cleanup);
// The Mac-wide junk: root-owned items under "/Library", reading the switch and the user's exclusions at each
// check, following every cleanup.
std::unique_ptr<SystemJunkController> systemJunk(UserDefaults& defaults, const SkippedFolders& skipped,
                                                 CleanupCoordinator& cleanup);
// The controllers of "Move to SSD": the launcher program beside this executable with the moved app's icon, apps opened through their launcher and
// folders through their link by the desktop, usage reported under "ssd".
std::unique_ptr<RelocationControllers> relocation(CleanupCoordinator& cleanup, UserDefaults& defaults,
                                                  SorvelTelemetry& telemetry);

}  // namespace AppControllers

}  // namespace sorvel
