// Why the administrator helper cannot start safely. It then logs the reason and exits with status 78 (EX_CONFIG)
// before it listens.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class HelperSetupError : public SorvelError {
public:
    using SorvelError::SorvelError;

    static constexpr int exitStatus = 78;
};

}  // namespace sorvel
