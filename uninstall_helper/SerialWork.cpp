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
    std::deque<std::packaged_task<std::string()>> tasks;
    bool stopping = false;
    bool abandoned = false;  // a sender stopped waiting: its task may never end

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            queued.wait(lock, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty()) return;
            auto task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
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
    std::packaged_task<std::string()> packaged(std::move(task));
    auto answer = packaged.get_future();
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(packaged));
    }
    state_->queued.notify_all();
    if (answer.wait_for(limit) == std::future_status::ready) return answer.get();
    std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
    return std::nullopt;
}

}  // namespace sorvel
