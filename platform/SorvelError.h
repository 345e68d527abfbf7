// The one base of every failure that reaches a user: what() is the text they read.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace sorvel {

class SorvelError : public std::runtime_error {
public:
    explicit SorvelError(const std::string& userText) : std::runtime_error(userText) {}

    // True when the work was stopped rather than failed.
    virtual bool isCancellation() const noexcept { return false; }
};

// Whether `error` holds an error of type `Error`.
template <typename Error>
bool isError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace sorvel
