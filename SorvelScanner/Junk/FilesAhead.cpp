#include "FilesAhead.h"

#include "MeasuringRun.h"
#include "MeasuringUtilities.h"
#include "WorkerPool.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace sorvel::JunkMeasuring {

LocationFacts locationFacts(const RunInputs& inputs, const JunkScanTarget& target) {
    LocationFacts facts;
    facts.target = &target;
    for (const std::string& id : target.ownerBundleIDs())
        if (inputs.request.runningBundleIDs.contains(id)) facts.runningOwners.insert(id);
    std::set<std::string> required = inputs.requirements.requiredProcesses(target.url());
    required.insert(target.processes().begin(), target.processes().end());
    facts.runningTools = runningTools(inputs.request.runningProcesses.names, required);
    facts.toolChecksIncomplete = !required.empty() && !inputs.request.runningProcesses.complete;
    return facts;
}

UVPlacement uvPlacement(const RunInputs& inputs, const JunkScanTarget& target) {
    const NormalizedPath path(PathComponents::trimmed(target.url().path));
    UVPlacement placement;
    placement.inside = inputs.uvCache.key() == path.key() || inputs.uvCache.covers(path.key());
    placement.holds = !placement.inside && path.covers(inputs.uvCache.key());
    return placement;
}

void setUpPolicy(FilePolicy& policy, const JunkScanTarget& target) {
    // A copy of the whole policy for each location cost more than measuring a single file.
    const auto only = [&](bool applies) {
        return applies ? std::vector<std::string>{target.url().path} : std::vector<std::string>{};
    };
    if (std::vector<std::string> roots = only(target.cacheDomain()); policy.cleanupCacheRoots() != roots)
        policy.setCleanupCacheRoots(std::move(roots));
    if (std::vector<std::string> roots = only(target.developerLocation); policy.developerRoots() != roots)
        policy.setDeveloperRoots(std::move(roots));
}

FileReading readFile(const JunkScanTarget& target, const FileIdentity& identity, const StatxRecord* status,
                     const FilePolicy& policy, ParentFolderCache& folders, LocationFacts facts, UVPlacement uv) {
    const FileURL& url = target.url();
    FileReading reading;
    // The status the identity was made from was read relative to the parent without following links: its blocks
    // are the allocated size of that very identity, with no second read to compare.
    try {
        reading.allocated =
            status ? allocatedBytes(*status) : folders.withParent(url, [&](int parent, const std::string& name) {
                return allocatedSizeIfUnchanged(parent, name, identity);
            });
    } catch (...) {
        reading.sizeError = std::current_exception();
        return reading;
    }
    try {
        reading.unchanged = folders.read(url) == identity;
    } catch (const IdentityError&) {
        reading.unchanged = false;
    }
    try {
        policy.validate(url, identity);
    } catch (const std::exception& failure) {
        reading.refusal = failure.what();  // every error of the policy is a refusal of this file
    }
    if (!reading.refusal && (uv.inside || uv.holds) && identity.links >= 2) reading.refusal = hardLinkText;
    reading.facts = std::move(facts);
    return reading;
}

// What the batch's readers share. A pool job that starts after its batch was done finds no work and returns; one
// that starts after the run ended finds the state abandoned.
struct FilesAhead::State {
    struct Lane {
        FilePolicy policy;
        ParentFolderCache folders;
        JunkScanContext context;
    };
    struct Slot {
        WalksAhead::Identity read;
        bool known = false;  // read by the walks before the batch
        std::optional<FileReading> reading;  // a regular file measured
        double seconds = 0;
    };

    State(std::vector<const JunkScanTarget*> targets, RunInputs inputs, const FilePolicy& policy,
          const JunkScanContext& context)
        : targets(std::move(targets)), inputs(inputs), policy(policy), context(context), slots(batchSize) {}

    std::unique_ptr<Lane> takeLane() {
        {
            std::lock_guard guard(lock);
            if (!idle.empty()) {
                std::unique_ptr<Lane> lane = std::move(idle.back());
                idle.pop_back();
                return lane;
            }
        }
        auto lane = std::unique_ptr<Lane>(new Lane{policy, {}, context});
        lane->context.folders = &lane->folders;
        return lane;
    }

    void read(Lane& lane, Slot& slot, std::size_t index) {
        const double start = context.now();
        const JunkScanTarget& target = *targets[index];
        WalksAhead::Identity& read = slot.read;
        if (!slot.known) {
            read.read = true;
            try {
                read.status = lane.context.status(target.url());
                read.value = read.status ? FileIdentity::fromStatx(*read.status) : lane.context.identity(target.url());
            } catch (...) {
                read.error = std::current_exception();
            }
        }
        if (read.error || !read.value.isRegular()) return;
        try {
            setUpPolicy(lane.policy, target);
            slot.reading = readFile(target, read.value, read.status ? &*read.status : nullptr, lane.policy,
                                    lane.folders, locationFacts(inputs, target), uvPlacement(inputs, target));
        } catch (...) {
            // Whatever else fails is the run's to meet, on its own thread, as it measures the file itself.
            slot.reading.reset();
        }
        slot.seconds = context.now() - start;
    }

    // Reads chunks of the batch until none is left.
    void work(Lane& lane) {
        for (;;) {
            std::size_t begin = 0;
            std::size_t end = 0;
            {
                std::lock_guard guard(lock);
                if (abandoned || next >= to) return;
                begin = next;
                end = std::min(to, next + chunkSize);
                next = end;
            }
            for (std::size_t i = begin; i < end; ++i)
                if (!context.cancelled()) read(lane, slots[i - from], i);
            std::lock_guard guard(lock);
            done += end - begin;
            if (done == to - from) changed.notify_all();
        }
    }

    void help() {
        {
            std::lock_guard guard(lock);
            if (abandoned || next >= to) return;
            ++active;
        }
        std::unique_ptr<Lane> lane = takeLane();
        work(*lane);
        std::lock_guard guard(lock);
        idle.push_back(std::move(lane));
        --active;
        changed.notify_all();
    }

    const std::vector<const JunkScanTarget*> targets;
    const RunInputs inputs;
    const FilePolicy policy;  // the run's as it was at the start, never changed
    const JunkScanContext context;
    std::mutex lock;
    std::condition_variable changed;
    bool abandoned = false;
    int active = 0;  // pool jobs reading
    std::vector<std::unique_ptr<Lane>> idle;
    // The batch: locations [from, to), chunks handed out from `next`, `done` of them read.
    std::vector<Slot> slots;
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t next = 0;
    std::size_t done = 0;
};

FilesAhead::FilesAhead(std::vector<const JunkScanTarget*> targets, RunInputs inputs, const FilePolicy& policy,
                       const JunkScanContext& context, std::size_t helpers)
    : state_(std::make_shared<State>(std::move(targets), inputs, policy, context)), helpers_(helpers) {}

FilesAhead::~FilesAhead() {
    std::unique_lock guard(state_->lock);
    state_->abandoned = true;
    state_->changed.wait(guard, [&] { return state_->active == 0; });
    state_->idle.clear();  // their kept folders are closed with the run
}

void FilesAhead::reach(std::size_t index, WalksAhead& walks) {
    State& state = *state_;
    if (index >= state.from && index < state.to) return;
    {
        std::lock_guard guard(state.lock);
        state.from = index;
        state.to = std::min(state.targets.size(), index + batchSize);
        state.next = index;
        state.done = 0;
        for (std::size_t i = index; i < state.to; ++i) {
            State::Slot& slot = state.slots[i - index];
            slot.reading.reset();
            slot.seconds = 0;
            const WalksAhead::Identity* known = walks.known(i);
            slot.known = known != nullptr;
            slot.read = known ? *known : WalksAhead::Identity{};
        }
    }
    const std::size_t chunks = (state.to - state.from + chunkSize - 1) / chunkSize;
    const std::size_t helpers = std::min({helpers_, chunks > 0 ? chunks - 1 : 0, WorkerPool::shared().size()});
    // The run waits for these: ahead of the walks queued.
    for (std::size_t i = 0; i < helpers; ++i) WorkerPool::shared().submitFirst([state = state_] { state->help(); });
    std::unique_ptr<State::Lane> lane = state.takeLane();
    state.work(*lane);
    {
        std::unique_lock guard(state.lock);
        state.idle.push_back(std::move(lane));
        state.changed.wait(guard, [&] { return state.done == state.to - state.from; });
    }
    for (std::size_t i = state.from; i < state.to; ++i) {
        State::Slot& slot = state.slots[i - state.from];
        if (slot.reading && !slot.known) walks.supply(i, std::move(slot.read));
    }
}

std::optional<FileReading> FilesAhead::take(std::size_t index) {
    State& state = *state_;
    if (index < state.from || index >= state.to) return std::nullopt;
    State::Slot& slot = state.slots[index - state.from];
    std::optional<FileReading> reading = std::move(slot.reading);
    slot.reading.reset();
    return reading;
}

double FilesAhead::seconds(std::size_t index) const {
    const State& state = *state_;
    if (index < state.from || index >= state.to) return 0;
    return state.slots[index - state.from].seconds;
}

}  // namespace sorvel::JunkMeasuring
