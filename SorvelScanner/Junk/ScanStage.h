// The stages of a Home scan: three for a junk scan, four for a deep scan.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class ScanStage { applications = 0, discovery = 1, measuringJunk = 2, measuringStorage = 3 };

namespace ScanStages {

inline constexpr std::array<ScanStage, 4> allCases{ScanStage::applications, ScanStage::discovery,
                                                   ScanStage::measuringJunk, ScanStage::measuringStorage};

constexpr int rawValue(ScanStage stage) { return static_cast<int>(stage); }
constexpr int step(ScanStage stage) { return rawValue(stage) + 1; }
constexpr int count(bool deep) { return deep ? 4 : 3; }
constexpr std::optional<ScanStage> fromRawValue(int raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ScanStage>(raw);
}
std::string_view title(ScanStage stage);

}  // namespace ScanStages

}  // namespace sorvel
