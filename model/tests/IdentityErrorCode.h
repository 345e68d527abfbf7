// The code of the IdentityError an action throws, for tests of the identity readers.
#pragma once

#include "model/IdentityError.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel::testing {

// A test failure, and invalidPath, when the action throws no IdentityError.
inline IdentityError::Code identityErrorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const IdentityError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no IdentityError";
    return IdentityError::Code::invalidPath;
}

}  // namespace sorvel::testing
