// Why a reviewed deletion stopped once it had begun, whether it removed anything, and whether permission was refused.
#pragma once

#include "platform/SorvelError.h"

#include <string>

namespace sorvel {

class DeletionFailure : public SorvelError {
public:
    DeletionFailure(bool removedContents, std::string reason, bool permissionDenied = false)
        : SorvelError(reason),
          removedContents_(removedContents),
          reason_(std::move(reason)),
          permissionDenied_(permissionDenied) {}

    bool removedContents() const noexcept { return removedContents_; }
    const std::string& reason() const noexcept { return reason_; }
    bool permissionDenied() const noexcept { return permissionDenied_; }
    void setPermissionDenied(bool denied) noexcept { permissionDenied_ = denied; }

private:
    bool removedContents_;
    std::string reason_;
    bool permissionDenied_;
};

}  // namespace sorvel
