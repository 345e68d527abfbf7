// One running application as the desktop reports it: process, names and bundle, and how it presents itself.
#pragma once

#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct RunningApplication {
    // regular: a windowed app; accessory: a status or menu-bar app; prohibited: background only.
    enum class ActivationPolicy { regular, accessory, prohibited };

    std::int32_t processID = 0;
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    std::optional<FileURL> bundleURL;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // When the process started (clock ticks since boot): with the process id, the process that was seen.
    std::uint64_t startTime = 0;

    bool operator==(const RunningApplication&) const = default;
};

namespace RunningApplications {

// The current user's processes that run from inside an application bundle (".app"), one per bundle, in
// process order. Never fails; unreadable processes are left out.
std::vector<RunningApplication> list();
// The outermost ".app" folder on an executable's path, or nothing.
std::optional<std::string> enclosingBundle(std::string_view executable);

}  // namespace RunningApplications

}  // namespace sorvel
