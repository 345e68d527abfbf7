/*
 * Wires a SorvelOnboardingGuide to live objects by turning each one into a small callable. State
 * is read at call time, so the guide sees the current scan and cleanup status, not a snapshot.
 * Commands travel the same way, back into the Home scan controller.
 */
#include "SorvelApp/Onboarding/Logic/SessionOnboardingGuide.h"

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Junk/JunkScanMode.h"

#include <optional>
#include <utility>

namespace sorvel {

std::unique_ptr<SorvelOnboardingGuide>
makeOnboardingGuide(HomeJunkScanController& homeScan, CleanupEngine& cleanup, SorvelAdminHelper& adminHelper,
                    UserDefaults& defaults,
                    std::function<void(std::string_view feature, std::string_view action)> track,
                    std::function<void(bool)> finish, SorvelOnboardingStaging staging) {
    // The lambdas keep references to the clock, homeScan and cleanup, and the guide keeps defaults
    // and the helper's address, so all of these must outlive the returned guide.
    auto& clock = homeScan.clock();
    return std::make_unique<SorvelOnboardingGuide>(SorvelOnboardingGuide::Services{
        .defaults = defaults,
        .uptime = [&clock] { return clock.uptime(); },
        .after = [&clock](double seconds, std::function<void()> work) { clock.after(seconds, std::move(work)); },
        .scanning = [&homeScan] { return homeScan.scanning.get(); },
        .cleanupBusy = [&cleanup] { return cleanup.busy.get(); },
        .completedScans = [&homeScan] { return homeScan.completedScans.get(); },
        .startScan = [&homeScan] { homeScan.startScan(std::nullopt); },
        .presetFullScan = [&homeScan] { homeScan.setScanMode(JunkScanMode::deep); },
        .track = std::move(track),
        .finish = std::move(finish),
        .staging = staging,
        .adminHelper = &adminHelper,
    });
}

}  // namespace sorvel
