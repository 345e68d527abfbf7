// One progress report of the developer storage scan: its stage, how far it got and what it found so far.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct DeveloperScanProgress {
    enum class Stage { locating, projects, measuring, finishing };

    Stage stage = Stage::locating;
    int completed = 0;
    int total = 0;  // 0 while not yet counted
    std::int64_t foundBytes = 0;
    std::optional<std::string> current = std::nullopt;  // the place being worked on

    bool operator==(const DeveloperScanProgress&) const = default;
};

std::string_view rawValue(DeveloperScanProgress::Stage stage);
// Exactly a case name, case-sensitive.
std::optional<DeveloperScanProgress::Stage> developerScanStage(std::string_view raw);

}  // namespace sorvel
