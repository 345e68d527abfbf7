// A seam of test builds only (the build option SORVEL_TEST_HOOKS): a callback the engine runs at named points of a
// removal, so that a test can change a tree between the check and the removal, as another program could. A build
// without the option never calls it.
#pragma once

#include <functional>
#include <string_view>

namespace sorvel::RelocationTestSeam {

// Whether this build runs the hook at all.
bool available();
// Sets (or, given nothing, clears) the callback; not for use while an operation runs.
void setHook(std::function<void(std::string_view point)> hook);
// Runs the callback with `point`, when this build has the seam and one is set.
void reach(std::string_view point);

}  // namespace sorvel::RelocationTestSeam
