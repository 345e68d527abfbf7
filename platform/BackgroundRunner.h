// Runs a job away from the main thread: the application passes its thread pool, tests and command-line modes their
// own. The job must not touch what the main thread owns; it posts its answer through the main-thread executor.
#pragma once

#include <functional>

namespace sorvel {

using BackgroundRunner = std::function<void(std::function<void()> job)>;

}  // namespace sorvel
