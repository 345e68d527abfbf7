// What can move on "Move to SSD": the apps and the large folders of the home, with the folders the user added, their
// sizes, which apps are open, and what the user ticked.
//
// Main thread only. The listing and the measuring run on its own workers, joined when it goes; it follows the
// running apps while it lives. An item whose move has not come back to this computer is no candidate: its record's
// row is where it is dealt with, so the lists follow the records.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationEnvironment.h"
#include "SorvelApp/Relocation/Logic/RelocationItem.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class RelocationRecords;
class RunningAppsWatcher;

class RelocationCandidates {
public:
    enum class Tab { apps, folders };

    static constexpr std::string_view addedFoldersKey = "ssd.addedFolders";
    static constexpr std::int64_t largeFolderBytes = 500'000'000;

    // Starts following the running apps; the lists wait for loadApps() and loadFolders(). The records must outlive
    // it.
    RelocationCandidates(const RelocationServices& services, RelocationRecords& records);
    ~RelocationCandidates();
    RelocationCandidates(const RelocationCandidates&) = delete;
    RelocationCandidates& operator=(const RelocationCandidates&) = delete;

    // Published state, written only here.
    Published<std::vector<RelocationItem>> apps;
    Published<std::vector<RelocationItem>> folders;
    Published<bool> loadingApps{false};
    Published<bool> loadingFolders{false};
    Published<Tab> tab{Tab::apps};
    Published<std::string> search;
    Published<std::set<std::string>> selection;

    // The screen's inputs.
    void setTab(Tab value) { tab = value; }
    void setSearch(std::string text) { search = std::move(text); }
    void select(std::set<std::string> paths) { selection = std::move(paths); }
    // An item that moved leaves the selection at once.
    void deselect(const std::string& path);

    void loadApps();
    void loadFolders();
    void addFolders(const std::vector<FileURL>& urls);
    void refreshRunningApps();
    // After an operation: the item it brought back (`ended` is the journal its engine returned) returns to the lists,
    // to be measured again, whether its record stays or went with it.
    void welcomeBack(const RelocationJournal& ended);

    std::vector<RelocationItem> visibleItems() const;
    std::optional<std::string> unavailableReason(const RelocationItem& item) const;
    std::vector<RelocationItem> selectedItems() const;
    std::int64_t selectedBytes() const;

    static const std::vector<std::string>& suggestedFolderRoots();
    // The background parts of the listings: the movable app bundles, sorted; the plain subfolders of the
    // suggested roots in the home.
    static std::vector<RelocationItem> listApps(const std::vector<InstalledApplication>& installed,
                                                const FilePolicy& policy,
                                                const std::optional<std::string>& ownBundleID);
    static std::vector<FileURL> suggestedFolders(const FileURL& home);

private:
    template <typename Result>
    void detach(std::function<Result()> work, std::function<void(std::optional<Result>, std::exception_ptr)> done);
    // The places of the items whose move has not come back to this computer, by any record but `except`.
    std::set<std::string> heldByRecords(const std::optional<Uuid>& except = std::nullopt) const;
    void dropHeld();
    // Measures the first unmeasured, unblocked item of the list, one at a time, until none is left. A measurement
    // that fails counts as 0 bytes, so the chain always moves on.
    void measureSizes(bool appsList);
    void foldersMeasured();
    void markRunning(const std::vector<RunningApplication>& running);
    std::vector<std::string> addedFolders() const;
    RelocationItem itemFor(const FileURL& url, const FilePolicy& policy) const;

    CleanupCoordinator& cleanup_;
    UserDefaults& defaults_;
    MainThreadExecutor& executor_;
    RelocationEnvironment environment_;
    RelocationRecords& records_;
    bool foldersListed_ = false;  // the folder listing waits for its sizes before it keeps the large ones
    bool measuringApps_ = false;
    bool measuringFolders_ = false;
    Subscription recordsChanged_;
    Lifetime lifetime_;
    std::unique_ptr<RunningAppsWatcher> runningApps_;
    std::optional<std::vector<RunningApplication>> watchedRunning_;  // the watcher's last reading, once it has one
    WorkerThreads workers_;
};

}  // namespace sorvel
