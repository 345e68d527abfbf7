// The standard search and measurement of the leftovers controller: both run off the main thread.
#include "AppLeftoversController.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileFlags.h"

namespace sorvel {

// Builds the owner set that decides what counts as left over. Running and known identifiers are
// merged into the inventory's own, so an app living outside the scanned roots still owns its
// files. The same stop token reaches both the inventory and the finder.
std::vector<AppLeftover> AppLeftoversController::findLeftovers(const SearchInputs& inputs,
                                                               const AppLeftoverFinder::IsRegistered& isRegistered,
                                                               std::stop_token stop) {
    const auto inventory = ApplicationInventory::scan(inputs.applicationRoots, inputs.exclusions, stop);
    std::set<std::string> owned = inventory.bundleIDs();
    owned.insert(inputs.runningIdentifiers.begin(), inputs.runningIdentifiers.end());
    owned.insert(inputs.knownIdentifiers.begin(), inputs.knownIdentifiers.end());
    return AppLeftoverFinder::find(inputs.home, owned, isRegistered, AppLeftoverFinder::Clock::now(), stop);
}

AppLeftoversController::Measurement AppLeftoversController::measureDirectory(const FileURL& folder,
                                                                             const std::vector<std::string>& exclusions,
                                                                             std::stop_token stop) {
    const auto store = VolumeScanner(0).scan(folder, exclusions, {}, stop);
    Measurement measurement{store->aggregatedSize(store->root(), SizeMode::logical), false};
    // One unreadable node anywhere in the tree is enough, so the loop stops at the first. The byte
    // count is kept but marked partial, and publishMeasurements then drops that path from the
    // selection.
    for (NodeID id = 0; id < store->count(); ++id) {
        if (store->flags(id).contains(FileFlags::unreadable)) {
            measurement.partial = true;
            break;
        }
    }
    return measurement;
}

}  // namespace sorvel
