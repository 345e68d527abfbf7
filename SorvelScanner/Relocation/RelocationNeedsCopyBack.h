// Rollback's refusal when the drive copy changed since the move: only a move back keeps those changes.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class RelocationNeedsCopyBack : public SorvelError {
public:
    RelocationNeedsCopyBack()
        : SorvelError("You changed things on the drive since the move. Move back copies those changes to this Mac.") {}
};

}  // namespace sorvel
