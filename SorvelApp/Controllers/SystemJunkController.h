// The Mac-wide junk under the system library: root-owned caches, logs and crash reports, and leftovers of removed
// apps. Finds them, measures each one's allocated size, keeps the user's selection and turns the selection into
// cleanup requests, which the administrator helper carries out.
//
// Main thread only: every published member, every call and every callback. A refresh is a chain of steps on the
// main thread that leaves it only for the finding and for each directory's measurement, one at a time (detached
// jobs that get copies of their inputs and never touch the controller). Each refresh carries a generation; a step
// of an older generation, or of a stopped refresh, publishes nothing. A new refresh supersedes the running one.
//
// What is shown equals what a cleanup would remove: an item read only in part, or holding one of the user's
// exclusions, is shown with the size that was measured but can never be selected.
#pragma once

#include "SorvelScanner/Applications/AppLeftoverFinder.h"
#include "SorvelScanner/Applications/SystemJunkItem.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "platform/Subscription.h"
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
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupEngine;

class UserDefaults;

class SystemJunkController {
public:
    // The user default that turns the check off; on when missing or not a Boolean.
    static constexpr std::string_view scanSystemJunkKey = "scanSystemJunk";

    struct FindInputs {
        std::vector<FileURL> applicationRoots;
        FileURL library;
        std::uint32_t rootOwner = 0;
        std::vector<std::string> exclusions;
        std::set<std::string> runningIdentifiers;
    };
    struct Measurement {
        std::int64_t bytes = 0;  // allocated: blocks × 512
        bool partial = false;  // read in part, or an exclusion inside was left out
    };
    using Find = std::function<std::vector<SystemJunkItem>(const FindInputs& inputs, std::stop_token stop)>;
    using Measure = std::function<Measurement(const SystemJunkItem& item, const std::vector<std::string>& exclusions,
                                              std::stop_token stop)>;

    // Where the controller looks at the world; an empty member gets the standard source.
    struct Environment {
        std::function<bool()> enabled;  // the check is on; always by default
        std::function<std::vector<std::string>()> exclusions;  // none by default
        std::function<std::set<std::string>()> runningOwners;  // identifiers of the running apps
        AppLeftoverFinder::IsRegistered isRegistered;  // whether the system still knows an app; none by default
        Find find;  // off the main thread
        Measure measure;  // off the main thread
        BackgroundRunner background;  // runs the finding and the measurements; required
    };

    SystemJunkController(std::vector<FileURL> applicationRoots, FileURL library, std::uint32_t rootOwner,
                         MainThreadExecutor& executor, Environment environment = {});
    // Stops the running refresh; what its jobs post back no longer runs.
    ~SystemJunkController();
    SystemJunkController(const SystemJunkController&) = delete;
    SystemJunkController& operator=(const SystemJunkController&) = delete;

    // Published state, keyed by the item's path, written by the controller only.
    Published<std::vector<SystemJunkItem>> items;  // in the finder's order
    Published<std::map<std::string, std::int64_t>> sizes;
    Published<std::set<std::string>> partial;
    Published<bool> busy{false};
    Published<bool> checked{false};
    Published<std::set<std::string>> selected;

    const std::vector<FileURL>& applicationRoots() const { return applicationRoots_; }
    const FileURL& library() const { return library_; }
    std::uint32_t rootOwner() const { return rootOwner_; }
    // A refresh runs (or is still ending after a stop).
    bool hasTask() const { return task_ != nullptr; }

    // What the person ticked.
    void select(std::set<std::string> paths) { selected = std::move(paths); }

    // Starts a new check; the running one publishes nothing further.
    void refresh();
    // Stops the running check; what it published so far stays.
    void cancel();
    // Checks again after every cleanup that removed something, while it has checked or is checking. The engine
    // must outlive the controller.
    void followCleanups(CleanupEngine& cleanup);

    std::vector<SystemJunkItem> itemsOf(SystemJunk::Kind kind) const;
    // Measured and read in full.
    bool canSelect(const SystemJunkItem& item) const;
    std::vector<SystemJunkItem> selectedItems() const;
    std::int64_t totalBytes(const std::vector<SystemJunkItem>& list) const;
    // One request per selectable item, in the given order; the others are left out.
    std::vector<CleanupRequest> cleanupRequests(const std::vector<SystemJunkItem>& list) const;
    CleanupRequest cleanupRequest(const SystemJunkItem& item) const;

    static bool scanSystemJunkEnabled(const UserDefaults& defaults);
    // The standard finding: the inventory's and the running apps' identifiers, the finder, then the exclusions.
    static std::vector<SystemJunkItem>
    findItems(const FindInputs& inputs, const AppLeftoverFinder::IsRegistered& isRegistered, std::stop_token stop);
    // The standard measurement: a directory walked by the volume scanner, a file's own allocation read again.
    static Measurement measureItem(const SystemJunkItem& item, const std::vector<std::string>& exclusions,
                                   std::stop_token stop);

private:
    struct Run;

    void found(const std::shared_ptr<Run>& run, std::optional<std::vector<SystemJunkItem>> list);
    void measureFrom(const std::shared_ptr<Run>& run, std::size_t position);
    void measured(const std::shared_ptr<Run>& run, std::size_t position, std::optional<Measurement> result);
    void finish(const std::shared_ptr<Run>& run);

    std::vector<FileURL> applicationRoots_;
    FileURL library_;
    std::uint32_t rootOwner_;
    Environment environment_;
    std::shared_ptr<Run> task_;
    MainThreadExecutor& executor_;
    Uuid generation_ = Uuid::random();
    // Ended first in the destructor: steps posted back run only while the controller lives.
    Lifetime lifetime_;
    Subscription cleanupObservation_;
};

}  // namespace sorvel
