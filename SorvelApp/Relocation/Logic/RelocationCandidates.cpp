#include "RelocationCandidates.h"

#include "SorvelApp/Relocation/Logic/RelocationRecords.h"
#include "platform/WorkerThreads.h"
#include "SorvelScanner/RunningApps/RunningAppsWatcher.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RelocationEngine/RelocationEligibility.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "platform/DirectoryStream.h"
#include "platform/LocalizedStandardCompare.h"
#include "platform/PathComponents.h"
#include "platform/SaturatingMath.h"
#include "platform/UnicodeText.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace sorvel {

namespace {

constexpr std::uint32_t restrictedFlag = 0x80000;

bool isPlainFolder(const std::string& path, const std::string& name) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_directory(status)) return false;
    return !DirectoryReader::isPackageName(name);
}

}  // namespace

RelocationCandidates::RelocationCandidates(const RelocationServices& services, RelocationRecords& records)
    : cleanup_(services.cleanup),
      defaults_(services.defaults),
      executor_(services.executor),
      environment_(services.environment),
      records_(records),
      recordsChanged_(records.records.observeChanges([this](const auto&) { dropHeld(); })) {
    if (environment_.runningAppsInterval.count() > 0)
        runningApps_ = std::make_unique<RunningAppsWatcher>(
            environment_.runningApplications,
            [post = lifetime_.poster(executor_), this](std::vector<RunningApplication> running) {
                post([this, running = std::move(running)]() mutable {
                    watchedRunning_ = std::move(running);
                    refreshRunningApps();
                });
            },
            environment_.runningAppsInterval);
}

RelocationCandidates::~RelocationCandidates() {
    lifetime_.end();
    runningApps_.reset();
}

template <typename Result>
void RelocationCandidates::detach(std::function<Result()> work,
                                  std::function<void(std::optional<Result>, std::exception_ptr)> done) {
    runOffMainThread<Result>(workers_, lifetime_.poster(executor_), std::move(work), std::move(done));
}

void RelocationCandidates::deselect(const std::string& path) {
    auto remaining = selection.get();
    if (remaining.erase(path) != 0) selection = std::move(remaining);
}

const std::vector<std::string>& RelocationCandidates::suggestedFolderRoots() {
    static const std::vector<std::string> roots{"Downloads", "Movies",   "Documents", "Desktop",
                                                "Music",     "Projects", "Developer"};
    return roots;
}

RelocationItem RelocationCandidates::itemFor(const FileURL& url, const FilePolicy& policy) const {
    return {url, RelocationEligibility::inspect(url, policy, environment_.ownBundleID), std::nullopt, false};
}

std::vector<RelocationItem> RelocationCandidates::listApps(const std::vector<InstalledApplication>& installed,
                                                           const FilePolicy& policy,
                                                           const std::optional<std::string>& ownBundleID) {
    std::vector<RelocationItem> items;
    for (const auto& app : installed) {
        if (FilePolicy::contains("/System", app.url.path) ||
            FilePolicy::contains("/System/Volumes/Data/System", app.url.path) ||
            (app.identity.flags & restrictedFlag) != 0 || RelocationLauncher::target(app.url))
            continue;
        items.push_back({app.url, RelocationEligibility::inspect(app.url, policy, ownBundleID), std::nullopt, false});
    }
    std::stable_sort(items.begin(), items.end(), [](const RelocationItem& a, const RelocationItem& b) {
        return localizedStandardCompare(a.candidate.name, b.candidate.name) < 0;
    });
    return items;
}

std::vector<FileURL> RelocationCandidates::suggestedFolders(const FileURL& home) {
    std::vector<FileURL> found;
    for (const auto& root : suggestedFolderRoots()) {
        const FileURL folder = home.appending(root, true);
        const DirectoryNames listing = listDirectory(folder.path);
        // Only suggestions: a folder that cannot be read, or whose listing was cut short, suggests nothing, and
        // the person can still add what it holds by hand.
        if (!listing.complete()) continue;
        for (const auto& name : listing.names) {
            const FileURL entry = folder.appending(name, true);
            if (name.starts_with(".") || !isPlainFolder(entry.path, name)) continue;
            found.push_back(entry);
        }
    }
    return found;
}

void RelocationCandidates::loadApps() {
    if (loadingApps.get()) return;
    loadingApps = true;
    const FilePolicy policy = cleanup_.currentPolicy();
    const std::vector<FileURL> roots{FileURL("/Applications", true), cleanup_.home().appending("Applications", true)};
    std::function<std::vector<RelocationItem>()> work = [roots, policy, installed = environment_.installedApps,
                                                         own = environment_.ownBundleID] {
        std::vector<InstalledApplication> apps;
        try {
            apps = installed ? installed(roots, policy.exclusions())
                             : ApplicationInventory::scan(roots, policy.exclusions()).applications;
        } catch (const std::exception&) {
            // A failed inventory lists no apps and says nothing.
        }
        return listApps(apps, policy, own);
    };
    detach<std::vector<RelocationItem>>(std::move(work),
                                        [this](std::optional<std::vector<RelocationItem>> items, std::exception_ptr) {
                                            apps = std::move(items).value_or(std::vector<RelocationItem>{});
                                            dropHeld();
                                            refreshRunningApps();
                                            measureSizes(true);
                                        });
}

std::vector<std::string> RelocationCandidates::addedFolders() const {
    return defaults_.stringArrayForKey(addedFoldersKey).value_or(std::vector<std::string>{});
}

void RelocationCandidates::loadFolders() {
    if (loadingFolders.get()) return;
    loadingFolders = true;
    std::function<std::vector<FileURL>()> work = [home = cleanup_.home()] { return suggestedFolders(home); };
    detach<std::vector<FileURL>>(std::move(work),
                                 [this](std::optional<std::vector<FileURL>> suggested, std::exception_ptr) {
                                     const FilePolicy policy = cleanup_.currentPolicy();
                                     std::vector<FileURL> urls;
                                     for (const auto& path : addedFolders()) urls.emplace_back(path, true);
                                     for (auto& url : suggested.value_or(std::vector<FileURL>{}))
                                         urls.push_back(std::move(url));
                                     std::set<std::string> seen;
                                     std::vector<RelocationItem> items;
                                     for (const auto& url : urls)
                                         if (seen.insert(url.path).second) items.push_back(itemFor(url, policy));
                                     folders = std::move(items);
                                     dropHeld();
                                     foldersListed_ = true;
                                     measureSizes(false);
                                 });
}

void RelocationCandidates::addFolders(const std::vector<FileURL>& urls) {
    auto added = addedFolders();
    const std::set<std::string> held = heldByRecords();
    for (const auto& url : urls) {
        if (UnicodeText::lowercased(url.pathExtension()) == "app") {
            tab = Tab::apps;
            const auto& list = apps.get();
            if (std::any_of(list.begin(), list.end(),
                            [&](const RelocationItem& item) { return item.url.path == url.path; })) {
                auto ticked = selection.get();
                ticked.insert(url.path);
                selection = std::move(ticked);
            }
            continue;
        }
        if (std::find(added.begin(), added.end(), url.path) == added.end()) added.push_back(url.path);
        tab = Tab::folders;
        if (held.contains(url.path)) continue;
        auto list = folders.get();
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const RelocationItem& item) { return item.url.path == url.path; });
        if (found == list.end()) {
            list.insert(list.begin(), itemFor(FileURL(url.path, true), cleanup_.currentPolicy()));
            found = list.begin();
            folders = list;
        }
        if (!found->candidate.blockedReason) {
            auto ticked = selection.get();
            ticked.insert(url.path);
            selection = std::move(ticked);
        }
    }
    std::vector<PropertyListValue> stored(added.begin(), added.end());
    defaults_.set(addedFoldersKey, PropertyListValue(std::move(stored)));
    lifetime_.poster(executor_)([this] { measureSizes(false); });
}

void RelocationCandidates::measureSizes(bool appsList) {
    bool& running = appsList ? measuringApps_ : measuringFolders_;
    // One item at a time: the measuring under way goes on to items added meanwhile itself.
    if (running) return;
    const auto& list = (appsList ? apps : folders).get();
    const auto next = std::find_if(list.begin(), list.end(), [&](const RelocationItem& item) {
        return !item.bytes && !item.candidate.blockedReason;
    });
    if (next == list.end()) {
        if (appsList) {
            if (loadingApps.get()) loadingApps = false;
        } else if (foldersListed_) {
            foldersMeasured();
        }
        return;
    }
    running = true;
    const FileURL url = next->url;
    std::function<std::int64_t()> work = [url, measure = environment_.measure,
                                          exclusions = cleanup_.currentPolicy().exclusions()] {
        if (measure) return measure(url, exclusions);
        return Relocation::measure(url);
    };
    detach<std::int64_t>(
        std::move(work), [this, appsList, path = url.path](std::optional<std::int64_t> bytes, std::exception_ptr) {
            auto current = (appsList ? apps : folders).get();
            const auto item = std::find_if(current.begin(), current.end(),
                                           [&](const RelocationItem& each) { return each.url.path == path; });
            if (item != current.end()) {
                item->bytes = bytes.value_or(0);
                (appsList ? apps : folders) = std::move(current);
            }
            (appsList ? measuringApps_ : measuringFolders_) = false;
            measureSizes(appsList);
        });
}

void RelocationCandidates::foldersMeasured() {
    foldersListed_ = false;
    const auto added = addedFolders();
    auto kept = folders.get();
    std::erase_if(kept, [&](const RelocationItem& item) {
        const bool userAdded = std::find(added.begin(), added.end(), item.url.path) != added.end();
        return !userAdded && !(item.bytes && *item.bytes >= largeFolderBytes);
    });
    std::stable_sort(kept.begin(), kept.end(), [](const RelocationItem& a, const RelocationItem& b) {
        return a.bytes.value_or(0) > b.bytes.value_or(0);
    });
    folders = std::move(kept);
    loadingFolders = false;
}

std::set<std::string> RelocationCandidates::heldByRecords(const std::optional<Uuid>& except) const {
    std::set<std::string> held;
    for (const auto& record : records_.records.get()) {
        if (record.journal.id == except) continue;
        const RelocationPhase phase = record.journal.phase;
        if (phase != RelocationPhase::rolledBack && phase != RelocationPhase::returned)
            held.insert(record.journal.source.path);
    }
    return held;
}

void RelocationCandidates::dropHeld() {
    const std::set<std::string> held = heldByRecords();
    if (held.empty()) return;
    // Where a link or launcher now stands, moving "the item" would move that stand-in; a move copied and not
    // switched would be moved twice. Its record's row is where it is dealt with.
    auto ticked = selection.get();
    for (auto* list : {&apps, &folders}) {
        auto kept = list->get();
        const auto gone = std::erase_if(kept, [&](const RelocationItem& item) {
            if (!held.contains(item.url.path)) return false;
            ticked.erase(item.url.path);
            return true;
        });
        if (gone != 0) *list = std::move(kept);
    }
    if (ticked != selection.get()) selection = std::move(ticked);
}

void RelocationCandidates::welcomeBack(const RelocationJournal& ended) {
    if (ended.phase != RelocationPhase::rolledBack && ended.phase != RelocationPhase::returned) return;
    const bool app = ended.kind == RelocationKind::app;
    auto list = (app ? apps : folders).get();
    const auto listed = [&](const RelocationItem& item) { return item.url.path == ended.source.path; };
    // The records are read again after the operation, so its own record may still show it moved: the ended journal
    // says how it stands, and only another record can hold its place.
    if (heldByRecords(ended.id).contains(ended.source.path) || std::ranges::any_of(list, listed)) return;
    RelocationItem item = itemFor(ended.source, cleanup_.currentPolicy());
    // Apps stand in name order; folders largest first, this one by its size when it moved until it is measured.
    const auto position = std::ranges::find_if(list, [&](const RelocationItem& each) {
        return app ? localizedStandardCompare(item.candidate.name, each.candidate.name) < 0
                   : each.bytes.value_or(0) < ended.bytes;
    });
    list.insert(position, std::move(item));
    (app ? apps : folders) = std::move(list);
    if (app) refreshRunningApps();
    measureSizes(app);
}

void RelocationCandidates::refreshRunningApps() {
    // While the watcher follows the apps, the marks show its last reading only: a reading of our own could see an
    // app start that the watcher never saw, and when it quit before the watcher's next look, nothing would
    // ever clear its mark.
    if (watchedRunning_) return markRunning(*watchedRunning_);
    try {
        markRunning(environment_.runningApplications());
    } catch (const RunningApplicationsUnreadable&) {
        // the marks stay as they were until a listing reads whole; the writer check reads its own
    }
}

void RelocationCandidates::markRunning(const std::vector<RunningApplication>& running) {
    std::set<std::string> paths;
    std::set<std::string> identifiers;
    for (const auto& app : running) {
        if (app.bundleURL) paths.insert(PathComponents::standardized(app.bundleURL->path));
        if (app.bundleIdentifier) identifiers.insert(*app.bundleIdentifier);
    }
    auto list = apps.get();
    auto ticked = selection.get();
    for (auto& item : list) {
        item.running = paths.count(PathComponents::standardized(item.url.path)) ||
                       (item.candidate.bundleID && identifiers.count(*item.candidate.bundleID));
        if (item.running) ticked.erase(item.url.path);
    }
    apps = std::move(list);
    selection = std::move(ticked);
}

std::vector<RelocationItem> RelocationCandidates::visibleItems() const {
    const auto& list = (tab.get() == Tab::folders ? folders : apps).get();
    std::string query = search.get();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!query.empty() && blank(query.back())) query.pop_back();
    query.erase(query.begin(), std::find_if_not(query.begin(), query.end(), blank));
    if (query.empty()) return list;
    const std::string needle = UnicodeText::lowercased(query);
    std::vector<RelocationItem> shown;
    for (const auto& item : list)
        if (UnicodeText::lowercased(item.candidate.name).find(needle) != std::string::npos) shown.push_back(item);
    return shown;
}

std::optional<std::string> RelocationCandidates::unavailableReason(const RelocationItem& item) const {
    if (item.candidate.blockedReason) return item.candidate.blockedReason;
    if (item.running) return "Open now. Quit it to move it.";
    if (item.candidate.kind == RelocationKind::app) {
        const auto drive = records_.selectedDrive();
        if (drive && !drive->acceptsApps()) return "Needs an APFS or Mac OS Extended drive.";
    }
    return std::nullopt;
}

std::vector<RelocationItem> RelocationCandidates::selectedItems() const {
    std::vector<RelocationItem> chosen;
    for (const auto* list : {&apps, &folders})
        for (const auto& item : list->get())
            if (selection.get().count(item.url.path) && !unavailableReason(item)) chosen.push_back(item);
    return chosen;
}

std::int64_t RelocationCandidates::selectedBytes() const {
    std::int64_t total = 0;
    for (const auto& item : selectedItems()) total = SaturatingMath::addBytes(total, item.bytes.value_or(0));
    return total;
}

}  // namespace sorvel
