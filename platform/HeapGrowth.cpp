#include "HeapGrowth.h"

#include "platform/GiveBackSchedule.h"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace sorvel::HeapGrowth {

namespace {

struct GiveBack {
    std::mutex mutex;
    std::condition_variable changed;
    GiveBackSchedule schedule;
    bool threadRuns = false;
    // Held while the pages go back.
    std::mutex handing;
};

// Never destroyed: the detached thread may still wait on it as the process exits.
GiveBack& giveBack() {
    static auto* const state = new GiveBack;
    return *state;
}

void handBackWhenDue() {
    GiveBack& state = giveBack();
    std::unique_lock lock(state.mutex);
    while (state.schedule.asked()) {
        if (state.schedule.takeDue(GiveBackSchedule::Clock::now())) {
            lock.unlock();
            {
                const std::lock_guard handing(state.handing);
                ::malloc_trim(0);
            }
            lock.lock();
        } else if (const auto look = state.schedule.nextLook()) {
            state.changed.wait_until(lock, *look);
        } else {
            state.changed.wait(lock);
        }
    }
    state.threadRuns = false;
}

}  // namespace

void useLargeSteps() {
    ::mallopt(M_TOP_PAD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 64);
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_MXFAST, 0);
}

void giveBackFreePages() {
    GiveBack& state = giveBack();
    const std::lock_guard lock(state.mutex);
    state.schedule.ask(GiveBackSchedule::Clock::now());
    state.changed.notify_all();
    if (state.threadRuns) return;
    try {
        std::thread(handBackWhenDue).detach();
        state.threadRuns = true;
    } catch (const std::system_error&) {
        // No thread to spare: the pages stay until the next time.
    }
}

Busy::Busy() {
    GiveBack& state = giveBack();
    const std::lock_guard lock(state.mutex);
    state.schedule.busyStarted();
}

Busy::~Busy() {
    if (!holds_) return;
    GiveBack& state = giveBack();
    const std::lock_guard lock(state.mutex);
    state.schedule.busyEnded(GiveBackSchedule::Clock::now());
    state.changed.notify_all();
}

Busy::Busy(Busy&& other) noexcept : holds_(std::exchange(other.holds_, false)) {}

Busy& Busy::operator=(Busy&& other) noexcept {
    if (this != &other) {
        Busy ending(std::move(*this));
        holds_ = std::exchange(other.holds_, false);
    }
    return *this;
}

void waitWhileGivingBack() { const std::lock_guard handing(giveBack().handing); }

}  // namespace sorvel::HeapGrowth
