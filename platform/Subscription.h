// One observation, ended when its owner destroys it (or calls cancel()); the observed object may go first.
#pragma once

#include <functional>
#include <utility>

namespace sorvel {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    // Ends the observation now; later calls do nothing.
    void cancel() {
        if (auto end = std::exchange(cancel_, nullptr)) end();
    }
    void reset() { cancel(); }

private:
    std::function<void()> cancel_;
};

}  // namespace sorvel
