// Saves of the Home scan's comparison history, one at a time, each numbered when it is asked for.
#pragma once

#include <cstdint>
#include <mutex>

namespace sorvel {

struct HomeHistorySaves {
    std::mutex mutex;
    std::uint64_t asked = 0;  // main thread
    std::uint64_t written = 0;  // under `mutex`
};

}  // namespace sorvel
