#include "DriveLane.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace sorvel {

struct DriveLane::State {
    explicit State(MainThreadExecutor& executor) : executor(executor) {}

    MainThreadExecutor& executor;  // touched only while `ended` is false, under the mutex
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> next;
    bool running = false;
    bool started = false;
    bool ended = false;
};

DriveLane::DriveLane(MainThreadExecutor& executor) : state_(std::make_shared<State>(executor)) {}

DriveLane::~DriveLane() {
    const std::lock_guard lock(state_->mutex);
    state_->ended = true;
    state_->next.reset();
    state_->wake.notify_all();
}

void DriveLane::request(Job job) {
    const std::lock_guard lock(state_->mutex);
    state_->next = std::move(job);
    if (!state_->started) {
        state_->started = true;
        // Detached: a thread stuck in a drive's call cannot be joined, and the owner does not wait for it.
        std::thread([state = state_] { serve(state); }).detach();
    }
    state_->wake.notify_all();
}

bool DriveLane::idle() const {
    const std::lock_guard lock(state_->mutex);
    return !state_->running && !state_->next;
}

void DriveLane::serve(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&] { return state->ended || state->next; });
        if (state->ended) return;
        Job job = std::move(*state->next);
        state->next.reset();
        state->running = true;
        lock.unlock();
        Answer answer;
        try {
            answer = job();
        } catch (...) {
            // A job catches its own failures; one that did not has nothing to say.
        }
        job = nullptr;  // what it holds goes here, off the main thread
        lock.lock();
        // Posted in the same hold as `running` ends, so an idle lane has its answers queued already.
        if (!state->ended && answer) state->executor.post(std::move(answer));
        state->running = false;
    }
}

}  // namespace sorvel
