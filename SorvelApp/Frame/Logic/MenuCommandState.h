// Which menu commands can be chosen now, from the first-run guide, what is connected and the Files
// screen's selection.
#pragma once

#include "model/NodeID.h"

namespace sorvel {

struct MenuCommandState {
    bool onboardingShowing = false;
    // A folder-scan session is there to open a folder with.
    bool folderScanAvailable = false;
    // A Home scan controller listens to the Scan menu.
    bool homeScanAvailable = false;
    // The scan session's published state.
    bool exploreActive = false;
    NodeID selection = invalidNodeID;
    NodeID scanRootID = invalidNodeID;
    bool isScanning = false;

    bool operator==(const MenuCommandState&) const = default;
};

struct MenuCommandAvailability {
    bool openFolder = false;
    bool scanForTemporaryFiles = false;
    bool cancelScan = false;
    bool goItems = false;
    // Reveal in Finder, Open, Get Info, Copy Path.
    bool itemGroup = false;
    bool deletePermanently = false;

    bool operator==(const MenuCommandAvailability&) const = default;

    static MenuCommandAvailability of(const MenuCommandState& state);
};

}  // namespace sorvel
