#include "MainThreadSteps.h"

#include <utility>

namespace sorvel {

std::function<void(std::function<void()>)> MainThreadSteps::mainThread() const {
    return [&executor = executor_, alive = std::weak_ptr<int>(lifetime_)](std::function<void()> step) {
        executor.post([alive, step = std::move(step)] {
            if (!alive.expired()) step();
        });
    };
}

std::function<void(std::function<void()>)> MainThreadSteps::detacher() {
    return [this](std::function<void()> job) { workers_.start([job = std::move(job)](std::stop_token) { job(); }); };
}

}  // namespace sorvel
