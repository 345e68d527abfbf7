#include "SorvelApp/Controllers/SessionWorkers.h"

#include <utility>

namespace sorvel {

std::string SessionWorkers::failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace sorvel
