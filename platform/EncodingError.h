// A value that cannot be written as JSON (a NaN or infinite number), with Foundation's user text.
#pragma once

#include "SorvelError.h"

#include <string>

namespace sorvel {

class EncodingError : public SorvelError {
public:
    explicit EncodingError(std::string debugDescription)
        : SorvelError("The data couldn\u2019t be written because it isn\u2019t in the correct format."),
          debugDescription_(std::move(debugDescription)) {}

    const std::string& debugDescription() const { return debugDescription_; }

private:
    std::string debugDescription_;
};

}  // namespace sorvel
