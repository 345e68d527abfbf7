#include "GiveBackSchedule.h"

namespace sorvel {

void GiveBackSchedule::ask(Clock::time_point now) {
    asked_ = true;
    quietSince_ = now;
}

void GiveBackSchedule::busyStarted() { ++busy_; }

void GiveBackSchedule::busyEnded(Clock::time_point now) {
    if (busy_ > 0) --busy_;
    quietSince_ = now;
}

bool GiveBackSchedule::takeDue(Clock::time_point now) {
    if (!asked_ || busy_ > 0 || now < quietSince_ + quiet) return false;
    asked_ = false;
    return true;
}

std::optional<GiveBackSchedule::Clock::time_point> GiveBackSchedule::nextLook() const {
    if (!asked_ || busy_ > 0) return std::nullopt;
    return quietSince_ + quiet;
}

}  // namespace sorvel
