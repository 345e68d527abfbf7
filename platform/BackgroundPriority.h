// Background threads step back for the interface thread: on a busy or small machine a scan's workers would
// otherwise take the cores the event loop needs to answer a click or draw a result.
#pragma once

namespace sorvel::BackgroundPriority {

// How far below the process's own priority background work runs (nice steps).
inline constexpr int niceSteps = 10;

// Lowers the calling thread to the process's priority lowered by `niceSteps` (at most to the lowest), once: calling
// it again on the same thread changes nothing. Threads it starts afterwards inherit the lower priority.
void lowerCallingThread();

}  // namespace sorvel::BackgroundPriority
