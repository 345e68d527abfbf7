// One app or folder that could move, identified by its path.
#pragma once

#include "SorvelScanner/RelocationEngine/RelocationCandidate.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct RelocationItem {
    FileURL url;
    RelocationCandidate candidate;
    std::optional<std::int64_t> bytes;  // nil until measured, and for ever for a blocked item
    bool running = false;  // apps only

    const std::string& id() const { return url.path; }
    bool operator==(const RelocationItem&) const = default;
};

}  // namespace sorvel
