// The first-run guide's steps, its two questions' answers, the stored form of those answers and the personal plan
// built from them.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

enum class SorvelOnboardingStep { welcome, goal, pains, plan, preferences, permissions, scanning, results };

namespace SorvelOnboardingSteps {
inline constexpr std::array<SorvelOnboardingStep, 8> allCases{
    SorvelOnboardingStep::welcome,  SorvelOnboardingStep::goal,        SorvelOnboardingStep::pains,
    SorvelOnboardingStep::plan,     SorvelOnboardingStep::preferences, SorvelOnboardingStep::permissions,
    SorvelOnboardingStep::scanning, SorvelOnboardingStep::results};
}

constexpr int rawValue(SorvelOnboardingStep step) { return static_cast<int>(step); }
std::optional<SorvelOnboardingStep> onboardingStep(int rawValue);
// The name the step counter shows.
std::string_view progressName(SorvelOnboardingStep step);

enum class SorvelOnboardingGoal {
    freeSpaceFast,
    stopFullWarnings,
    developerClutter,
    unusedApps,
    bigAndDuplicateFiles,
    stayTidy
};

enum class SorvelOnboardingPain { unsureWhatsSafe, appLeftovers, cachesAndLogs, developerTools, duplicates, bigFiles };

namespace SorvelOnboardingGoals {
inline constexpr std::array<SorvelOnboardingGoal, 6> allCases{
    SorvelOnboardingGoal::freeSpaceFast,        SorvelOnboardingGoal::stopFullWarnings,
    SorvelOnboardingGoal::developerClutter,     SorvelOnboardingGoal::unusedApps,
    SorvelOnboardingGoal::bigAndDuplicateFiles, SorvelOnboardingGoal::stayTidy};
}
namespace SorvelOnboardingPains {
inline constexpr std::array<SorvelOnboardingPain, 6> allCases{
    SorvelOnboardingPain::unsureWhatsSafe, SorvelOnboardingPain::appLeftovers, SorvelOnboardingPain::cachesAndLogs,
    SorvelOnboardingPain::developerTools,  SorvelOnboardingPain::duplicates,   SorvelOnboardingPain::bigFiles};
}

std::string_view rawValue(SorvelOnboardingGoal goal);
std::string_view rawValue(SorvelOnboardingPain pain);
// Exact, case-sensitive match of a stored value; anything else is no goal.
std::optional<SorvelOnboardingGoal> onboardingGoal(std::string_view stored);
bool suggestsFullScan(SorvelOnboardingGoal goal);

struct SorvelOnboardingPlanRow {
    std::string need;
    std::string feature;
    std::string detail;
    std::string symbol;

    const std::string& id() const { return feature; }
    bool operator==(const SorvelOnboardingPlanRow&) const = default;
};

SorvelOnboardingPlanRow planRow(SorvelOnboardingGoal goal);
SorvelOnboardingPlanRow planRow(SorvelOnboardingPain pain);
// The goal's row first, then the chosen pains in table order; a row of a feature already listed joins its need.
std::vector<SorvelOnboardingPlanRow> onboardingPlan(std::optional<SorvelOnboardingGoal> goal,
                                                    const std::set<SorvelOnboardingPain>& pains);

namespace SorvelOnboardingStored {
inline constexpr std::string_view goalKey = "onboardingGoal";
inline constexpr std::string_view painsKey = "onboardingPains";
inline constexpr std::string_view resumeAtAccessKey = "onboardingResumeAtAccess";
inline constexpr std::string_view scanSystemJunkKey = "scanSystemJunk";

std::set<SorvelOnboardingPain> parsePains(std::string_view stored);
std::string storedPains(const std::set<SorvelOnboardingPain>& pains);
// The stored pains with one pain added or removed, in the canonical form.
std::string toggledPains(std::string_view stored, SorvelOnboardingPain pain);
}  // namespace SorvelOnboardingStored

}  // namespace sorvel
