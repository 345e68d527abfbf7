// The reviewed manifest of one item: every entry's relative path with the identity it had when reviewed.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

// Relative path below the item ("" for the item itself, "a/b" below it) to the entry's identity.
using ReviewInventory = std::map<std::string, FileIdentity>;

class ReviewedItem {
public:
    ReviewedItem(FileURL url, std::string reason, std::string volumeID, ReviewInventory inventory);

    const FileURL& url() const { return _url; }
    const std::string& reason() const { return _reason; }
    const std::string& volumeID() const { return _volumeID; }
    const ReviewInventory& inventory() const { return _inventory; }
    // For every key with entries directly below it, their full keys in ascending order.
    const std::map<std::string, std::vector<std::string>>& childrenByParent() const { return _childrenByParent; }
    // The sizes of the manifest's regular files.
    int64_t logicalBytes() const { return _logicalBytes; }
    const std::string& id() const { return _url.path; }

    bool operator==(const ReviewedItem&) const = default;

private:
    FileURL _url;
    std::string _reason;
    std::string _volumeID;
    ReviewInventory _inventory;
    std::map<std::string, std::vector<std::string>> _childrenByParent;
    int64_t _logicalBytes = 0;
};

}  // namespace sorvel
