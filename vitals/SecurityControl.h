// The four security settings whose state the overview reads, each with its status tool, texts and links.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

enum class SecurityControl { fileVault, firewall, gatekeeper, systemIntegrity };

namespace SecurityControls {

// Every list of controls follows this order.
inline constexpr std::array<SecurityControl, 4> allCases = {SecurityControl::fileVault, SecurityControl::firewall,
                                                            SecurityControl::gatekeeper,
                                                            SecurityControl::systemIntegrity};

// The site the support pages are on.
inline constexpr std::string_view supportHost = "https://support.apple.com";

struct Command {
    std::string path;  // absolute
    std::vector<std::string> arguments;

    bool operator==(const Command&) const = default;
};

std::string_view rawValue(SecurityControl control);
std::optional<SecurityControl> fromRawValue(std::string_view raw);
inline std::string_view id(SecurityControl control) { return rawValue(control); }
std::string_view title(SecurityControl control);
Command command(SecurityControl control);
std::optional<std::string_view> settingsURL(SecurityControl control);
std::string_view explanation(SecurityControl control);
std::string supportURL(SecurityControl control);

}  // namespace SecurityControls

}  // namespace sorvel
