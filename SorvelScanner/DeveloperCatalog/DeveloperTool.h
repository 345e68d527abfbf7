// The tool families that developer storage locations belong to; the Developer screen groups by them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class DeveloperTool {
    xcode,
    simulators,
    swiftPackages,
    android,
    flutter,
    node,
    python,
    rust,
    go,
    packageManagers,
    homebrew,
    containers,
    editors,
    jetbrains,
    testBrowsers,
    aiTools,
};

inline constexpr std::array<DeveloperTool, 16> allDeveloperTools = {
    DeveloperTool::xcode,           DeveloperTool::simulators, DeveloperTool::swiftPackages,
    DeveloperTool::android,         DeveloperTool::flutter,    DeveloperTool::node,
    DeveloperTool::python,          DeveloperTool::rust,       DeveloperTool::go,
    DeveloperTool::packageManagers, DeveloperTool::homebrew,   DeveloperTool::containers,
    DeveloperTool::editors,         DeveloperTool::jetbrains,  DeveloperTool::testBrowsers,
    DeveloperTool::aiTools,
};

// The case name; also the tool's id.
std::string_view rawValue(DeveloperTool tool);
// Exactly a case name, case-sensitive.
std::optional<DeveloperTool> developerTool(std::string_view raw);

std::string_view title(DeveloperTool tool);
std::string_view summary(DeveloperTool tool);

void to_json(nlohmann::json& json, DeveloperTool tool);
void from_json(const nlohmann::json& json, DeveloperTool& tool);  // throws on unknown text

}  // namespace sorvel
