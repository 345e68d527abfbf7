/*
 * Holds what was reviewed of an item in one manifest that its copies share, and derives from it
 * the order in which a folder's entries are visited. The constructor takes over the inventory and
 * adds up its file sizes; the index from folder to children is made at the first call of
 * `childrenByParent`. `withLast` answers an item with a manifest of its own, whose index is then
 * built with the given key at the end.
 */
#include "ReviewedItem.h"
#include "platform/SaturatingMath.h"

#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel {

namespace {

// Scalar order of the composed strings; the bytes decide between keys that compose alike.
bool keyBefore(const std::string& a, const std::string& b) {
    if (!UnicodeText::isASCII(a) || !UnicodeText::isASCII(b)) {
        if (int order = UnicodeText::canonicalCompare(a, b); order != 0) return order < 0;
    }
    return a < b;
}

}  // namespace

ReviewedItem::ReviewedItem(FileURL url, std::string reason, std::string volumeID, ReviewInventory inventory)
    : url_(std::move(url)), reason_(std::move(reason)), volumeID_(std::move(volumeID)) {
    auto manifest = std::make_shared<Manifest>();
    manifest->inventory = std::move(inventory);
    for (const auto& [key, identity] : manifest->inventory)
        if (identity.isRegular())
            manifest->logicalBytes = SaturatingMath::addBytes(manifest->logicalBytes, identity.size);
    manifest_ = std::move(manifest);
}

const std::map<std::string, std::vector<std::string>>& ReviewedItem::childrenByParent() const {
    const Manifest& manifest = *manifest_;
    std::call_once(manifest.indexed, [&manifest] {
        for (const auto& [key, identity] : manifest.inventory) {
            if (key.empty()) continue;
            const size_t slash = key.rfind('/');
            // "a/b/c" is filed under "a/b", and "a", having no slash, under "", the item itself.
            manifest.childrenByParent[slash == std::string::npos ? std::string() : key.substr(0, slash)].push_back(key);
        }
        for (auto& [parent, children] : manifest.childrenByParent) {
            std::sort(children.begin(), children.end(), keyBefore);
            // Stable, so the other keys keep the order just sorted. Without a `withLast` key
            // `last` is empty, which equals no child, and nothing moves.
            std::stable_partition(children.begin(), children.end(),
                                  [&manifest](const std::string& key) { return key != manifest.last; });
        }
    });
    return manifest.childrenByParent;
}

ReviewedItem ReviewedItem::withLast(std::string key) const {
    ReviewedItem item = *this;
    // Built anew, not copied: a `once_flag` cannot be copied, and the shared manifest may already
    // be indexed in the old order.
    auto manifest = std::make_shared<Manifest>();
    manifest->inventory = manifest_->inventory;
    manifest->logicalBytes = manifest_->logicalBytes;
    manifest->last = std::move(key);
    item.manifest_ = std::move(manifest);
    return item;
}

}  // namespace sorvel
