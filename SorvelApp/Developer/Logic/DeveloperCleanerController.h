// The state behind the Developer storage screen: the last developer scan as edited since by rechecks and
// cleanup outcomes, the scan's progress and status line, the selection and the kept findings, the code folders
// searched and a tool command's run. Plain C++ on the main thread; scans and rechecks run on the controller's own
// workers, stopped and joined when it goes, and tool commands on the engine's; their answers come back through the
// executor, dropped when a newer scan or recheck started.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCommandRun.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/Developer/DeveloperScanResult.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupCoordinator;
class CleanupEngine;
class SkippedFolders;
class SorvelTelemetry;
class UserDefaults;

// The findings of one tool or of one project folder, as a list shows them.
struct DeveloperGroup {
    std::string id;  // the tool's raw value, or the project folder's path
    std::vector<DeveloperFinding> findings;
    bool operator==(const DeveloperGroup&) const = default;
};

class DeveloperCleanerController {
public:
    enum class GroupSelection { none, some, all };

    // Replace the developer scan and recheck; called off the main thread. The progress may be told from any thread.
    using ScanOperation = std::function<DeveloperScanResult(
        const FileURL& home, const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
        const std::set<std::string>& runningBundleIDs, const DeveloperScan::Progress& progress, std::stop_token stop)>;
    using RecheckOperation = std::function<std::optional<DeveloperFinding>(
        const DeveloperFinding& finding, const FileURL& home, const std::vector<std::string>& exclusions,
        const std::set<std::string>& runningBundleIDs, std::stop_token stop)>;

    struct Services {
        CleanupCoordinator& cleanup;
        // The project folders.
        UserDefaults& defaults;
        // What every scan and recheck leaves out.
        const SkippedFolders& skippedFolders;
        MainThreadExecutor& executor;
        SorvelTelemetry* telemetry = nullptr;
        std::optional<FileURL> home = std::nullopt;  // the engine's when absent
        ScanOperation scanOperation = {};  // the developer scan when absent
        RecheckOperation recheckOperation = {};  // the developer recheck when absent
        // The running applications' bundle identifiers; the desktop's when absent.
        std::function<std::set<std::string>()> runningBundleIDs = {};
        // The process list a tool command checks; the engine's when absent.
        std::function<RunningProcessSnapshot()> processes = {};
    };

    static constexpr std::string_view projectFoldersKey = "developerProjectFolders";
    static constexpr std::string_view scanStoppedText = "Scan stopped. Nothing was changed.";
    static constexpr std::string_view scanFailedText = "Scan stopped: ";
    static constexpr std::string_view recheckingText =
        "Rechecking this location. Other Developer results are retained.";
    static constexpr std::string_view recheckedText =
        "Location rechecked. Review and select it again before cleaning. Other Developer results are retained.";
    static constexpr std::string_view commandStoppedBeforeStartText =
        "Stopped before the tool started. Nothing was removed.";
    static constexpr std::string_view recheckStoppedText =
        "Recheck stopped. This location stays unavailable until checked again. Other results are retained.";
    static constexpr std::string_view recheckFailedText = "This location could not be rechecked: ";

    // Loads the code folders and follows the engine's outcomes for as long as it lives.
    static std::shared_ptr<DeveloperCleanerController> make(Services services);
    ~DeveloperCleanerController();
    DeveloperCleanerController(const DeveloperCleanerController&) = delete;
    DeveloperCleanerController& operator=(const DeveloperCleanerController&) = delete;

    Published<std::optional<DeveloperScanResult>> result;
    Published<bool> scanning{false};
    Published<bool> cancellationRequested{false};
    Published<std::optional<std::string>> recheckingID;
    Published<std::optional<DeveloperScanProgress>> progress;
    Published<std::optional<std::string>> message;
    Published<bool> needsRescan{false};
    Published<std::set<std::string>> selection;
    Published<std::set<std::string>> kept;
    Published<std::vector<FileURL>> projectRoots;
    Published<bool> usesSuggestedRoots{true};
    Published<std::optional<DeveloperCommandRun>> commandRun;

    const FileURL& home() const { return home_; }
    // What the screen shows of the engine: busy, progress and the outcome of a run.
    CleanupEngine& cleanup() const;
    UserDefaults& defaults() const { return defaults_; }
    // The running command's stop, for the screen's stop button; none while no command runs.
    const std::optional<std::stop_source>& commandTask() const { return commandTask_; }
    bool hasTask() const { return task_.has_value(); }

    // Code folders.
    void loadProjectRoots();
    void saveProjectRoots(const std::vector<FileURL>& roots);
    void addProjectRoot(const FileURL& folder);
    void removeProjectRoot(const FileURL& folder);
    // Back to the suggested folders: the stored list goes.
    void useSuggestedRoots();

    // Scanning, rechecking, keeping.
    void startScan();
    void stop();
    void toggleKeep(const DeveloperFinding& finding);
    void recheck(const DeveloperFinding& finding);

    // Cleanup outcomes, whichever screen started the run, and the engine's hand-back of a selection.
    void applyCleanupOutcome(const CleanupOutcome& outcome);
    void deselectFindings(const std::vector<std::string>& ids);
    // Hands the findings to the engine, which calls back when the run is over.
    void clean(std::vector<DeveloperFinding> findings);

    // Groups, counts and selection.
    std::vector<DeveloperGroup> toolGroups(std::string_view search) const;
    std::vector<DeveloperGroup> projectGroups(std::string_view search) const;
    std::optional<DeveloperGroup> projectGroup(const DeveloperProject& project, std::string_view search) const;
    std::optional<DeveloperProject> project(const std::string& id) const;
    std::vector<DeveloperTool> toolsWithNothingFound() const;
    std::vector<DeveloperCommandAvailability> commands(DeveloperTool tool) const;
    // Tools with a cleanup command and no finding, in catalogue order: the tools list shows a card for each after
    // the groups, and the tab's count counts them with the groups.
    std::vector<DeveloperTool> commandOnlyTools() const;
    std::vector<DeveloperFinding> selectedFindings() const;
    bool isBusy() const;
    bool isSelected(const DeveloperFinding& finding) const;
    void setSelected(const DeveloperFinding& finding, bool selected);
    static std::vector<DeveloperFinding> cleanableFindings(const std::vector<DeveloperFinding>& findings);
    GroupSelection selectionState(const std::vector<DeveloperFinding>& findings) const;
    void setGroupSelected(const std::vector<DeveloperFinding>& findings, bool selected);

    // Tool commands.
    void runCommand(const DeveloperCommandAvailability& availability);
    void dismissCommandResult();

private:
    explicit DeveloperCleanerController(Services services);

    void setResult(std::optional<DeveloperScanResult> value);
    std::vector<std::string> exclusions() const;
    std::set<std::string> runningBundleIDs() const;
    // Findings at or around the affected paths can no longer go until checked again; answers their ids.
    std::set<std::string> markChanged(const PathMatcher& affected);
    void finishScan(std::uint64_t generation);
    void finishRecheck(std::uint64_t generation);
    void recheckAnswered(std::uint64_t generation, const std::stop_source& stop, const std::string& id,
                         std::optional<DeveloperFinding> fresh, std::exception_ptr error);
    void commandFinished(const DeveloperCommandAvailability& availability, DeveloperCommandRun::Finished finished);
    void showOutput(const std::string& commandID, const std::string& output);

    CleanupCoordinator& cleanup_;
    UserDefaults& defaults_;
    const SkippedFolders& skippedFolders_;
    MainThreadExecutor& executor_;
    SorvelTelemetry* telemetry_;
    FileURL home_;
    ScanOperation scanOperation_;
    RecheckOperation recheckOperation_;
    std::function<std::set<std::string>()> runningBundleIDs_;
    std::function<RunningProcessSnapshot()> processes_;

    std::map<std::string, DeveloperProject> projectsByID_;
    std::map<std::optional<std::string>, std::vector<DeveloperFinding>> findingsByProject_;
    std::optional<std::stop_source> task_;  // the running scan or recheck
    std::optional<std::stop_source> commandTask_;
    std::uint64_t generation_ = 0;
    Subscription outcomeObservation_;
    // Work that may end after the controller reaches it only through this, on the main thread.
    Lifetime lifetime_;
    // The scan or recheck running; the running one is stopped first when the controller goes.
    WorkerThreads workers_;
};

}  // namespace sorvel
