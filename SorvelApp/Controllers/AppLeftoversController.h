// The leftovers of removed apps: finds what they left in the user's Library, measures it, keeps the user's
// selection, turns the selection into cleanup requests and brings its lists up to date after a cleanup.
//
// Main thread only: every published member, every call and every callback. A search runs as a chain of steps on
// the main thread that leaves it only for the finder and for each folder's measurement (detached jobs that get
// copies of their inputs and never touch the controller). Each search carries a generation; a step whose
// generation is no longer current, or whose search was cancelled, changes nothing. A search asked for while one
// runs is queued (the latest wins) and the running one is cancelled. A search that fails or is cancelled with none
// queued says so in `searchFailure` instead of falling back to "never checked".
#pragma once

#include "SorvelScanner/Applications/AppLeftover.h"
#include "SorvelScanner/Applications/AppLeftoverFinder.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "platform/FileURL.h"
#include "SorvelApp/Controllers/MeasuredRun.h"
#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Uuid.h"
#include "platform/Published.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class CleanupCoordinator;

class AppLeftoversController {
public:
    // One removed app's leftovers as the screens group them.
    struct Group {
        std::string id;  // the bundle identifier
        std::vector<AppLeftover> items;

        bool operator==(const Group&) const = default;
    };
    // Why the last search ended without a complete list.
    enum class SearchFailure { failed, cancelled };

    struct SearchInputs {
        FileURL home;
        std::vector<FileURL> applicationRoots;
        std::vector<std::string> exclusions;
        std::set<std::string> runningIdentifiers;
        std::set<std::string> knownIdentifiers;
    };
    struct Measurement {
        std::int64_t bytes = 0;
        bool partial = false;  // some folder inside could not be read
    };
    using Find = std::function<std::vector<AppLeftover>(const SearchInputs& inputs, std::stop_token stop)>;
    using Measure =
        std::function<Measurement(const FileURL& folder, const std::vector<std::string>& exclusions, std::stop_token)>;

    // Where the controller looks at the world; an empty member gets the standard source.
    struct Environment {
        std::function<std::vector<std::string>()> exclusions;  // the user's skipped folders; none by default
        std::function<std::set<std::string>()> runningOwners;  // identifiers of the running apps
        AppLeftoverFinder::IsRegistered isRegistered;  // whether the system still knows an app; none by default
        Find find;  // off the main thread
        Measure measure;  // off the main thread
        BackgroundRunner background;  // runs the finder and the measurements; required
    };

    static constexpr const char* reasonPrefix = "Explicitly selected leftover of a removed app (";
    static constexpr const char* reasonSuffix = "). No installed owner was found; this does not prove it is unused.";

    AppLeftoversController(FileURL home, std::vector<FileURL> applicationRoots, MainThreadExecutor& executor,
                           Environment environment = {});
    // Stops the running search; what its jobs post back no longer runs.
    ~AppLeftoversController();
    AppLeftoversController(const AppLeftoversController&) = delete;
    AppLeftoversController& operator=(const AppLeftoversController&) = delete;

    // Published state, written by the controller only. Keyed by the leftover's path exactly as its URL gives it.
    Published<std::vector<AppLeftover>> items;
    Published<std::map<std::string, std::int64_t>> sizes;
    Published<std::set<std::string>> partial;
    Published<bool> loading{false};
    Published<bool> measuring{false};
    Published<bool> checked{false};
    Published<std::set<std::string>> selected;
    Published<std::map<std::string, std::string>> failureReasons;
    // Leftovers at or inside a folder the user skips: listed for information, never ready.
    Published<std::set<std::string>> excluded;
    Published<bool> revealRequested{false};
    Published<std::optional<SearchFailure>> searchFailure;

    // Whether a leftover lies in storage the last deep Home scan inspected; such a leftover is never ready.
    std::function<bool(const FileURL&)> isProtected = [](const FileURL&) { return false; };

    const FileURL& home() const { return home_; }
    const std::vector<FileURL>& applicationRoots() const { return applicationRoots_; }

    // The person's choices: what is ticked, that the reasons of the last cleanup are read, that the list should
    // be shown.
    void select(std::set<std::string> paths) { selected = std::move(paths); }
    void forgetFailureReasons() { failureReasons = std::map<std::string, std::string>{}; }
    void requestReveal() { revealRequested = true; }
    // The Applications screen takes a pending reveal once: true when one was pending, and it is pending no more.
    bool takeRevealRequest() {
        if (!revealRequested.get()) return false;
        revealRequested = false;
        return true;
    }

    // Starts a search with the identifiers known to be in use, or queues it while one runs.
    void scan(std::set<std::string> knownIdentifiers);
    // Makes sure a search runs and calls `done` once no search is left (false), or once the caller's stop ended the
    // running search and dropped the queued one (true).
    void refresh(std::stop_token caller, std::function<void(bool cancelled)> done);

    std::int64_t totalBytes(const std::vector<AppLeftover>& leftovers) const;
    // The measured sizes of the ready ones alone: what every screen shows as available, and what ticking them all
    // selects. A protected, partly read, skipped or failed leftover is listed but not counted.
    std::int64_t availableBytes(const std::vector<AppLeftover>& leftovers) const;
    // Measured, complete, not protected and without a failure reason.
    bool isReady(const AppLeftover& leftover) const;
    std::set<std::string> readyPaths() const;
    std::vector<AppLeftover> selectedItems() const;
    // The leftovers that neither equal nor lie inside one of `paths`.
    std::vector<AppLeftover> itemsOutside(const std::vector<std::string_view>& paths) const;
    // One request per ready leftover, in the given order; the others are left out.
    std::vector<CleanupRequest> cleanupRequests(const std::vector<AppLeftover>& leftovers) const;
    CleanupRequest cleanupRequest(const AppLeftover& leftover) const;
    // Takes out what a cleanup deleted and keeps why the rest stayed.
    void apply(const CleanupOutcome& outcome);
    // Follows the engine from now on: applies every outcome, searches again after one that removed something
    // while the list is checked or being made, and never offers what the engine's last deep Home scan inspected.
    // The engine must outlive the controller.
    void followCleanups(CleanupCoordinator& cleanup);
    // Cleans the ready ones of `chosen` through the engine it follows; its outcome arrives like every other.
    // Nothing without an engine.
    void clean(const std::vector<AppLeftover>& chosen);
    // Asks the engine it follows to stop the running cleanup.
    void cancelCleanup();

    // The standard search: the inventory's identifiers with the running and known ones, then the finder.
    static std::vector<AppLeftover> findLeftovers(const SearchInputs& inputs,
                                                  const AppLeftoverFinder::IsRegistered& isRegistered,
                                                  std::stop_token stop);
    // The standard measurement: the folder's logical size, walked by the volume scanner.
    static Measurement measureDirectory(const FileURL& folder, const std::vector<std::string>& exclusions,
                                        std::stop_token stop);

private:
    struct Search;
    struct Waiter;

    void cleanupAnnounced(const CleanupOutcome& outcome);
    enum class End { complete, failed, cancelled };

    void found(const std::shared_ptr<Search>& search, std::optional<std::vector<AppLeftover>> list);
    void measureFrom(const std::shared_ptr<Search>& search, std::size_t position);
    void measured(const std::shared_ptr<Search>& search, std::size_t position,
                  const std::vector<std::pair<std::string, std::optional<Measurement>>>& results);
    void finishScan(const std::shared_ptr<Search>& search, End end);
    void callerStopped(const std::shared_ptr<Waiter>& waiter);
    void answerWaiters();

    FileURL home_;
    std::vector<FileURL> applicationRoots_;
    Environment environment_;
    std::shared_ptr<Search> task_;
    std::optional<std::set<std::string>> pendingScan_;
    std::vector<std::shared_ptr<Waiter>> waiters_;
    MainThreadExecutor& executor_;
    Uuid generation_ = Uuid::random();
    // Ended first in the destructor: steps posted back run only while the controller lives.
    Lifetime lifetime_;
    CleanupCoordinator* cleanup_ = nullptr;
    Subscription cleanupObservation_;
};

}  // namespace sorvel
