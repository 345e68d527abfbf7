#include "SerialWork.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace sorvel {

// Shared with the worker thread, which may outlive the queue when a task never ends.
struct SerialWork::State {
    std::mutex mutex;
    std::condition_variable queued;
    struct Queued {
        std::packaged_task<std::string(std::stop_token)> task;
        std::stop_source stop;
    };
    std::deque<Queued> tasks;
    bool stopping = false;
    bool abandoned = false;  // a sender stopped waiting: its task may never end

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty()) return;
            auto next = std::move(tasks.front());
            tasks.pop_front();
            // Its sender gave up on it before it started: nobody waits for it, and nothing of it runs.
            if (next.stop.stop_requested()) continue;
            lock.unlock();
            next.task(next.stop.get_token());
            lock.lock();
        }
    }
};

SerialWork::SerialWork() : state_(std::make_shared<State>()) {
    worker_ = std::thread([state = state_] { state->work(); });
}

SerialWork::~SerialWork() {
    bool abandoned = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        abandoned = state_->abandoned;
    }
    state_->queued.notify_all();
    // Every sender has its answer by now, unless it gave up on one: only then can a task still be running.
    if (abandoned)
        worker_.detach();
    else
        worker_.join();
}

std::optional<std::string> SerialWork::run(Task task, std::chrono::steady_clock::duration limit) {
    std::packaged_task<std::string(std::stop_token)> packaged(std::move(task));
    auto answer = packaged.get_future();
    std::stop_source stop;
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back({std::move(packaged), stop});
    }
    state_->queued.notify_all();
    if (answer.wait_for(limit) == std::future_status::ready) return answer.get();
    std::lock_guard lock(state_->mutex);
    // Under the lock: the worker either has not taken the task yet and drops it, or runs it with the stop asked.
    stop.request_stop();
    state_->abandoned = true;
    return std::nullopt;
}

}  // namespace sorvel
