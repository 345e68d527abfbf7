#include "VolumeIDs.h"

#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "model/FileIdentity.h"
#include "model/ParentFolderCache.h"
#include "platform/Statx.h"

#include <optional>

namespace sorvel::JunkMeasuring {

std::string VolumeIDs::of(const FileURL& url) {
    if (url.path == "/") return ReviewPlan::volumeID(url);
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    const auto read = [](int parent, const std::string& name) {
        const auto status = Statx::at(parent, name);
        if (!status) throw IdentityError::unavailable();
        // Without a mount id the device alone cannot tell bind mounts apart: nothing to match by.
        return status->mountID ? std::optional(Key{status->device, *status->mountID}) : std::nullopt;
    };
    const std::optional<Key> key = folders_ ? folders_->withParent(url, read) : FileIdentity::withParent(url, read);
    if (!key) return ReviewPlan::volumeID(url);
    if (const auto found = known_.find(*key); found != known_.end()) return found->second;
    return known_.emplace(*key, ReviewPlan::volumeID(url)).first->second;
}

}  // namespace sorvel::JunkMeasuring
