// The apps and large folders that could move, their sizes, which apps run, and what the selection takes.
#include "RelocationController.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RelocationEngine/RelocationEligibility.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RelocationEngine/RelocationLauncher.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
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

// Tested as a bit mask on an app's file flags; listApps leaves out an app that has it set.
constexpr std::uint32_t restrictedFlag = 0x80000;

// Uses symlink_status, which does not follow links, so a link to a folder is rejected like a file.
// An entry whose status cannot be read counts as not plain, and folders with a package name are
// refused too.
bool isPlainFolder(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    const auto status = entry.symlink_status(error);
    if (error || !std::filesystem::is_directory(status)) return false;
    return !DirectoryReader::isPackageName(entry.path().filename().string());
}

}  // namespace

const std::vector<std::string>& RelocationController::suggestedFolderRoots() {
    static const std::vector<std::string> roots{"Downloads", "Movies",   "Documents", "Desktop",
                                                "Music",     "Projects", "Developer"};
    return roots;
}

// The empty size is what marks an item as still to be measured: measureSizes picks items by it.
// The running mark starts false and is only right after refreshRunningApps.
RelocationItem RelocationController::itemFor(const FileURL& url, const FilePolicy& policy) const {
    return {url, RelocationEligibility::inspect(url, policy, environment_.ownBundleID), std::nullopt, false};
}

std::vector<RelocationItem> RelocationController::listApps(const std::vector<InstalledApplication>& installed,
                                                           const FilePolicy& policy,
                                                           const std::optional<std::string>& ownBundleID) {
    std::vector<RelocationItem> items;
    for (const auto& app : installed) {
        // An app is skipped when it lies under either path of the system folder, carries the
        // restricted flag, or is itself a launcher with a target, since a launcher only stands in
        // for an app. Apps that are merely blocked stay listed, with their reason.
        if (FilePolicy::contains("/System", app.url.path) ||
            FilePolicy::contains("/System/Volumes/Data/System", app.url.path) ||
            (app.identity.flags & restrictedFlag) != 0 || RelocationLauncher::target(app.url))
            continue;
        items.push_back({app.url, RelocationEligibility::inspect(app.url, policy, ownBundleID), std::nullopt, false});
    }
    // followRecords inserts a returning app by this same comparison, so the two must stay in step.
    std::stable_sort(items.begin(), items.end(), [](const RelocationItem& a, const RelocationItem& b) {
        return localizedStandardCompare(a.candidate.name, b.candidate.name) < 0;
    });
    return items;
}

// Looks one level deep: the candidates are the direct subfolders of each root, not the roots
// themselves. A root that is missing or cannot be opened is skipped and the others still count.
std::vector<FileURL> RelocationController::suggestedFolders(const FileURL& home) {
    std::vector<FileURL> found;
    for (const auto& root : suggestedFolderRoots()) {
        std::error_code error;
        std::filesystem::directory_iterator listing(home.appending(root, true).path, error);
        if (error) continue;
        for (const auto& entry : listing) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".") || !isPlainFolder(entry)) continue;
            found.emplace_back(entry.path().string(), true);
        }
    }
    return found;
}

// Starts a listing that ends in measureSizes: loadingApps stays true until no listed app is left
// to measure, and a second call meanwhile does nothing.
void RelocationController::loadApps() {
    if (loadingApps.get()) return;
    loadingApps = true;
    const FilePolicy policy = cleanup_.currentPolicy();
    const std::vector<FileURL> roots{FileURL("/Applications", true), cleanup_.home().appending("Applications", true)};
    // The job captures copies and not the controller, so it reads no member while it runs. Policy,
    // roots and environment functions are therefore fixed at the moment of the call.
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
                                            // A job that gave no result becomes an empty list, so
                                            // the steps below still run and the loading mark is
                                            // cleared.
                                            apps = std::move(items).value_or(std::vector<RelocationItem>{});
                                            // The new items all say "not running", so this has to
                                            // follow the assignment.
                                            refreshRunningApps();
                                            measureSizes(true);
                                        });
}

std::vector<std::string> RelocationController::addedFolders() const {
    return defaults_.stringArrayForKey(addedFoldersKey).value_or(std::vector<std::string>{});
}

// Lists the user's added folders and the suggestions together, then leaves the rest to
// measureSizes, which calls foldersMeasured once the sizes are in. The loading mark is cleared
// only there.
void RelocationController::loadFolders() {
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
                                     // Added folders come first in `urls`, so a folder that is
                                     // both added and suggested appears once, at its added
                                     // position.
                                     std::set<std::string> seen;
                                     std::vector<RelocationItem> items;
                                     for (const auto& url : urls)
                                         if (seen.insert(url.path).second) items.push_back(itemFor(url, policy));
                                     folders = std::move(items);
                                     // Tells measureSizes that the listing is complete. addFolders
                                     // can start measuring while the listing is still under way;
                                     // with this false, running out of items then neither filters
                                     // the list nor ends the loading state.
                                     foldersListed_ = true;
                                     measureSizes(false);
                                 });
}

// An app bundle is never stored as a folder: it switches to the apps tab and is ticked only if
// already listed there. Any other URL is remembered once, listed if new, and ticked unless it is
// blocked. The last URL handled decides which tab is shown.
void RelocationController::addFolders(const std::vector<FileURL>& urls) {
    auto added = addedFolders();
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
        auto list = folders.get();
        auto found = std::find_if(list.begin(), list.end(),
                                  [&](const RelocationItem& item) { return item.url.path == url.path; });
        if (found == list.end()) {
            list.insert(list.begin(), itemFor(FileURL(url.path, true), cleanup_.currentPolicy()));
            // The insertion invalidated `found`, so it is taken again before its blocked reason is
            // read.
            found = list.begin();
            folders = list;
        }
        if (!found->candidate.blockedReason) {
            auto ticked = selection.get();
            ticked.insert(url.path);
            selection = std::move(ticked);
        }
        tab = Tab::folders;
    }
    std::vector<PropertyListValue> stored(added.begin(), added.end());
    defaults_.set(addedFoldersKey, PropertyListValue(std::move(stored)));
    // Posted rather than called, so measuring starts in a later main-thread step, and not at all
    // once the steps are closed.
    steps_->mainThread()([this] { measureSizes(false); });
}

// Measures one list as a chain: each finished job stores its size and calls this again, until no
// unblocked item lacks a size. The two lists have separate flags, so apps and folders can be
// measured side by side.
void RelocationController::measureSizes(bool appsList) {
    bool& running = appsList ? measuringApps_ : measuringFolders_;
    // One item at a time: the measuring under way goes on to items added meanwhile itself.
    if (running) return;
    const auto& list = (appsList ? apps : folders).get();
    const auto next = std::find_if(list.begin(), list.end(), [&](const RelocationItem& item) {
        return !item.bytes && !item.candidate.blockedReason;
    });
    if (next == list.end()) {
        if (appsList) {
            // followRecords also measures outside a load, when there is no loading mark to clear.
            if (loadingApps.get()) loadingApps = false;
        } else if (foldersListed_) {
            foldersMeasured();
        }
        return;
    }
    running = true;
    // Copied because the list can be replaced while the job runs.
    const FileURL url = next->url;
    std::function<std::int64_t()> work = [url, measure = environment_.measure,
                                          exclusions = cleanup_.currentPolicy().exclusions()] {
        if (measure) return measure(url, exclusions);
        return Relocation::measure(url);
    };
    detach<std::int64_t>(
        std::move(work), [this, appsList, path = url.path](std::optional<std::int64_t> bytes, std::exception_ptr) {
            auto current = (appsList ? apps : folders).get();
            // Found again by path, since items may have moved or gone meanwhile; the result for a
            // vanished item is dropped.
            const auto item = std::find_if(current.begin(), current.end(),
                                           [&](const RelocationItem& each) { return each.url.path == path; });
            if (item != current.end()) {
                // A failed measurement is stored as 0, not left empty. Otherwise the next call
                // would choose the same item again and the chain would never end.
                item->bytes = bytes.value_or(0);
                (appsList ? apps : folders) = std::move(current);
            }
            (appsList ? measuringApps_ : measuringFolders_) = false;
            // Must come after the flag above is cleared, or it would return at once and the
            // remaining items would stay unmeasured.
            measureSizes(appsList);
        });
}

void RelocationController::foldersMeasured() {
    // Makes the filtering below happen once per listing, so folders measured later do not trigger
    // it again.
    foldersListed_ = false;
    const auto added = addedFolders();
    auto kept = folders.get();
    // Folders the user added stay whatever their size. A suggestion stays only when measured at
    // `largeFolderBytes` or more, so a blocked one, which is never measured, is dropped here.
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

// Brings both lists in line with the move records. Sources that are active or retired leave the
// lists and the selection; rolled back or returned ones come back, but only when their record is
// in `settled`, so old finished records do not re-add anything. Records in other phases change
// nothing.
void RelocationController::followRecords(const std::set<Uuid>& settled) {
    std::set<std::string> away;
    struct Back {
        FileURL source;
        RelocationKind kind;
        std::int64_t bytes;
    };
    std::vector<Back> back;
    for (const auto& record : records.get()) {
        const RelocationPhase phase = record.journal.phase;
        if (phase == RelocationPhase::active || phase == RelocationPhase::retired)
            away.insert(record.journal.source.path);
        else if ((phase == RelocationPhase::rolledBack || phase == RelocationPhase::returned) &&
                 settled.contains(record.journal.id))
            back.push_back({record.journal.source, record.journal.kind, record.journal.bytes});
    }
    // Where a link or launcher now stands, moving "the item" would move that stand-in.
    auto ticked = selection.get();
    for (auto* list : {&apps, &folders}) {
        auto kept = list->get();
        // The predicate also unticks what it removes, in the local copy that is published after
        // both lists are done.
        const auto gone = std::erase_if(kept, [&](const RelocationItem& item) {
            if (!away.contains(item.url.path)) return false;
            ticked.erase(item.url.path);
            return true;
        });
        if (gone != 0) *list = std::move(kept);
    }
    if (ticked != selection.get()) selection = std::move(ticked);
    const FilePolicy policy = cleanup_.currentPolicy();
    bool appsBack = false;
    bool foldersBack = false;
    for (const Back& returned : back) {
        const bool app = returned.kind == RelocationKind::app;
        auto list = (app ? apps : folders).get();
        const auto listed = [&](const RelocationItem& item) { return item.url.path == returned.source.path; };
        // Also covers two records for one source: the second finds the item the first put in.
        if (std::ranges::any_of(list, listed)) continue;
        RelocationItem item = itemFor(returned.source, policy);
        // Apps stand in name order; folders largest first, this one by its size when it moved until it is measured.
        const auto position = std::ranges::find_if(list, [&](const RelocationItem& each) {
            return app ? localizedStandardCompare(item.candidate.name, each.candidate.name) < 0
                       : each.bytes.value_or(0) < returned.bytes;
        });
        list.insert(position, std::move(item));
        (app ? apps : folders) = std::move(list);
        (app ? appsBack : foldersBack) = true;
    }
    if (appsBack) {
        refreshRunningApps();
        measureSizes(true);
    }
    if (foldersBack) measureSizes(false);
}

// Marks an app as running when either its path or its bundle identifier matches a running one, so
// a second copy elsewhere with the same identifier is marked too. Paths are standardized on both
// sides to compare alike. A running app loses its tick and does not get it back here when it
// quits.
void RelocationController::refreshRunningApps() {
    std::set<std::string> paths;
    std::set<std::string> identifiers;
    for (const auto& app : environment_.runningApplications()) {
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

// Filters the current tab's list by name, ignoring case and outer spaces or tabs: " Arch " finds
// "Old Archive". A query of blanks alone returns the whole list. The list order is kept.
std::vector<RelocationItem> RelocationController::visibleItems() const {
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

// Gives the first reason that applies, or nothing when the item can be taken. The drive is checked
// for apps only, and with no drive selected that check is passed over.
std::optional<std::string> RelocationController::unavailableReason(const RelocationItem& item) const {
    if (item.candidate.blockedReason) return item.candidate.blockedReason;
    if (item.running) return "Open now. Quit it to move it.";
    if (item.candidate.kind == RelocationKind::app) {
        const auto drive = selectedDrive();
        if (drive && !drive->acceptsApps()) return "Needs an APFS or Mac OS Extended drive.";
    }
    return std::nullopt;
}

// A tick alone is not enough: an item with an unavailable reason is left out while its tick stays,
// so choosing another drive can change the result. Apps come before folders.
std::vector<RelocationItem> RelocationController::selectedItems() const {
    std::vector<RelocationItem> chosen;
    for (const auto* list : {&apps, &folders})
        for (const auto& item : list->get())
            if (selection.get().count(item.url.path) && !unavailableReason(item)) chosen.push_back(item);
    return chosen;
}

// Items not yet measured count as 0, so the total can grow while measuring goes on; the addition
// saturates instead of overflowing.
std::int64_t RelocationController::selectedBytes() const {
    std::int64_t total = 0;
    for (const auto& item : selectedItems()) total = SaturatingMath::addBytes(total, item.bytes.value_or(0));
    return total;
}

}  // namespace sorvel
