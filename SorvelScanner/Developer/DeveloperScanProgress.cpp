/*
 * Turns progress stages into text and back through one table, whose order must match the Stage
 * enumerators because both directions use the table index as the enum value.
 */
#include "DeveloperScanProgress.h"

#include <array>
#include <cstddef>

namespace sorvel {

namespace {

constexpr std::array<std::string_view, 4> stageNames = {"locating", "projects", "measuring", "finishing"};

}  // namespace

std::string_view rawValue(DeveloperScanProgress::Stage stage) { return stageNames[static_cast<std::size_t>(stage)]; }

std::optional<DeveloperScanProgress::Stage> developerScanStage(std::string_view raw) {
    for (std::size_t i = 0; i < stageNames.size(); ++i)
        if (stageNames[i] == raw) return static_cast<DeveloperScanProgress::Stage>(i);
    return std::nullopt;
}

}  // namespace sorvel
