// Runs `work` on one of the owner's worker threads and hands its result, or what it threw, to `done` through
// `post` (a lifetime's poster), so that `done` runs on the main thread and only while the owner lives. The owner's
// workers are joined when it goes, so no job outlives what it reads.
#pragma once

#include "platform/WorkerThreads.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace sorvel {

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
