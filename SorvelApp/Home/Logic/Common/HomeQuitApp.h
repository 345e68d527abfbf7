// One open app a Home cleanup would ask to quit, with the findings' bytes that wait for it.
#pragma once

#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct HomeQuitApp {
    std::int32_t id = 0;  // the process identifier
    std::string name;
    // The bundle whose icon the interface shows; absent when the app has no bundle location.
    std::optional<FileURL> icon;
    std::set<std::string> identifiers;  // through which the app owns the findings assigned to it
    std::int64_t bytes = 0;
    // With the process identifier, the process the plan was made for: one started since is another app.
    std::uint64_t startTime = 0;

    bool operator==(const HomeQuitApp&) const = default;
};

}  // namespace sorvel
