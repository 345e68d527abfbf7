// The refusal of a reviewed action: one reason text, which is exactly what the user reads.
#pragma once

#include "platform/SorvelError.h"

#include <string>
#include <utility>

namespace sorvel {

class ReviewFailure : public SorvelError {
public:
    explicit ReviewFailure(std::string reason) : SorvelError(reason), _reason(std::move(reason)) {}

    const std::string& reason() const noexcept { return _reason; }
    // Two failures differ only by their text.
    bool operator==(const ReviewFailure& other) const { return _reason == other._reason; }

private:
    std::string _reason;
};

}  // namespace sorvel
