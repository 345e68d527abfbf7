#include "ReviewedTrash.h"

#include "FreedesktopTrash.h"
#include "ReviewPlan.h"
#include "ReviewedDeletion.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"

namespace sorvel::ReviewedTrash {

FileURL nativeTrash(const FileURL& url) {
    auto moved = FreedesktopTrash::trashItem(url);
    if (!moved) throw ReviewFailure("macOS did not confirm the Trash destination.");
    return *moved;
}

FileURL move(const ReviewedItem& item, const FilePolicy& policy, const Mover& trash) {
    ReviewPlan::revalidate(item, policy);
    const FileIdentity now = FileIdentity::read(item.url());
    const auto root = item.inventory().find("");
    if (root == item.inventory().end() || !ReviewedDeletion::matches(now, root->second))
        throw ReviewFailure("The item changed immediately before Trash placement.");
    return trash(item.url());
}

}  // namespace sorvel::ReviewedTrash
