/*
 * Wraps each job for the workers; the job never sees their stop token.
 */
#include "MainThreadSteps.h"

#include <utility>

namespace sorvel {

std::function<void(std::function<void()>)> MainThreadSteps::detacher() {
    return [this](std::function<void()> job) { workers_.start([job = std::move(job)](std::stop_token) { job(); }); };
}

}  // namespace sorvel
