#include "ReviewedItem.h"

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
    : url_(std::move(url)),
      reason_(std::move(reason)),
      volumeID_(std::move(volumeID)),
      inventory_(std::move(inventory)) {
    for (const auto& [key, identity] : inventory_) {
        if (identity.isRegular()) logicalBytes_ += identity.size;
        if (key.empty()) continue;
        const size_t slash = key.rfind('/');
        childrenByParent_[slash == std::string::npos ? std::string() : key.substr(0, slash)].push_back(key);
    }
    for (auto& [parent, children] : childrenByParent_) std::sort(children.begin(), children.end(), keyBefore);
}

}  // namespace sorvel
