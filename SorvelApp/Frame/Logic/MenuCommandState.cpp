#include "SorvelApp/Frame/Logic/MenuCommandState.h"

namespace sorvel {

MenuCommandAvailability MenuCommandAvailability::of(const MenuCommandState& state) {
    MenuCommandAvailability result;
    const bool free = !state.onboardingShowing;
    result.openFolder = free && state.folderScanAvailable;
    result.scanForTemporaryFiles = free && state.homeScanAvailable;
    result.cancelScan = free && state.homeScanAvailable;
    result.goItems = free;
    result.itemGroup = free && state.exploreActive && state.selection != invalidNodeID && !state.isScanning;
    // The scanned folder itself cannot be deleted from here.
    result.deletePermanently = result.itemGroup && state.selection != state.scanRootID;
    return result;
}

}  // namespace sorvel
