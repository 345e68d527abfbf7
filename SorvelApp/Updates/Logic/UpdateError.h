// A failed update step, with the text the user reads.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class UpdateError : public SorvelError {
public:
    using SorvelError::SorvelError;
};

}  // namespace sorvel
