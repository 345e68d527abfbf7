// The long-job form of the background runner: work that lasts as long as a scan runs here, each job a thread of its
// own, stoppable, and every one stopped and joined when the owner goes, so no job outlives what it reports to. Like
// a BackgroundRunner job, it reports back through its owner's `lifetime_.poster(executor)`.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace sorvel {

class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    // Requests every stop and waits for every job.
    ~WorkerThreads();

    // Runs `work` on a new thread; the answer stops it. Any thread. The thread steps back (BackgroundPriority) unless
    // `stepBack` is false: then it keeps the starting thread's priority, for work a person waits on that mostly waits
    // on the disk, which a busy machine would otherwise starve.
    std::stop_source start(std::function<void(std::stop_token)> work, bool stepBack = true);

private:
    struct Worker {
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread;
    };

    std::mutex mutex_;
    std::list<Worker> workers_;
};

// Runs `work` on one of the owner's workers and hands its result, or what it threw, to `done` through `post` (a
// lifetime's poster), so that `done` runs on the main thread and only while the owner lives.
template <typename Result>
void runOffMainThread(WorkerThreads& workers, std::function<void(std::function<void()>)> post,
                      std::function<Result()> work,
                      std::function<void(std::optional<Result>, std::exception_ptr)> done) {
    workers.start([post = std::move(post), work = std::move(work), done = std::move(done)](std::stop_token) {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        post([done, result = std::move(result), error]() mutable { done(std::move(result), error); });
    });
}

}  // namespace sorvel
