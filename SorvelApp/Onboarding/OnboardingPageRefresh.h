// What a refresh sets on the guide's pages, from the guide, the Home scan and the permissions as they stand.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingPresenter.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

namespace sorvel {

class HomeJunkScanController;
class SorvelOnboardingGuide;
struct SorvelOnboardingPages;

struct OnboardingPageState {
    const SorvelOnboardingGuide& guide;
    const HomeJunkScanController& homeScan;
    bool cleanupBusy;
    bool scanSystemJunk;
    FullDiskAccessStatus fullDiskAccess;
    const SorvelAdminHelper::Status& helperStatus;
    const SorvelOnboardingScanFacts& facts;
};

void refreshOnboardingPages(SorvelOnboardingPages& pages, const OnboardingPageState& state);

}  // namespace sorvel
