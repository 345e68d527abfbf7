// The build systems whose project output the project walk recognises.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

// The implicit values, from node = 0 to php = 17, index the text table in the source file.
// Inserting or moving a case means making the same change there, or later cases take on a
// neighbour's texts.
enum class DeveloperEcosystem {
    node,
    flutter,
    swift,
    xcode,
    cocoapods,
    carthage,
    rust,
    gradle,
    maven,
    cmake,
    python,
    dotnet,
    elixir,
    zig,
    terraform,
    platformio,
    haskell,
    php,
};

// A new case must be added here by hand and the size raised. If only the size grows, the spare
// element is value-initialised to 0 and node appears twice.
inline constexpr std::array<DeveloperEcosystem, 18> allDeveloperEcosystems = {
    DeveloperEcosystem::node,       DeveloperEcosystem::flutter,   DeveloperEcosystem::swift,
    DeveloperEcosystem::xcode,      DeveloperEcosystem::cocoapods, DeveloperEcosystem::carthage,
    DeveloperEcosystem::rust,       DeveloperEcosystem::gradle,    DeveloperEcosystem::maven,
    DeveloperEcosystem::cmake,      DeveloperEcosystem::python,    DeveloperEcosystem::dotnet,
    DeveloperEcosystem::elixir,     DeveloperEcosystem::zig,       DeveloperEcosystem::terraform,
    DeveloperEcosystem::platformio, DeveloperEcosystem::haskell,   DeveloperEcosystem::php,
};

std::string_view rawValue(DeveloperEcosystem ecosystem);
// Exactly a case name, case-sensitive.
std::optional<DeveloperEcosystem> developerEcosystem(std::string_view raw);

// The view points at a string literal, so it stays valid for the whole run.
std::string_view title(DeveloperEcosystem ecosystem);

void to_json(nlohmann::json& json, DeveloperEcosystem ecosystem);
// A JSON value that is not a string fails earlier, with the library's type error.
void from_json(const nlohmann::json& json, DeveloperEcosystem& ecosystem);  // throws on unknown text

}  // namespace sorvel
