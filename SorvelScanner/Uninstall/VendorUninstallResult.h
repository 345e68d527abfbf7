// The state of an app bundle after the user came back from its vendor's uninstaller.
#pragma once

#include "platform/FileURL.h"

namespace sorvel {

enum class VendorUninstallResult {
    present,  // the bundle still exists
    removed,  // it is gone
    unavailable,  // its state cannot be read
};

namespace VendorUninstall {

// One lstat of the bundle's path: found, missing (ENOENT) or unreadable.
VendorUninstallResult check(const FileURL& bundle);

}  // namespace VendorUninstall

}  // namespace sorvel
