// The reviewed manifest of one item: every entry's relative path with the identity it had when reviewed.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
    const ReviewInventory& inventory() const { return manifest_->inventory; }
    // For every key with entries directly below it, their full keys in ascending order, the key given to `withLast`
    // after all others.
    const std::map<std::string, std::vector<std::string>>& childrenByParent() const;
    // The same item whose entry `key` a removal takes after every other of its folder: the file that names the item
    // as someone's must outlast what it names.
    ReviewedItem withLast(std::string key) const;
    // The sizes of the manifest's regular files.
    int64_t logicalBytes() const { return manifest_->logicalBytes; }
    const std::string& id() const { return url_.path; }

    bool operator==(const ReviewedItem& other) const {
        return url_ == other.url_ && reason_ == other.reason_ && volumeID_ == other.volumeID_ &&
               (manifest_ == other.manifest_ || (manifest_->inventory == other.manifest_->inventory));
    }

private:
    // Never changed once built, so copies of an item (a scan's results, its previews, cleanup requests) share it.
    struct Manifest {
        ReviewInventory inventory;
        int64_t logicalBytes = 0;
        // Made on first use: only a cleanup walks it, and most reviewed items are never cleaned.
        mutable std::once_flag indexed;
        mutable std::map<std::string, std::vector<std::string>> childrenByParent;
        std::string last;
    };

    FileURL url_;
    std::string reason_;
    std::string volumeID_;
    std::shared_ptr<const Manifest> manifest_;
};

}  // namespace sorvel
