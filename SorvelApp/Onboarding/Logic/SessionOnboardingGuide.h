// Makes the welcome guide's step machine for the running session: over its Home scan, cleanup engine and
// administrator helper, on the scan's clock.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingGuide.h"

#include <functional>
#include <memory>
#include <string_view>

namespace sorvel {

class CleanupEngine;
class HomeJunkScanController;
class SorvelAdminHelper;
class UserDefaults;

std::unique_ptr<SorvelOnboardingGuide>
makeOnboardingGuide(HomeJunkScanController& homeScan, CleanupEngine& cleanup, SorvelAdminHelper& adminHelper,
                    UserDefaults& defaults,
                    std::function<void(std::string_view feature, std::string_view action)> track,
                    std::function<void(bool)> finish, SorvelOnboardingStaging staging = {});

}  // namespace sorvel
