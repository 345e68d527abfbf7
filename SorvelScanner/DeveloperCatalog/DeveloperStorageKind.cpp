/*
 * Maps storage kinds to stored text and display title through one table, and answers two policy
 * questions about a kind: whether it starts out selected and whether it may be cleaned. Reading
 * JSON searches the same table that writing uses, so the two stay in step.
 */
#include "DeveloperStorageKind.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sorvel {

namespace {

struct KindTexts {
    std::string_view raw;
    std::string_view title;
};

// The row position is the enumerator's numeric value, so reordering either side alone would
// mislabel kinds. The raw texts end up in JSON, and renaming one makes older data fail to load.
constexpr std::array<KindTexts, 8> kindTexts = {{
    {"rebuilds", "Rebuilds automatically"},
    {"downloads", "Downloads again"},
    {"logs", "Old logs"},
    {"oldVersions", "Old version"},
    {"dependencies", "Reinstall to restore"},
    {"buildOutput", "Rebuilds on next build"},
    {"review", "Check first"},
    {"managed", "Managed by its tool"},
}};

}  // namespace

std::string_view rawValue(DeveloperStorageKind kind) { return kindTexts[static_cast<size_t>(kind)].raw; }
std::string_view title(DeveloperStorageKind kind) { return kindTexts[static_cast<size_t>(kind)].title; }

// A kind not named here, such as review or oldVersions, starts unselected even though cleanable()
// accepts it.
bool selectedByDefault(DeveloperStorageKind kind) {
    return kind == DeveloperStorageKind::rebuilds || kind == DeveloperStorageKind::downloads ||
           kind == DeveloperStorageKind::logs;
}

bool cleanable(DeveloperStorageKind kind) { return kind != DeveloperStorageKind::managed; }

std::optional<DeveloperStorageKind> developerStorageKind(std::string_view raw) {
    for (size_t i = 0; i < kindTexts.size(); ++i)
        if (kindTexts[i].raw == raw) return static_cast<DeveloperStorageKind>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, DeveloperStorageKind kind) { json = std::string(rawValue(kind)); }

// Text must match a raw value exactly, so "Logs" throws while "logs" is accepted.
void from_json(const nlohmann::json& json, DeveloperStorageKind& kind) {
    auto parsed = developerStorageKind(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown developer storage kind", &json);
    kind = *parsed;
}

}  // namespace sorvel
