// Why a reviewed deletion stopped once it had begun, whether it removed anything, and whether permission was refused.
#pragma once

#include "platform/SorvelError.h"

#include <string>

namespace sorvel {

class DeletionFailure : public SorvelError {
public:
    DeletionFailure(bool removedContents, std::string reason, bool permissionDenied = false)
        : SorvelError(reason), _removedContents(removedContents), _reason(std::move(reason)),
          _permissionDenied(permissionDenied) {}

    bool removedContents() const noexcept { return _removedContents; }
    const std::string& reason() const noexcept { return _reason; }
    bool permissionDenied() const noexcept { return _permissionDenied; }
    void setPermissionDenied(bool denied) noexcept { _permissionDenied = denied; }

private:
    bool _removedContents;
    std::string _reason;
    bool _permissionDenied;
};

}  // namespace sorvel
