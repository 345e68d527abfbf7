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

    const FileURL& url() const { return url_; }
    const std::string& reason() const { return reason_; }
    const std::string& volumeID() const { return volumeID_; }
    const ReviewInventory& inventory() const { return inventory_; }
    // For every key with entries directly below it, their full keys in ascending order.
    const std::map<std::string, std::vector<std::string>>& childrenByParent() const { return childrenByParent_; }
    // The sizes of the manifest's regular files.
    int64_t logicalBytes() const { return logicalBytes_; }
    const std::string& id() const { return url_.path; }

    bool operator==(const ReviewedItem&) const = default;

private:
    FileURL url_;
    std::string reason_;
    std::string volumeID_;
    ReviewInventory inventory_;
    std::map<std::string, std::vector<std::string>> childrenByParent_;
    int64_t logicalBytes_ = 0;
};

}  // namespace sorvel
