/*
 * Hands a reviewed item to a mover only after checking it against its manifest, and gives the
 * mover a second check to run at the rename itself. `move` revalidates the item by its path and
 * compares its root; the check then looks at the entry by name in the parent folder the mover
 * holds open, and walks the reviewed folders through descriptors. A difference found in this walk
 * throws the same `ReviewFailure`.
 */
#include "ReviewedTrash.h"

#include "ReviewPlan.h"
#include "ReviewedDeletion.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "WalkSupport.h"
#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>

namespace sorvel::ReviewedTrash {

namespace {

const char* const changedBeforePlacement = "The item changed immediately before Trash placement.";

UniqueFd openReviewedFolder(int parent, const std::string& name, const FileIdentity& reviewed) {
    // A link or a file put in the folder's place makes the open fail. The identity is then read
    // from the descriptor, so it is that of the folder the walk goes on in, whatever its name
    // leads to later.
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    const auto opened = fd ? Statx::of(fd.get()) : std::nullopt;
    if (!opened || !ReviewedDeletion::matches(FileIdentity::fromStatx(*opened), reviewed))
        throw ReviewFailure(changedBeforePlacement);
    return fd;
}

// The reviewed entries under `key` in the open folder: folders as reviewed (an entry added or removed changes
// its folder), nothing on another mount.
void requireNoMountInside(const ReviewedItem& item, int folder, const std::string& key,
                          const WalkSupport::RootMount& root) {
    const auto children = item.childrenByParent().find(key);
    // The index lists only folders with reviewed entries, so an empty folder ends here.
    if (children == item.childrenByParent().end()) return;
    for (const std::string& child : children->second) {
        const std::string name = WalkSupport::childName(key, child);
        const auto record = Statx::at(folder, name);
        const auto reviewed = item.inventory().find(child);
        if (!record || reviewed == item.inventory().end() || WalkSupport::isNestedMount(*record, root, false))
            throw ReviewFailure(changedBeforePlacement);
        if (!reviewed->second.isDirectory()) continue;
        UniqueFd fd = openReviewedFolder(folder, name, reviewed->second);
        // Tested again on the descriptor, since something may have been mounted on the name
        // between the look at it and the open.
        if (const auto opened = Statx::of(fd.get()); !opened || WalkSupport::isNestedMount(*opened, root, false))
            throw ReviewFailure(changedBeforePlacement);
        requireNoMountInside(item, fd.get(), child, root);
    }
}

// The entry `name` of the open folder `parent` is exactly the reviewed root, checked again after its insides.
void requireReviewedItem(const ReviewedItem& item, const FileIdentity& reviewed, int parent, const std::string& name) {
    auto requireRoot = [&] {
        const auto record = Statx::at(parent, name);
        if (!record || !ReviewedDeletion::matches(FileIdentity::fromStatx(*record), reviewed))
            throw ReviewFailure(changedBeforePlacement);
        return *record;
    };
    const StatxRecord root = requireRoot();
    if (reviewed.isDirectory()) {
        UniqueFd fd = openReviewedFolder(parent, name, reviewed);
        // The root's own device and mount are the measure for every entry below it.
        requireNoMountInside(item, fd.get(), "", WalkSupport::RootMount{root.device, root.mountID});
        // The walk takes time, and the name may have come to stand for something else meanwhile.
        requireRoot();
    }
}

}  // namespace

FileURL nativeTrash(const FileURL& url, const PlacementCheck& check) {
    auto moved = FreedesktopTrash::trashItem(url, check);
    if (!moved) throw ReviewFailure("macOS did not confirm the Trash destination.");
    return *moved;
}

FileURL move(const ReviewedItem& item, const FilePolicy& policy, const Mover& trash,
             const ReviewedDeletion::StepHook& hook) {
    // The user's own account moves it: its parent must let it.
    ReviewPlan::revalidate(item, policy, true);
    const FileIdentity now = FileIdentity::read(item.url());
    const auto root = item.inventory().find("");
    if (root == item.inventory().end() || !ReviewedDeletion::matches(now, root->second))
        throw ReviewFailure(changedBeforePlacement);
    if (hook) hook(ReviewedDeletion::Step::validated, "");
    const FileIdentity& reviewed = root->second;
    // The check holds references to `item` and `reviewed`, so a mover must use it during this call
    // and not keep it.
    return trash(item.url(),
                 [&](int parent, const std::string& name) { requireReviewedItem(item, reviewed, parent, name); });
}

}  // namespace sorvel::ReviewedTrash
