/*
 * Any one sign suffices: a path under either spelling of the system folder, or the restricted flag
 * in the stored identity.
 */
#include "InstalledApplication.h"

#include "FileFlagBits.h"

#include "SorvelScanner/Policy/FilePolicy.h"

namespace sorvel {

bool InstalledApplication::isSystemApplication() const {
    return FilePolicy::contains("/System", url.path) || FilePolicy::contains("/System/Volumes/Data/System", url.path) ||
           (identity.flags & FileFlagBits::restricted) != 0;
}

}  // namespace sorvel
