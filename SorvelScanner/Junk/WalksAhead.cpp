#include "WalksAhead.h"

#include "WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace sorvel::JunkMeasuring {

// What the walks share with the pool's jobs, which may outlive the WalksAhead that queued them: a job that
// starts after it ended finds the state abandoned and returns at once.
struct WalksAhead::State {
    struct Slot {
        enum class Phase { queued, running, done } phase = Phase::queued;
        std::shared_ptr<NodeStore> tree;
        std::exception_ptr error;
        std::vector<ScanProgress> reports;
        double seconds = 0;
    };
    struct Forward {
        std::stop_source* own;
        void operator()() const { own->request_stop(); }
    };

    State(std::vector<const FileURL*> roots, std::vector<std::string> exclusions, const JunkScanContext& caller)
        : roots(std::move(roots)), exclusions(std::move(exclusions)), slots(this->roots.size()), context(caller) {
        context.stop = own.get_token();
        forward.emplace(caller.stop, Forward{&own});
    }

    // Runs the walk of `index` on this thread unless another has started it; false then.
    bool run(std::size_t index) {
        Slot& slot = slots[index];
        {
            std::lock_guard guard(lock);
            if (abandoned || slot.phase != Slot::Phase::queued) return false;
            slot.phase = Slot::Phase::running;
            ++running;
        }
        std::shared_ptr<NodeStore> tree;
        std::exception_ptr error;
        std::vector<ScanProgress> reports;  // the walk's own calls come one at a time
        const double start = context.now();
        try {
            tree = context.walk(*roots[index], exclusions, [&](const ScanProgress& p) { reports.push_back(p); });
        } catch (...) {
            error = std::current_exception();
        }
        const double seconds = context.now() - start;
        std::lock_guard guard(lock);
        slot.tree = std::move(tree);
        slot.error = std::move(error);
        slot.reports = std::move(reports);
        slot.seconds = seconds;
        slot.phase = Slot::Phase::done;
        --running;
        changed.notify_all();
        return true;
    }

    const std::vector<const FileURL*> roots;  // borrowed: read only before the walks are abandoned
    const std::vector<std::string> exclusions;
    std::vector<Slot> slots;
    std::mutex lock;
    std::condition_variable changed;
    bool abandoned = false;
    int running = 0;
    std::stop_source own;  // ends the walks with the run, and with the caller's stop
    JunkScanContext context;  // the caller's, stopped by `own`
    std::optional<std::stop_callback<Forward>> forward;
};

WalksAhead::WalksAhead(std::vector<const FileURL*> roots, std::vector<std::string> exclusions,
                       const JunkScanContext& context, std::int64_t inFlight)
    : state_(std::make_shared<State>(std::move(roots), std::move(exclusions), context)),
      identities_(state_->roots.size()),
      readLimit_(state_->roots.size()),
      inFlight_(std::max<std::int64_t>(1, inFlight)) {}

WalksAhead::~WalksAhead() {
    std::unique_lock guard(state_->lock);
    state_->abandoned = true;
    state_->own.request_stop();
    state_->changed.wait(guard, [&] { return state_->running == 0; });
}

void WalksAhead::reach(std::size_t index) {
    std::int64_t held = 0;
    {
        // Trees of locations passed without being taken (files, failures) are not kept.
        std::lock_guard guard(state_->lock);
        for (std::size_t i = released_; i < index; ++i)
            if (state_->slots[i].phase == State::Slot::Phase::done) state_->slots[i].tree.reset();
        released_ = std::max(released_, index);
        for (std::size_t i = index; i < submitted_; ++i)
            if (const auto& tree = state_->slots[i].tree) held += tree->count();
    }
    const std::size_t ahead = static_cast<std::size_t>(held < heldNodesLimit ? inFlight_ * farAhead : inFlight_);
    const std::size_t end = std::min({state_->slots.size(), index + ahead, readLimit_});
    for (; submitted_ < end; ++submitted_) {
        Identity& read = identities_[submitted_];
        if (!read.read) {
            read.read = true;
            try {
                const FileURL& root = *state_->roots[submitted_];
                read.status = state_->context.status(root);
                read.value = read.status ? FileIdentity::fromStatx(*read.status) : state_->context.identity(root);
            } catch (...) {
                read.error = std::current_exception();
            }
        }
        // A file has nothing to walk: a job would cost more than measuring it.
        if (!read.error && read.value.isDirectory())
            WorkerPool::shared().submit([state = state_, i = submitted_] { state->run(i); });
    }
}

FileIdentity WalksAhead::identity(std::size_t index) {
    if (index >= submitted_) reach(index);
    const Identity& read = identities_[index];
    if (read.error) std::rethrow_exception(read.error);
    return read.value;
}

WalksAhead::Walk WalksAhead::take(std::size_t index, const ScanProgressFunction& progress) {
    reach(index);
    const double start = state_->context.now();
    State::Slot& slot = state_->slots[index];
    if (!state_->run(index)) {
        std::unique_lock guard(state_->lock);
        state_->changed.wait(guard, [&] { return slot.phase == State::Slot::Phase::done; });
    }
    Walk walk;
    std::exception_ptr error;
    std::vector<ScanProgress> reports;
    {
        std::lock_guard guard(state_->lock);
        walk.tree = std::move(slot.tree);
        walk.seconds = slot.seconds;
        error = std::move(slot.error);
        reports = std::move(slot.reports);
    }
    walk.waitedSeconds = state_->context.now() - start;
    if (progress)
        for (const ScanProgress& report : reports) progress(report);
    if (error) std::rethrow_exception(error);
    return walk;
}

}  // namespace sorvel::JunkMeasuring
