// The user's two consent switches in the user defaults, read afresh at every decision, and the first-run
// default of the usage-analytics switch.
#pragma once

#include <string_view>

namespace sorvel {
class UserDefaults;
}

namespace sorvel::TelemetryConsent {

inline constexpr std::string_view analyticsKey = "shareAnonymousAnalytics";
inline constexpr std::string_view crashDiagnosticsKey = "shareCrashDiagnostics";
// Written when onboarding finishes; its presence tells an installation that has been set up before.
inline constexpr std::string_view onboardingCompletedKey = "onboardingCompletedVersion";
// Set to bring the first-run guide back over the main window; the guide clears it when it finishes.
inline constexpr std::string_view onboardingReplayKey = "onboardingReplayRequested";

// When no value at all is stored under the analytics key, stores true for a new installation (no finished
// onboarding either) and false for one whose onboarding was finished without a choice. A stored value is
// never touched. Returns whether it stored.
bool storeFirstRunDefault(UserDefaults& defaults);

// The switches as stored now; an absent value reads as off.
bool analyticsAllowed(const UserDefaults& defaults);
bool crashDiagnosticsAllowed(const UserDefaults& defaults);

}  // namespace sorvel::TelemetryConsent
