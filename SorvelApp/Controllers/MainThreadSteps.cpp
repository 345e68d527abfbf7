#include "MainThreadSteps.h"

#include <utility>

namespace sorvel {

std::function<void(std::function<void()>)> MainThreadSteps::mainThread() const {
    return [&executor = executor_, weak = std::weak_ptr(self_)](std::function<void()> step) {
        executor.post([weak, step = std::move(step)] {
            if (weak.lock()) step();
        });
    };
}

std::function<void(std::function<void()>)> MainThreadSteps::detacher() {
    return [this](std::function<void()> job) { workers_.start([job = std::move(job)](std::stop_token) { job(); }); };
}

}  // namespace sorvel
