// The standard finding and measurement of the Mac-wide junk controller: both run off the main thread.
#include "SystemJunkController.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Applications/SystemJunkFinder.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileFlags.h"
#include "model/IdentityError.h"
#include "platform/Statx.h"

#include <algorithm>

namespace sorvel {

// The known identifiers must be complete before the finder runs, since it is given them to tell
// leftovers from what a present app still owns.
std::vector<SystemJunkItem> SystemJunkController::findItems(const FindInputs& inputs,
                                                            const AppLeftoverFinder::IsRegistered& isRegistered,
                                                            std::stop_token stop) {
    const auto inventory = ApplicationInventory::scan(inputs.applicationRoots, inputs.exclusions, stop);
    std::set<std::string> known = inventory.bundleIDs();
    // An app may run from outside the application roots, where the inventory does not look. Both
    // sources go into one set, so an identifier found twice counts once.
    known.insert(inputs.runningIdentifiers.begin(), inputs.runningIdentifiers.end());
    auto found = SystemJunkFinder::find(inputs.library, known, isRegistered, inputs.rootOwner,
                                        AppLeftoverFinder::Clock::now(), SystemJunk::exists, stop);
    // An exclusion inside an item keeps the item; the measurement marks it.
    std::erase_if(found, [&](const SystemJunkItem& item) {
        // The exclusion is the outer path here; measureItem asks the other way round. With
        // /Library/Logs excluded, an item /Library/Logs/x is dropped.
        return std::any_of(inputs.exclusions.begin(), inputs.exclusions.end(),
                           [&](const std::string& exclusion) { return FilePolicy::contains(exclusion, item.id()); });
    });
    return found;
}

SystemJunkController::Measurement SystemJunkController::measureItem(const SystemJunkItem& item,
                                                                    const std::vector<std::string>& exclusions,
                                                                    std::stop_token stop) {
    if (!item.identity.isDirectory()) {
        const auto record = FileIdentity::withParent(
            item.url, [](int parent, const std::string& name) { return Statx::at(parent, name); });
        if (!record) throw IdentityError::unavailable();
        const FileIdentity now = FileIdentity::fromStatx(*record);
        // Another file may have taken the path since the finding. A different device or inode
        // throws, so the item never gets a stranger's size.
        if (now.device != item.identity.device || now.inode != item.identity.inode) throw IdentityError::unavailable();
        // Blocks are units of 512 bytes whatever the file system's own block size: 8 blocks give
        // 4096 bytes, even for a file of 10 bytes.
        return {static_cast<std::int64_t>(record->blocks * 512), false};
    }
    const auto store = VolumeScanner(0).scan(item.url, exclusions, {}, stop);
    Measurement measurement{store->aggregatedSize(store->root(), SizeMode::physical), false};
    // What a cleanup would remove must equal what is shown: a part left out makes the item partial.
    measurement.partial = std::any_of(exclusions.begin(), exclusions.end(), [&](const std::string& exclusion) {
        return FilePolicy::contains(item.id(), exclusion);
    });
    // One unreadable node is enough, so the loop ends at the first and does not start when an
    // exclusion already made the item partial.
    for (NodeID id = 0; id < store->count() && !measurement.partial; ++id)
        measurement.partial = store->flags(id).contains(FileFlags::unreadable);
    return measurement;
}

}  // namespace sorvel
