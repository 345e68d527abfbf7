// The result class of one item handed to the cleanup engine.
#pragma once

#include <string_view>

namespace sorvel {

enum class CleanupStatus {
    deleted,  // the item was removed
    blocked,  // a check refused it before anything changed
    failed,  // removal was tried and failed; the item is unchanged
    unconfirmed,  // removal may have changed the item, or its result could not be confirmed
    cancelled,  // the run stopped before the item was changed
};

std::string_view rawValue(CleanupStatus status);

}  // namespace sorvel
