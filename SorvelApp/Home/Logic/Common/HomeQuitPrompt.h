// The plan of one Home cleanup: what is cleaned now, which open apps must quit first, what stays behind.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeLeftAloneApp.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitApp.h"
#include "SorvelApp/Home/Logic/Common/HomeLentLocations.h"
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

struct HomeQuitPrompt {
    Uuid id = Uuid::random();
    std::vector<JunkCandidate> ready;
    std::vector<HomeQuitApp> apps;  // largest first
    std::vector<JunkCandidate> quitItems;
    std::vector<JunkCandidate> closedItems;  // their apps are not running
    std::vector<HomeLeftAloneApp> protectedApps;
    // Ready locations lent from the scan's result rather than copied into `ready`, and their net size; they are
    // cleaned before the others.
    std::shared_ptr<HomeLentLocations> lentReady = {};
    std::int64_t lentReadyBytes = 0;

    HomeQuitPrompt(std::vector<JunkCandidate> candidates, const std::vector<CleanupRunningApp>& runningApps);

    // What can be freed without any app quitting.
    std::int64_t cleanableBytes() const;

    // After the quit wait: the findings to clean now, read in place (after the lent ones), and a row per app whose
    // findings stay.
    std::pair<std::vector<const JunkCandidate*>, std::vector<HomeLeftAloneApp>>
    leftAloneApps(const std::set<std::string>& skipped, const std::set<std::int32_t>& openProcessIDs) const;

    // A finding's size less the bytes other findings share, never below 0.
    static std::int64_t netSize(const JunkCandidate& candidate);
};

}  // namespace sorvel
