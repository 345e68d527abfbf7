// Small pieces the manifest walks share: directory streams, nested-mount tests, manifest keys.
#pragma once

#include "platform/Statx.h"
#include "platform/UniqueDir.h"

#include <dirent.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::WalkSupport {

// The root entry's device and mount: every entry below must lie on the same mount.
struct RootMount {
    uint64_t device = 0;
    std::optional<uint64_t> mountID;
};

// A mount point below the root, a bind mount of the same file system included.
inline bool isNestedMount(const StatxRecord& record, const RootMount& root, bool isRootEntry) {
    if (record.device != root.device) return true;
    if (isRootEntry) return false;
    if (record.isMountRoot()) return true;
    return root.mountID && record.mountID && *record.mountID != *root.mountID;
}

inline std::string childKey(const std::string& parentKey, std::string_view name) {
    if (parentKey.empty()) return std::string(name);
    std::string key;
    key.reserve(parentKey.size() + 1 + name.size());  // one copy of the parent's key, however long
    key.append(parentKey);
    key.push_back('/');
    key.append(name);
    return key;
}

// The child's own name: its key with the parent's key and the "/" after it removed.
inline std::string childName(const std::string& parentKey, const std::string& childKey) {
    return parentKey.empty() ? childKey : childKey.substr(parentKey.size() + 1);
}

}  // namespace sorvel::WalkSupport
