// One running application as the desktop reports it: process, names and bundle, and how it presents itself.
#pragma once

#include "platform/FileURL.h"
#include "platform/SorvelError.h"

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

// The list of processes could not be read whole: a check that must not miss a running app cannot rely on it.
class RunningApplicationsUnreadable : public SorvelError {
public:
    using SorvelError::SorvelError;
};

namespace RunningApplications {

// The current user's processes that run from inside an application bundle (".app"), one per bundle, in
// process order; unreadable processes are left out. Never fails: when the list of processes cannot be read
// whole, what was read. For what is shown and for polls, which read again soon.
std::vector<RunningApplication> list();
// The same, whole, or RunningApplicationsUnreadable: for the checks before a file is moved or removed.
std::vector<RunningApplication> listWhole();
// The same among `processIDs` (processes started since a listing), one per bundle.
std::vector<RunningApplication> listAmong(const std::vector<std::int32_t>& processIDs);
// The outermost ".app" folder on an executable's path, or nothing.
std::optional<std::string> enclosingBundle(std::string_view executable);

}  // namespace RunningApplications

}  // namespace sorvel
