// One background computation at a time for the latest request: starting another stops the running one,
// and a result reaches the main thread only while no later request was made and the owner still lives.
#pragma once

#include "platform/BackgroundRunner.h"
#include "platform/CancellationError.h"
#include "platform/MainThreadExecutor.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace sorvel {

class LatestTask {
public:
    LatestTask(MainThreadExecutor& executor, BackgroundRunner background)
        : executor_(executor), background_(std::move(background)), state_(std::make_shared<State>()) {}
    ~LatestTask() { cancel(); }
    LatestTask(const LatestTask&) = delete;
    LatestTask& operator=(const LatestTask&) = delete;

    // `work` runs in the background with a stop token; then, on the main thread and only for the latest
    // request, `done` receives the value or `failed` the error. A cancellation ends silently.
    template <class Result>
    void start(std::function<Result(std::stop_token)> work, std::function<void(Result)> done,
               std::function<void(std::exception_ptr)> failed = {}) {
        cancel();
        const std::uint64_t generation = ++state_->generation;
        std::stop_source stop;
        stop_ = stop;
        std::weak_ptr<State> weak = state_;
        MainThreadExecutor* executor = &executor_;
        background_([executor, weak, generation, stop, work = std::move(work), done = std::move(done),
                     failed = std::move(failed)]() mutable {
            std::optional<Result> value;
            std::exception_ptr error;
            try {
                value.emplace(work(stop.get_token()));
            } catch (const CancellationError&) {
                return;
            } catch (...) {
                error = std::current_exception();
            }
            executor->post([weak, generation, stop, value = std::move(value), error, done = std::move(done),
                            failed = std::move(failed)]() mutable {
                const auto state = weak.lock();
                if (!state || state->generation != generation || stop.stop_requested()) return;
                if (value) {
                    done(std::move(*value));
                } else if (failed) {
                    failed(error);
                }
            });
        });
    }

    // Stops the running computation; its result is never delivered.
    void cancel() {
        ++state_->generation;
        if (stop_) stop_->request_stop();
        stop_.reset();
    }

private:
    struct State {
        std::uint64_t generation = 0;
    };

    MainThreadExecutor& executor_;
    BackgroundRunner background_;
    std::shared_ptr<State> state_;
    std::optional<std::stop_source> stop_;
};

}  // namespace sorvel
