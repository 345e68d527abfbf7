// One place the developer scan found, before it is measured: what found it, what it holds, and why it stays.
#pragma once

#include "DeveloperArtifactHit.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperLocationRule.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperStorageKind.h"
#include "platform/FileURL.h"

#include <chrono>
#include <optional>
#include <string>

namespace sorvel::DeveloperScan {

// A catalogue place has a rule, a project's build output an artifact hit, a Claude Code version neither.
struct Located {
    FileURL url = {};
    std::optional<DeveloperLocationRule> rule = std::nullopt;
    std::optional<DeveloperArtifactHit> artifact = std::nullopt;
    DeveloperStorageKind kind = DeveloperStorageKind::rebuilds;
    std::string name = {};  // becomes the measuring target's owner
    std::optional<std::string> note = std::nullopt;
    std::optional<std::chrono::system_clock::time_point> lastChanged = std::nullopt;
    std::optional<std::string> keepReason = std::nullopt;  // shown, never cleaned, and why

    // Only cleanable places are measured as junk targets; the others are look-only.
    bool cleanable() const { return kind != DeveloperStorageKind::managed && !keepReason; }

    bool operator==(const Located&) const = default;
};

}  // namespace sorvel::DeveloperScan
