// The error a cancelled operation ends with; callers pass it on so that the whole operation stops.
#pragma once

#include "platform/SorvelError.h"

#include <exception>
#include <stop_token>

namespace sorvel {

class CancellationError : public SorvelError {
public:
    CancellationError() : SorvelError("The operation was cancelled.") {}

    bool isCancellation() const noexcept override { return true; }
};

// Throws CancellationError when a stop was requested; the cooperative check between items.
inline void checkCancellation(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

// True when `error` says the work was stopped, it did not fail: a CancellationError, or another error that says
// so of itself (a scan cancelled once under way).
inline bool isCancellationError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SorvelError& failure) {
        return failure.isCancellation();
    } catch (...) {
        return false;
    }
}

}  // namespace sorvel
