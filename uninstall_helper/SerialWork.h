// The administrator helper's work queue: removals run one at a time, in the order they came, on one thread of
// its own, whichever connection sent them. A sender waits for its answer only so long; a task given up on is
// cancelled: one still queued never starts, and a running one is asked to stop (its stop token), which a removal
// heeds before it deletes and between the entries it deletes. A task stuck in the kernel keeps the thread (and
// later ones wait behind it), but its sender is answered.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace sorvel {

class SerialWork {
public:
    using Task = std::function<std::string(std::stop_token)>;

    SerialWork();
    // Waits for the queue to run dry; a task that is stuck is left to end with the process.
    ~SerialWork();
    SerialWork(const SerialWork&) = delete;
    SerialWork& operator=(const SerialWork&) = delete;

    // Runs `task` after every task queued before it and answers what it returned, or nothing when it had not
    // finished within `limit` of being queued; it is cancelled then.
    std::optional<std::string> run(Task task, std::chrono::steady_clock::duration limit);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace sorvel
