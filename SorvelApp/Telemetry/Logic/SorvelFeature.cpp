/*
 * Maps features to their wire texts and back by position. The table, the enum and allCases must
 * share one order: onboardingWelcome is case 10, so entry 10 is "onboarding_welcome".
 */
#include "SorvelFeature.h"

#include <cstddef>

namespace sorvel {

namespace {
constexpr std::array<std::string_view, 13> featureRawValues{
    "overview", "explore",  "applications",       "cleanup",           "duplicates",     "developer", "ssd", "activity",
    "history",  "settings", "onboarding_welcome", "onboarding_access", "onboarding_scan"};
}

std::string_view rawValue(SorvelFeature value) { return featureRawValues[static_cast<std::size_t>(value)]; }

std::optional<SorvelFeature> sorvelFeature(std::string_view rawValue) {
    // The index found in the table selects the case in allCases.
    for (std::size_t i = 0; i < featureRawValues.size(); ++i) {
        if (featureRawValues[i] == rawValue) return SorvelFeatures::allCases[i];
    }
    return std::nullopt;
}

}  // namespace sorvel
