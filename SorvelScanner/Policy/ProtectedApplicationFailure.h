// An application bundle that belongs to root: only the administrator helper may remove it.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class ProtectedApplicationFailure : public SorvelError {
public:
    ProtectedApplicationFailure()
        : SorvelError("Installed with administrator rights. Sorvel needs its administrator helper to remove it.") {}
};

}  // namespace sorvel
