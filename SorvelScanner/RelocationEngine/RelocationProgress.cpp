/*
 * Turns byte counts into a capped fraction, maps stages to text and back, and carries a stop
 * request between threads: cancel sets a flag under the mutex, and the next check throws.
 */
#include "RelocationProgress.h"

#include <algorithm>

namespace sorvel {

double RelocationProgress::fraction() const {
    if (bytesTotal <= 0) return 0;
    // Dividing as doubles keeps the fractional part: 50 of 200 bytes gives 0.25, while 250 of 200
    // is held at 1.
    return std::min(1.0, static_cast<double>(bytesDone) / static_cast<double>(bytesTotal));
}

std::string_view rawValue(RelocationProgress::Stage stage) {
    switch (stage) {
    case RelocationProgress::Stage::checking: return "checking";
    case RelocationProgress::Stage::copying: return "copying";
    case RelocationProgress::Stage::verifying: return "verifying";
    case RelocationProgress::Stage::switching: return "switching";
    case RelocationProgress::Stage::returning: break;
    }
    return "returning";
}

std::optional<RelocationProgress::Stage> relocationProgressStage(std::string_view raw) {
    // Matching reuses rawValue, so a new stage must join this list too, or its text comes back as
    // nullopt.
    for (auto stage :
         {RelocationProgress::Stage::checking, RelocationProgress::Stage::copying, RelocationProgress::Stage::verifying,
          RelocationProgress::Stage::switching, RelocationProgress::Stage::returning})
        if (rawValue(stage) == raw) return stage;
    return std::nullopt;
}

void RelocationCancellation::cancel() {
    std::lock_guard guard(lock_);
    flag_ = true;
}

bool RelocationCancellation::isCancelled() const {
    std::lock_guard guard(lock_);
    return flag_;
}

void RelocationCancellation::check() const {
    if (isCancelled()) throw RelocationCancelled();
}

}  // namespace sorvel
