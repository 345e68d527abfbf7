/*
 * Examines the path itself without following a symbolic link, so a dangling link there still
 * counts as present.
 */
#include "VendorUninstallResult.h"

#include <sys/stat.h>

#include <cerrno>

namespace sorvel::VendorUninstall {

VendorUninstallResult check(const FileURL& bundle) {
    struct stat status {};
    if (::lstat(bundle.path.c_str(), &status) == 0) return VendorUninstallResult::present;
    return errno == ENOENT ? VendorUninstallResult::removed : VendorUninstallResult::unavailable;
}

}  // namespace sorvel::VendorUninstall
