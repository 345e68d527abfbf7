// Where the analytics client sends its batches: the https address stored under the user default
// "telemetryEndpoint". None is stored by default, and then no event ever leaves the machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel {
class UserDefaults;
}

namespace sorvel::AnalyticsEndpoint {

inline constexpr std::string_view defaultsKey = "telemetryEndpoint";

// The address, without surrounding white space, when it is "https://" (scheme in any case) followed by a
// host, holds no credentials and only printable ASCII; nothing otherwise.
std::optional<std::string> acceptable(std::string_view address);

// acceptable() of the text stored now; nothing when none is stored.
std::optional<std::string> configured(const UserDefaults& defaults);

}  // namespace sorvel::AnalyticsEndpoint
