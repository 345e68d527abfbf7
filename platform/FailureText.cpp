#include "FailureText.h"

namespace sorvel {

std::string failureText(const std::exception_ptr& error, std::string_view fallback) {
    if (!error) return std::string(fallback);  // rethrowing nothing is undefined
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return std::string(fallback);
    }
}

}  // namespace sorvel
