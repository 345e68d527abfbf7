// The application's one-operation lock: only one file operation (a cleanup, a move to or from an
// external drive, a tool command, an update's installation...) runs at a time. Beginning an operation
// hands back a token; only that token ends it. Qt-free and safe to use from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

class OperationLock {
public:
    // Proof of holding the lock; unique in the process, so a token of an earlier operation or of
    // another lock never ends the current one.
    class Token {
    public:
        bool operator==(const Token&) const = default;

    private:
        friend class OperationLock;
        explicit Token(std::uint64_t value) : value_(value) {}
        std::uint64_t value_;
    };

    struct State {
        bool busy = false;
        // The status text of an operation that is not a cleanup; none for a cleanup run.
        std::optional<std::string> label = std::nullopt;
        bool operator==(const State&) const = default;
    };

    using Observer = std::function<void(const State& now)>;
    using LogSink = std::function<void(std::string_view line)>;

    explicit OperationLock(LogSink log = systemLog);
    OperationLock(const OperationLock&) = delete;
    OperationLock& operator=(const OperationLock&) = delete;

    // Takes the lock; nothing (and no change) while another operation holds it.
    std::optional<Token> begin(std::optional<std::string> label = std::nullopt);
    // Releases the lock when the token is the holder's and answers true; any other token is ignored,
    // logged, and answers false.
    bool end(const Token& token);

    bool busy() const;
    std::optional<std::string> label() const;
    State state() const;

    // The one observer, told of every change in the order the changes happened, on the thread that
    // made the change. It may begin and end operations itself.
    void setObserver(Observer observer);

    static void systemLog(std::string_view line);

private:
    void changed(const State& now);

    LogSink log_;
    // Held from a change until its observer has returned, so observers see the changes in order.
    std::recursive_mutex sequence_;
    mutable std::mutex mutex_;
    State state_;
    std::optional<std::uint64_t> holder_;
    Observer observer_;
};

}  // namespace sorvel
