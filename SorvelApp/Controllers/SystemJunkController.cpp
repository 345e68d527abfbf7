#include "SystemJunkController.h"
#include "platform/SaturatingMath.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Applications/SystemJunkFinder.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Junk/RunningOwners.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileFlags.h"
#include "model/IdentityError.h"
#include "platform/Statx.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <utility>

namespace sorvel {

namespace {

std::string reasonFor(const SystemJunkItem& item) {
    switch (item.kind) {
    case SystemJunk::Kind::cache:
        return "Explicitly selected system cache (" + item.owner + "). Apps rebuild caches when they need them.";
    case SystemJunk::Kind::log: return "Explicitly selected system log or crash report (" + item.owner + ").";
    case SystemJunk::Kind::leftover:
        return "Explicitly selected system leftover of a removed app (" + item.owner +
               "). No installed owner was found; this does not prove it is unused.";
    }
    return {};
}

}  // namespace

struct SystemJunkController::Run : MeasuredRun {
    std::vector<std::string> exclusions;
};

SystemJunkController::SystemJunkController(std::vector<FileURL> applicationRoots, FileURL library,
                                           std::uint32_t rootOwner, MainThreadExecutor& executor,
                                           Environment environment)
    : applicationRoots_(std::move(applicationRoots)),
      library_(std::move(library)),
      rootOwner_(rootOwner),
      environment_(std::move(environment)),
      executor_(executor) {
    if (!environment_.exclusions) environment_.exclusions = [] { return std::vector<std::string>{}; };
    if (!environment_.runningOwners) environment_.runningOwners = RunningOwners::identifiers;
    if (!environment_.enabled) environment_.enabled = [] { return true; };
    if (!environment_.find)
        environment_.find = [isRegistered = environment_.isRegistered](const FindInputs& inputs, std::stop_token stop) {
            return findItems(inputs, isRegistered, std::move(stop));
        };
    if (!environment_.measure) environment_.measure = measureItem;
}

void SystemJunkController::followCleanups(CleanupEngine& cleanup) {
    cleanupObservation_ = cleanup.outcomes.subscribe([this](const CleanupOutcome& outcome) {
        if (outcome.removedSomething() && (checked.get() || busy.get())) refresh();
    });
}

SystemJunkController::~SystemJunkController() {
    lifetime_.end();
    if (task_) task_->stop.request_stop();
}

bool SystemJunkController::scanSystemJunkEnabled(const UserDefaults& defaults) {
    const auto value = defaults.object(scanSystemJunkKey);
    if (!value) return true;
    if (const auto flag = value->boolValue()) return *flag;
    // A number reads as a Boolean too, as it does for the system's defaults.
    if (const auto number = value->integerValue()) return *number != 0;
    if (const auto real = value->realValue()) return *real != 0;
    return true;
}

void SystemJunkController::refresh() {
    if (task_) task_->stop.request_stop();
    generation_ = Uuid::random();
    if (!environment_.enabled()) {
        task_.reset();
        items.set({});
        sizes.set({});
        partial.set({});
        selected.set({});
        busy.set(false);
        checked.set(false);
        return;
    }
    busy.set(true);
    checked.set(false);
    FindInputs inputs{applicationRoots_, library_, rootOwner_, environment_.exclusions(), {}};
    auto run = std::make_shared<Run>(Run{MeasuredRun(generation_), inputs.exclusions});
    task_ = run;
    // The running apps are listed with the finding, off the window's turn: it reads every process of the user.
    environment_.background([post = lifetime_.poster(executor_), find = environment_.find,
                             running = environment_.runningOwners, inputs = std::move(inputs), run, this]() mutable {
        std::optional<std::vector<SystemJunkItem>> list;
        try {
            inputs.runningIdentifiers = running();
            list = find(inputs, run->stop.get_token());
        } catch (...) {
            // A failed finding publishes an empty, unchecked list; the error itself is dropped.
        }
        post([this, run, list = std::move(list)]() mutable { found(run, std::move(list)); });
    });
}

void SystemJunkController::cancel() {
    generation_ = Uuid::random();
    if (task_) {
        task_->stop.request_stop();
        // What was measured before the stop stays shown.
        publishMeasurements(*task_, sizes, partial, selected);
    }
    task_.reset();
    busy.set(false);
}

void SystemJunkController::found(const std::shared_ptr<Run>& run, std::optional<std::vector<SystemJunkItem>> list) {
    if (!run->current(generation_)) return finish(run);
    run->failed = !list.has_value();
    std::vector<SystemJunkItem> fresh = std::move(list).value_or(std::vector<SystemJunkItem>{});
    std::set<std::string> oldPaths;
    for (const auto& item : items.get()) oldPaths.insert(item.id());
    std::set<std::string> chosen;
    for (const auto& item : fresh) {
        const bool kept = selected.get().count(item.id()) != 0;
        const bool added = item.kind != SystemJunk::Kind::leftover && oldPaths.count(item.id()) == 0;
        if (kept || added) chosen.insert(item.id());
    }
    items.set(std::move(fresh));
    sizes.set({});
    partial.set({});
    selected.set(std::move(chosen));
    measureFrom(run, 0);
}

void SystemJunkController::measureFrom(const std::shared_ptr<Run>& run, std::size_t position) {
    if (position >= items.get().size()) {
        checked.set(!run->failed);
        return finish(run);
    }
    if (!run->current(generation_)) return finish(run);
    // Every item is measured off the main thread, one at a time: a file's allocation is read again too, as the
    // finder recorded only its length.
    environment_.background([this, post = lifetime_.poster(executor_), measure = environment_.measure,
                             item = items.get()[position], run, position] {
        std::optional<Measurement> result;
        try {
            result = measure(item, run->exclusions, run->stop.get_token());
        } catch (...) {
            // Not measured: shown, but never selectable.
        }
        post([this, run, position, result] { measured(run, position, result); });
    });
}

void SystemJunkController::measured(const std::shared_ptr<Run>& run, std::size_t position,
                                    std::optional<Measurement> result) {
    if (!run->current(generation_)) return finish(run);
    run->keep(items.get()[position].id(), result);
    if (run->due(position + 1 == items.get().size())) publishMeasurements(*run, sizes, partial, selected);
    measureFrom(run, position + 1);
}

void SystemJunkController::finish(const std::shared_ptr<Run>& run) {
    // A stale run leaves both to the newer one.
    if (run->generation != generation_) return;
    publishMeasurements(*run, sizes, partial, selected);
    busy.set(false);
    task_.reset();
}

std::vector<SystemJunkItem> SystemJunkController::itemsOf(SystemJunk::Kind kind) const {
    std::vector<SystemJunkItem> found;
    for (const auto& item : items.get())
        if (item.kind == kind) found.push_back(item);
    return found;
}

bool SystemJunkController::canSelect(const SystemJunkItem& item) const {
    return partial.get().count(item.id()) == 0 && sizes.get().count(item.id()) != 0;
}

std::vector<SystemJunkItem> SystemJunkController::selectedItems() const {
    std::vector<SystemJunkItem> chosen;
    for (const auto& item : items.get())
        if (selected.get().count(item.id()) != 0 && canSelect(item)) chosen.push_back(item);
    return chosen;
}

std::int64_t SystemJunkController::totalBytes(const std::vector<SystemJunkItem>& list) const {
    std::int64_t total = 0;
    for (const auto& item : list) {
        const auto size = sizes.get().find(item.id());
        if (size != sizes.get().end()) total = SaturatingMath::addBytes(total, size->second);
    }
    return total;
}

std::vector<CleanupRequest> SystemJunkController::cleanupRequests(const std::vector<SystemJunkItem>& list) const {
    std::vector<CleanupRequest> requests;
    for (const auto& item : list)
        if (canSelect(item)) requests.push_back(cleanupRequest(item));
    return requests;
}

CleanupRequest SystemJunkController::cleanupRequest(const SystemJunkItem& item) const {
    CleanupRequest request{item.url, item.identity, reasonFor(item)};
    if (item.kind == SystemJunk::Kind::leftover) request.ownerBundleID = item.owner;
    const auto size = sizes.get().find(item.id());
    request.bytes = size == sizes.get().end() ? 0 : size->second;
    request.systemJunk = item.kind;
    return request;
}

// The standard finding and measurement: both run off the main thread.
std::vector<SystemJunkItem> SystemJunkController::findItems(const FindInputs& inputs,
                                                            const AppLeftoverFinder::IsRegistered& isRegistered,
                                                            std::stop_token stop) {
    const auto inventory = ApplicationInventory::scan(inputs.applicationRoots, inputs.exclusions, stop);
    std::set<std::string> known = inventory.bundleIDs();
    known.insert(inputs.runningIdentifiers.begin(), inputs.runningIdentifiers.end());
    auto found = SystemJunkFinder::find(inputs.library, known, isRegistered, inputs.rootOwner,
                                        AppLeftoverFinder::Clock::now(), SystemJunk::exists, stop);
    // An exclusion inside an item keeps the item; the measurement marks it.
    std::erase_if(found, [&](const SystemJunkItem& item) {
        return std::any_of(inputs.exclusions.begin(), inputs.exclusions.end(),
                           [&](const std::string& exclusion) { return FilePolicy::contains(exclusion, item.id()); });
    });
    return found;
}

SystemJunkController::Measurement SystemJunkController::measureItem(const SystemJunkItem& item,
                                                                    const std::vector<std::string>& exclusions,
                                                                    std::stop_token stop) {
    if (!item.identity.isDirectory()) {
        const auto record = FileIdentity::withParent(
            item.url, [](int parent, const std::string& name) { return Statx::at(parent, name); });
        if (!record) throw IdentityError::unavailable();
        const FileIdentity now = FileIdentity::fromStatx(*record);
        if (now.device != item.identity.device || now.inode != item.identity.inode) throw IdentityError::unavailable();
        return {static_cast<std::int64_t>(record->blocks * 512), false};
    }
    const auto store = VolumeScanner(0).scan(item.url, exclusions, {}, stop);
    Measurement measurement{store->aggregatedSize(store->root(), SizeMode::physical), false};
    // What a cleanup would remove must equal what is shown: a part left out makes the item partial.
    measurement.partial = std::any_of(exclusions.begin(), exclusions.end(), [&](const std::string& exclusion) {
        return FilePolicy::contains(item.id(), exclusion);
    });
    for (NodeID id = 0; id < store->count() && !measurement.partial; ++id)
        measurement.partial = store->flags(id).contains(FileFlags::unreadable);
    return measurement;
}

}  // namespace sorvel
