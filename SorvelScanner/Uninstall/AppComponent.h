// One removable piece of an app uninstall: the bundle or one of its places in the user's Library, with what the
// read-only check found about it.
#pragma once

#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct AppComponent {
    FileURL url;
    std::string title;  // the last path component
    // Removable: the manifest's regular-file bytes. Blocked: the item's own size when it is a regular file, else 0.
    std::int64_t bytes = 0;
    bool partial = false;  // blocked, so its contents were not measured
    FileIdentity identity;  // as read by the check
    std::optional<std::string> blockReason;  // "Not selected: " and why; nothing when it may be removed
    bool needsAdministrator = false;  // a root-owned bundle the privileged-removal rules accept
    std::optional<ReviewedItem> reviewedItem;  // the manifest the cleanup engine re-checks; nothing when blocked

    const std::string& id() const { return url.path; }

    bool operator==(const AppComponent&) const = default;
};

}  // namespace sorvel
