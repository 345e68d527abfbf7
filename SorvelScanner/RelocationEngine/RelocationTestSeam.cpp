/*
 * Runs a callback at named points when built with SORVEL_TEST_HOOKS; otherwise setHook and reach
 * do nothing and available answers false.
 */
#include "RelocationTestSeam.h"

namespace sorvel::RelocationTestSeam {

#if defined(SORVEL_TEST_HOOKS)
namespace {
std::function<void(std::string_view)>& hook() {
    // Built on first use, so no static initialization order matters.
    static std::function<void(std::string_view)> callback;
    return callback;
}
}  // namespace

bool available() { return true; }
void setHook(std::function<void(std::string_view point)> callback) { hook() = std::move(callback); }
void reach(std::string_view point) {
    if (hook()) hook()(point);
}
#else
bool available() { return false; }
void setHook(std::function<void(std::string_view)>) {}
void reach(std::string_view) {}
#endif

}  // namespace sorvel::RelocationTestSeam
