// The product area a usage event belongs to: the application's sections and the other places that report usage.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class SorvelFeature {
    overview,
    explore,
    applications,
    cleanup,
    duplicates,
    developer,
    ssd,
    activity,
    history,
    settings,
    onboardingWelcome,
    onboardingAccess,
    onboardingScan
};

// The text sent for the case.
std::string_view rawValue(SorvelFeature value);
// Exactly one of the raw values (letter case significant, nothing trimmed); nothing for any other text.
std::optional<SorvelFeature> sorvelFeature(std::string_view rawValue);

namespace SorvelFeatures {

// Declaration order.
inline constexpr std::array<SorvelFeature, 13> allCases{
    SorvelFeature::overview,      SorvelFeature::explore,           SorvelFeature::applications,
    SorvelFeature::cleanup,       SorvelFeature::duplicates,        SorvelFeature::developer,
    SorvelFeature::ssd,           SorvelFeature::activity,          SorvelFeature::history,
    SorvelFeature::settings,      SorvelFeature::onboardingWelcome, SorvelFeature::onboardingAccess,
    SorvelFeature::onboardingScan};

}  // namespace SorvelFeatures

}  // namespace sorvel
