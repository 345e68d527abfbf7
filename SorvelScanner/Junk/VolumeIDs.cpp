/*
 * Finds a volume's identity in two steps: the first overload reads the object's status through its
 * parent folder, the second uses that status as a cache key and asks ReviewPlan only on a miss.
 */
#include "VolumeIDs.h"

#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "model/FileIdentity.h"
#include "model/ParentFolderCache.h"
#include "platform/Statx.h"

namespace sorvel::JunkMeasuring {

std::string VolumeIDs::of(const FileURL& url) {
    if (url.path == "/") return ReviewPlan::volumeID(url);
    const auto read = [](int parent, const std::string& name) {
        const auto status = Statx::at(parent, name);
        if (!status) throw IdentityError::unavailable();
        return *status;
    };
    return of(url, folders_ ? folders_->withParent(url, read) : FileIdentity::withParent(url, read));
}

std::string VolumeIDs::of(const FileURL& url, const StatxRecord& status) {
    // Without a mount id the device alone cannot tell bind mounts apart: nothing to match by.
    if (url.path == "/" || !status.mountID) return ReviewPlan::volumeID(url);
    // Both numbers are needed, since two mounts can share a device number.
    const std::pair<std::uint64_t, std::uint64_t> key{status.device, *status.mountID};
    if (const auto found = known_.find(key); found != known_.end()) return found->second;
    // If volumeID throws, nothing is stored and the next call reads again.
    return known_.emplace(key, ReviewPlan::volumeID(url)).first->second;
}

}  // namespace sorvel::JunkMeasuring
