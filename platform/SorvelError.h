// The one base of every failure that reaches a user: what() is the text they read.
#pragma once

#include <stdexcept>
#include <string>

namespace sorvel {

class SorvelError : public std::runtime_error {
public:
    explicit SorvelError(const std::string& userText) : std::runtime_error(userText) {}
};

}  // namespace sorvel
