// The one further owner, besides root, whose items an administrator-rights removal may take.
#pragma once

#include <cstdint>

namespace sorvel {

struct ProtectedBundleAccess {
    uint32_t user = 0;

    bool operator==(const ProtectedBundleAccess&) const = default;
};

}  // namespace sorvel
