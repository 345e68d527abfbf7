/*
 * Keeps consent in the user defaults alone, with no cached copy, so a changed switch counts at the
 * next query.
 */
#include "TelemetryConsent.h"

#include "platform/UserDefaults.h"

namespace sorvel::TelemetryConsent {

bool storeFirstRunDefault(UserDefaults& defaults) {
    // Tests for presence, not truth: a stored false is a choice and stays.
    if (defaults.object(analyticsKey)) return false;
    const bool newInstallation = !defaults.object(onboardingCompletedKey).has_value();
    defaults.set(analyticsKey, newInstallation);
    return true;
}

bool analyticsAllowed(const UserDefaults& defaults) { return defaults.boolForKey(analyticsKey); }

bool crashDiagnosticsAllowed(const UserDefaults& defaults) { return defaults.boolForKey(crashDiagnosticsKey); }

}  // namespace sorvel::TelemetryConsent
