// The refusal of a reviewed action: one reason text, which is exactly what the user reads.
#pragma once

#include "platform/SorvelError.h"

#include <string>
#include <utility>

namespace sorvel {

class ReviewFailure : public SorvelError {
public:
    explicit ReviewFailure(std::string reason) : SorvelError(reason), reason_(std::move(reason)) {}

    const std::string& reason() const noexcept { return reason_; }
    // Two failures differ only by their text.
    bool operator==(const ReviewFailure& other) const { return reason_ == other.reason_; }

private:
    std::string reason_;
};

}  // namespace sorvel
