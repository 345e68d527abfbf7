#include "FilesAhead.h"

#include "MeasuringRun.h"
#include "MeasuringUtilities.h"
#include "WorkerPool.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace sorvel::JunkMeasuring {

LocationFacts locationFacts(const RunInputs& inputs, const JunkScanTarget& target) {
    LocationFacts facts;
    facts.target = &target;
    for (const std::string& id : target.ownerBundleIDs())
        if (inputs.request.runningBundleIDs.contains(id)) facts.runningOwners.insert(id);
    std::string storage;
    std::set<std::string> required =
        inputs.requirements.requiredProcesses(NormalizedPath::normalize(target.url().path, storage));
    required.insert(target.processes().begin(), target.processes().end());
    facts.runningTools = runningTools(inputs.request.runningProcesses.names, required);
    facts.toolChecksIncomplete = !required.empty() && !inputs.request.runningProcesses.complete;
    return facts;
}

UVPlacement uvPlacement(const RunInputs& inputs, const JunkScanTarget& target) {
    std::string storage;
    const std::string_view path = NormalizedPath::normalize(target.url().path, storage);
    UVPlacement placement;
    placement.inside = JunkRules::coversKey(inputs.uvCache.key(), path);
    placement.holds = !placement.inside && JunkRules::coversKey(path, inputs.uvCache.key());
    return placement;
}

bool setUpPolicy(FilePolicy& policy, const JunkScanTarget& target) {
    // A copy of the whole policy for each location cost more than measuring a single file.
    const auto only = [&](bool applies) {
        return applies ? std::vector<std::string>{target.url().path} : std::vector<std::string>{};
    };
    bool changed = false;
    if (std::vector<std::string> roots = only(target.cacheDomain()); policy.cleanupCacheRoots() != roots) {
        policy.setCleanupCacheRoots(std::move(roots));
        changed = true;
    }
    if (std::vector<std::string> roots = only(target.developerLocation); policy.developerRoots() != roots) {
        policy.setDeveloperRoots(std::move(roots));
        changed = true;
    }
    return changed;
}

FileReading readFile(const JunkScanTarget& target, const FileIdentity& identity, const StatxRecord* status,
                     const FilePolicy& policy, ParentFolderCache& folders, LocationFacts facts, UVPlacement uv,
                     SiblingPlaces* siblings) {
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
        if (siblings)
            siblings->validate(policy, url, identity);
        else
            policy.validate(url, identity);
    } catch (const std::exception& failure) {
        reading.refusal = failure.what();  // every error of the policy is a refusal of this file
    }
    if (!reading.refusal && (uv.inside || uv.holds) && identity.links >= 2) reading.refusal = hardLinkText;
    reading.facts = std::move(facts);
    return reading;
}

// What the readers share: two batches, the one the run measures and the next, which the pool's jobs read meanwhile.
// A job that starts after its batch was done finds no work and returns; one that starts after the run ended finds
// the state abandoned.
struct FilesAhead::State {
    struct Lane {
        FilePolicy policy;
        ParentFolderCache folders;
        JunkScanContext context;
        SiblingPlaces siblings;  // of `policy` as it is now
    };
    struct Slot {
        WalksAhead::Identity read;
        std::optional<FileReading> reading;  // a regular file measured
        double seconds = 0;
    };
    // Locations [from, to), chunks handed out from `next`, `done` of them read.
    struct Batch {
        std::vector<Slot> slots = std::vector<Slot>(batchSize);
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t next = 0;
        std::size_t done = 0;

        bool covers(std::size_t index) const { return index >= from && index < to; }
    };

    State(std::vector<const JunkScanTarget*> targets, RunInputs inputs, const FilePolicy& policy,
          const JunkScanContext& context)
        : targets(std::move(targets)), inputs(inputs), policy(policy), context(context) {}

    std::unique_ptr<Lane> takeLane() {
        {
            std::lock_guard guard(lock);
            if (!idle.empty()) {
                std::unique_ptr<Lane> lane = std::move(idle.back());
                idle.pop_back();
                return lane;
            }
        }
        auto lane = std::unique_ptr<Lane>(new Lane{policy, {}, context, {}});
        lane->context.folders = &lane->folders;
        return lane;
    }

    void read(Lane& lane, Slot& slot, std::size_t index) {
        const double start = context.now();
        const JunkScanTarget& target = *targets[index];
        // A location the gate guards is left to the run, which reads it in its turn: the gate gives up on a kind at
        // the first of its reads that goes unanswered, and refuses the kind's later reads.
        if (context.gate && context.gate->kind(target.url())) return;
        WalksAhead::Identity& read = slot.read;
        read.read = true;
        try {
            read.status = lane.context.status(target.url());
            read.value = read.status ? FileIdentity::fromStatx(*read.status) : lane.context.identity(target.url());
        } catch (...) {
            read.error = std::current_exception();
        }
        if (read.error || !read.value.isRegular()) return;
        try {
            if (setUpPolicy(lane.policy, target)) lane.siblings.forget();
            slot.reading =
                readFile(target, read.value, read.status ? &*read.status : nullptr, lane.policy, lane.folders,
                         locationFacts(inputs, target), uvPlacement(inputs, target), &lane.siblings);
        } catch (...) {
            // Whatever else fails is the run's to meet, on its own thread, as it measures the file itself.
            slot.reading.reset();
        }
        slot.seconds = context.now() - start;
    }

    // A chunk of either batch not handed out yet, the earlier batch first; false when there is none.
    bool claim(Batch*& batch, std::size_t& begin, std::size_t& end) {
        if (abandoned) return false;
        Batch* first = &batches[0];
        Batch* second = &batches[1];
        if (second->from < first->from) std::swap(first, second);
        for (Batch* candidate : {first, second}) {
            if (candidate->next >= candidate->to) continue;
            batch = candidate;
            begin = candidate->next;
            end = std::min(candidate->to, begin + chunkSize);
            candidate->next = end;
            return true;
        }
        return false;
    }

    // Reads chunks until none is left, or, given `only`, until that batch has none left.
    void work(Lane& lane, const Batch* only = nullptr) {
        for (;;) {
            Batch* batch = nullptr;
            std::size_t begin = 0;
            std::size_t end = 0;
            {
                std::lock_guard guard(lock);
                if (only && only->next >= only->to) return;
                if (!claim(batch, begin, end)) return;
            }
            for (std::size_t i = begin; i < end; ++i)
                if (!context.cancelled()) read(lane, batch->slots[i - batch->from], i);
            std::lock_guard guard(lock);
            batch->done += end - begin;
            if (batch->done == batch->to - batch->from) changed.notify_all();
        }
    }

    void help() {
        {
            std::lock_guard guard(lock);
            if (abandoned || std::none_of(batches.begin(), batches.end(), [](const Batch& b) { return b.next < b.to; }))
                return;
            ++active;
        }
        std::unique_ptr<Lane> lane = takeLane();
        work(*lane);
        std::lock_guard guard(lock);
        idle.push_back(std::move(lane));
        --active;
        changed.notify_all();
    }

    // Sets `batch` up for [from, to); the caller holds the lock and no reader holds a chunk of it.
    void open(Batch& batch, std::size_t from) {
        batch.from = from;
        batch.to = std::min(targets.size(), from + batchSize);
        batch.next = from;
        batch.done = 0;
        for (std::size_t i = 0; i < batch.to - batch.from; ++i) batch.slots[i] = Slot{};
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
    std::array<Batch, 2> batches;
    std::size_t current = 0;  // the batch the run measures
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
    if (state.batches[state.current].covers(index)) return;
    State::Batch* batch = nullptr;
    bool opened = false;
    {
        std::lock_guard guard(state.lock);
        const std::size_t other = 1 - state.current;
        opened = !state.batches[other].covers(index);
        if (opened) state.open(state.batches[other], index);
        state.current = other;
        batch = &state.batches[other];
    }
    if (opened) askHelpers();
    // What the pool has not read of it yet is read here.
    std::unique_ptr<State::Lane> lane = state.takeLane();
    state.work(*lane, batch);
    {
        std::unique_lock guard(state.lock);
        state.idle.push_back(std::move(lane));
        state.changed.wait(guard, [&] { return batch->done == batch->to - batch->from; });
    }
    for (std::size_t i = batch->from; i < batch->to; ++i) {
        State::Slot& slot = batch->slots[i - batch->from];
        if (slot.reading && !walks.supply(i, std::move(slot.read))) slot.reading.reset();
    }
    walks.readOnlyBefore(batch->to);
    if (batch->to >= state.targets.size()) return;
    // The next batch is read by the pool while the run measures this one.
    {
        std::lock_guard guard(state.lock);
        state.open(state.batches[1 - state.current], batch->to);
    }
    askHelpers();
}

void FilesAhead::askHelpers() {
    // Ahead of the walks queued: the run waits for these.
    const std::size_t helpers = std::min(helpers_, WorkerPool::shared().size());
    for (std::size_t i = 0; i < helpers; ++i) WorkerPool::shared().submitFirst([state = state_] { state->help(); });
}

std::optional<FileReading> FilesAhead::take(std::size_t index) {
    State::Batch& batch = state_->batches[state_->current];
    if (!batch.covers(index)) return std::nullopt;
    State::Slot& slot = batch.slots[index - batch.from];
    std::optional<FileReading> reading = std::move(slot.reading);
    slot.reading.reset();
    return reading;
}

double FilesAhead::seconds(std::size_t index) const {
    const State::Batch& batch = state_->batches[state_->current];
    return batch.covers(index) ? batch.slots[index - batch.from].seconds : 0;
}

}  // namespace sorvel::JunkMeasuring
