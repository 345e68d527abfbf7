// What removing a developer location costs, and whether it is offered for cleanup at all.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class DeveloperStorageKind {
    rebuilds,
    downloads,
    logs,
    oldVersions,
    dependencies,
    buildOutput,
    review,
    managed,  // owned by its tool: shown with guidance, never deleted
};

inline constexpr std::array<DeveloperStorageKind, 8> allDeveloperStorageKinds = {
    DeveloperStorageKind::rebuilds,    DeveloperStorageKind::downloads,    DeveloperStorageKind::logs,
    DeveloperStorageKind::oldVersions, DeveloperStorageKind::dependencies, DeveloperStorageKind::buildOutput,
    DeveloperStorageKind::review,      DeveloperStorageKind::managed,
};

std::string_view rawValue(DeveloperStorageKind kind);
// Exactly a case name, case-sensitive.
std::optional<DeveloperStorageKind> developerStorageKind(std::string_view raw);

std::string_view title(DeveloperStorageKind kind);
// Findings of rebuilds, downloads and logs start selected.
bool selectedByDefault(DeveloperStorageKind kind);
// Everything but managed storage may be cleaned.
bool cleanable(DeveloperStorageKind kind);

void to_json(nlohmann::json& json, DeveloperStorageKind kind);
void from_json(const nlohmann::json& json, DeveloperStorageKind& kind);  // throws on unknown text

}  // namespace sorvel
