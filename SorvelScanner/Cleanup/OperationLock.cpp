/*
 * Grants one operation at a time and reports each change to an observer. `sequence_` is taken
 * before `mutex_` and held through the callback, which keeps reports in order; being recursive, it
 * lets the observer call begin() or end() on the same thread. `mutex_` covers only the state, so
 * readers don't wait for the observer.
 */
#include "SorvelScanner/Cleanup/OperationLock.h"

#include <syslog.h>

#include <atomic>

namespace sorvel {

namespace {
std::atomic<std::uint64_t> nextToken{1};
}

OperationLock::OperationLock(LogSink log) : log_(std::move(log)) {}

void OperationLock::systemLog(std::string_view line) {
    syslog(LOG_NOTICE, "OperationLock: %.*s", static_cast<int>(line.size()), line.data());
}

std::optional<OperationLock::Token> OperationLock::begin(std::optional<std::string> label) {
    std::lock_guard sequence(sequence_);
    State now;
    // A placeholder that is replaced before it can be returned; real tokens start at 1.
    Token token(0);
    {
        std::lock_guard guard(mutex_);
        if (state_.busy) return std::nullopt;
        token = Token(nextToken.fetch_add(1));
        holder_ = token.value_;
        state_ = State{true, std::move(label)};
        now = state_;
    }
    changed(now);
    return token;
}

bool OperationLock::end(const Token& token) {
    std::lock_guard sequence(sequence_);
    State now;
    {
        std::lock_guard guard(mutex_);
        if (!holder_ || *holder_ != token.value_) {
            // The sink runs with `mutex_` held, which is not recursive, so it must not call back
            // into this lock.
            if (log_)
                log_(state_.busy ? "end ignored: the token is not the holder's" : "end ignored: no operation runs");
            return false;
        }
        holder_.reset();
        state_ = State{};
        now = state_;
    }
    // Called once `mutex_` is released, so the observer can read the state.
    changed(now);
    return true;
}

bool OperationLock::busy() const {
    std::lock_guard guard(mutex_);
    return state_.busy;
}

std::optional<std::string> OperationLock::label() const {
    std::lock_guard guard(mutex_);
    return state_.label;
}

OperationLock::State OperationLock::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

void OperationLock::setObserver(Observer observer) {
    std::lock_guard sequence(sequence_);
    observer_ = std::move(observer);
}

void OperationLock::changed(const State& now) {
    // A copy: the observer may replace itself while it runs.
    if (Observer observer = observer_) observer(now);
}

}  // namespace sorvel
