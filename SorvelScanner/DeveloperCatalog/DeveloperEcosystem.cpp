/*
 * Gives each ecosystem its stored text and its display title, and turns stored text back into the
 * enum. Both directions use one table indexed by enumerator value, so the lookups need no switch.
 * The JSON functions go through the same lookups, so a value written as "rust" reads back as
 * DeveloperEcosystem::rust.
 */
#include "DeveloperEcosystem.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sorvel {

namespace {

struct EcosystemTexts {
    std::string_view raw;
    std::string_view title;
};

// Rows must follow the enumerator order: cmake has value 9, so its texts are in row 9. A missing
// row would still compile and leave empty views at the end.
constexpr std::array<EcosystemTexts, 18> texts = {{
    {"node", "Node.js"},
    {"flutter", "Flutter"},
    {"swift", "Swift package"},
    {"xcode", "Xcode"},
    {"cocoapods", "CocoaPods"},
    {"carthage", "Carthage"},
    {"rust", "Rust"},
    {"gradle", "Gradle"},
    {"maven", "Maven"},
    {"cmake", "CMake"},
    {"python", "Python"},
    {"dotnet", ".NET"},
    {"elixir", "Elixir"},
    {"zig", "Zig"},
    {"terraform", "Terraform"},
    {"platformio", "PlatformIO"},
    {"haskell", "Haskell"},
    {"php", "PHP"},
}};

}  // namespace

std::string_view rawValue(DeveloperEcosystem ecosystem) { return texts[static_cast<size_t>(ecosystem)].raw; }
std::string_view title(DeveloperEcosystem ecosystem) { return texts[static_cast<size_t>(ecosystem)].title; }

std::optional<DeveloperEcosystem> developerEcosystem(std::string_view raw) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].raw == raw) return static_cast<DeveloperEcosystem>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, DeveloperEcosystem ecosystem) { json = std::string(rawValue(ecosystem)); }

void from_json(const nlohmann::json& json, DeveloperEcosystem& ecosystem) {
    auto parsed = developerEcosystem(json.get<std::string>());
    // Throwing before the assignment leaves the caller's value unchanged.
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown developer ecosystem", &json);
    ecosystem = *parsed;
}

}  // namespace sorvel
