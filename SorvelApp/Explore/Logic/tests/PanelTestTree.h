// Scan trees for the Explore panels' tests: nodes with both sizes, flags and modification times.
#pragma once

#include "SorvelApp/Explore/Logic/tests/ExploreTestTree.h"
#include "model/NodeStore.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace sorvel::test {

constexpr std::int64_t day = 86'400;
// The fixed "now" the panels' tests date their files from: 2025-06-15 12:00:00 UTC.
constexpr std::int64_t nowSeconds = 1'749'988'800;

class PanelTree : public TreeBuilder {
public:
    explicit PanelTree(std::string rootPath = "/scan/root") : TreeBuilder(std::move(rootPath), identity(S_IFDIR, 0)) {}

    NodeID folder(const std::string& path, FileFlags extra = {}) {
        return add(path, 0, 0, FileFlags::directory | extra, identity(S_IFDIR, 0));
    }
    // A regular file modified at `modified` seconds since 1970.
    NodeID file(const std::string& path, std::int64_t logical, std::int64_t physical, std::int64_t modified = 0,
                std::int32_t kind = 0) {
        return withKind(add(path, logical, physical, FileFlags(), identity(S_IFREG, modified)), kind);
    }
    NodeID file(const std::string& path, std::int64_t size) { return file(path, size, size); }
    // Any node, with or without an identity.
    NodeID node(const std::string& path, std::int64_t size, FileFlags flags, std::optional<FileIdentity> identity) {
        return add(path, size, size, flags, identity);
    }

    static FileIdentity identity(std::uint16_t type, std::int64_t modified, std::int64_t nanoseconds = 0) {
        FileIdentity identity;
        identity.mode = static_cast<std::uint16_t>(type | 0644);
        identity.inode = ++nextInode();
        identity.links = 1;
        identity.modifiedSeconds = modified;
        identity.modifiedNanoseconds = nanoseconds;
        return identity;
    }

private:
    static std::uint64_t& nextInode() {
        static std::uint64_t inode = 100;
        return inode;
    }
};

}  // namespace sorvel::test
