// How far a long step of a move has got, the flag with which the user stops it, and the error it then ends with.
#pragma once

#include "platform/SorvelError.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct RelocationProgress {
    enum class Stage { checking, copying, verifying, switching, returning };

    Stage stage = Stage::checking;
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;
    std::string currentName;

    // bytesDone / bytesTotal capped at 1; 0 when the total is not positive.
    double fraction() const;

    bool operator==(const RelocationProgress&) const = default;
};

std::string_view rawValue(RelocationProgress::Stage stage);
std::optional<RelocationProgress::Stage> relocationProgressStage(std::string_view raw);

// The step's report of its advance, called on the step's own thread.
using RelocationProgressHandler = std::function<void(const RelocationProgress&)>;
// A file operation's report: bytes done since its previous report for this file, and the file's name.
using RelocationByteProgress = std::function<void(std::int64_t delta, const std::string& name)>;
// Called with a fixed label after each recorded step; a RelocationSimulatedCrash thrown from it stops the step
// exactly there, as if the process had ended.
using RelocationCheckpoint = std::function<void(std::string_view label)>;

// The user stopped a step.
class RelocationCancelled : public SorvelError {
public:
    RelocationCancelled() : SorvelError("Move cancelled. Nothing changed on this Mac.") {}
};

// Shared between the interface, which cancels, and the running step, which checks between units of work. Once
// cancelled it stays cancelled.
class RelocationCancellation {
public:
    void cancel();
    bool isCancelled() const;
    // Throws RelocationCancelled once cancelled.
    void check() const;

private:
    mutable std::mutex lock_;
    bool flag_ = false;
};

// The check of an optional cancellation.
inline void checkRelocationCancellation(const RelocationCancellation* cancellation) {
    if (cancellation) cancellation->check();
}

}  // namespace sorvel
