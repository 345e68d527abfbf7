// An app or folder judged for a move: its kind and name, and the first reason why it must stay.
#pragma once

#include "SorvelScanner/Relocation/RelocationKind.h"
#include "platform/FileURL.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct RelocationCandidate {
    FileURL url;
    RelocationKind kind = RelocationKind::folder;
    std::string name;
    std::optional<std::string> bundleID;
    std::optional<std::string> blockedReason;
    std::vector<std::string> warnings;

    bool operator==(const RelocationCandidate&) const = default;
};

}  // namespace sorvel
