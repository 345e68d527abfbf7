// One scanned folder tree as a column store: one array per node attribute, names in one byte pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/NodeRef.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"

namespace sorvel {

// Built by one writer, then finalize()d and read from any thread. Held by std::shared_ptr (rootRef
// and NodeRef share it); never copied. Reading an id outside 0..count()-1 is a caller error.
class NodeStore : public std::enable_shared_from_this<NodeStore> {
public:
    static constexpr int64_t maxNodeCount = int64_t{1} << 31;  // ids 0 ... 2^31 - 1
    static constexpr int64_t maxNameBytes = INT32_MAX;

    NodeStore() = default;
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;

    // Building (one writer).
    void reserveCapacity(int64_t nodeCount);
    // `name` is raw bytes, kept as given. Throws std::logic_error when the store is finalised, a
    // limit would be passed or `parent` is neither invalidNodeID nor an existing id.
    NodeID addNode(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize, FileFlags flags,
                   const std::optional<FileIdentity>& identity = std::nullopt);
    // Many nodes with identities at once, column by column (what a scan hands over): the same as addNode for
    // each in order, node i named names[nameEnds[i-1] .. nameEnds[i]) (from 0 for the first). Checks every
    // parent and limit before anything is added, so a refused batch leaves the store unchanged.
    struct NodeColumns {
        std::span<const NodeID> parents;
        std::string_view names;
        std::span<const uint32_t> nameEnds;
        std::span<const int64_t> logicalSizes;
        std::span<const int64_t> physicalSizes;
        std::span<const FileFlags> flags;
        std::span<const FileIdentity> identities;
    };
    void addNodes(const NodeColumns& nodes);
    // Adds flags to a node before finalisation (a directory found unreadable after its node was added).
    void insertFlags(NodeID id, FileFlags flags);
    // Sums sizes and counts into parents, once; totals saturate at the int64 range instead of wrapping.
    void finalize();

    int64_t count() const { return count_; }
    NodeID root() const { return root_; }
    bool isFinalized() const { return isFinalized_; }
    // Nothing while there is no root. Needs the store to be owned by a std::shared_ptr.
    std::optional<NodeRef> rootRef() const;

    // Display text: the name's bytes decoded as UTF-8, invalid sequences replaced by U+FFFD.
    std::string name(NodeID id) const;
    // The name's bytes as stored; valid until the next addNode.
    std::string_view nameBytes(NodeID id) const;
    // Raw bytes joined with "/", so the path re-opens the same object; invalidNodeID gives "/".
    FileURL url(NodeID id) const;
    std::string path(NodeID id) const;

    FileFlags flags(NodeID id) const { return flags_[index(id)]; }
    bool isDirectory(NodeID id) const { return flags(id).contains(FileFlags::directory); }
    int32_t kind(NodeID id) const {
        return std::atomic_ref<int32_t>(const_cast<int32_t&>(kindID_[index(id)])).load(std::memory_order_relaxed);
    }
    // Totals are 0 until finalize().
    int64_t fileCount(NodeID id) const {
        if (!isFinalized_) return 0;
        const int32_t branch = branch_[index(id)];
        return branch >= 0 ? branchFiles_[static_cast<size_t>(branch)] : int64_t{!isDirectory(id)};
    }
    NodeID parentID(NodeID id) const { return parent_[index(id)]; }
    NodeID firstChildID(NodeID id) const {
        const int32_t branch = branch_[index(id)];
        return branch >= 0 ? branchFirstChild_[static_cast<size_t>(branch)] : invalidNodeID;
    }
    NodeID nextSiblingID(NodeID id) const { return nextSibling_[index(id)]; }
    int64_t size(NodeID id, SizeMode mode) const {
        if (mode == SizeMode::logical) {
            const uint32_t small = logicalSize_[index(id)];
            return small != wideSize ? int64_t{small} : wideSizeOf(logicalAside_, id);
        }
        const uint32_t blocks = physicalBlocks_[index(id)];
        return blocks != wideSize ? int64_t{blocks} * blockBytes : wideSizeOf(physicalAside_, id);
    }
    int64_t aggregatedSize(NodeID id, SizeMode mode) const {
        if (!isFinalized_) return 0;
        const int32_t branch = branch_[index(id)];
        if (branch >= 0)
            return mode == SizeMode::logical ? branchLogical_[static_cast<size_t>(branch)]
                                             : branchPhysical_[static_cast<size_t>(branch)];
        return flags(id).contains(FileFlags::hardLinkDuplicate) ? 0 : size(id, mode);
    }
    bool hasIdentity(NodeID id) const { return identityIndex_.empty() || identityIndex_[index(id)] >= 0; }
    std::optional<FileIdentity> identity(NodeID id) const;

    int64_t childCount(NodeID id) const;
    std::vector<NodeID> childIDs(NodeID id) const;
    template <class Function>
    void forEachChild(NodeID id, Function&& function) const {
        for (NodeID child = firstChildID(id); child != invalidNodeID; child = nextSibling_[index(child)])
            function(child);
    }

    // The one write after finalisation; safe against concurrent readers of kind().
    void setKind(NodeID id, int32_t kindID) {
        std::atomic_ref<int32_t>(kindID_[index(id)]).store(kindID, std::memory_order_relaxed);
    }

    // Bytes that hold data. Growth slack beyond them is address space the store never touched, which
    // stays out of resident memory, so finalize() does not copy columns just to trim it.
    struct MemoryUsage {
        size_t columnBytes = 0;  // every per-node column
        size_t nameBytes = 0;  // the name pool
        size_t identityBytes = 0;  // the identity records
        size_t reservedBytes = 0;  // all of the above by capacity
        size_t total() const { return columnBytes + nameBytes + identityBytes; }
    };
    MemoryUsage memoryUsage() const;

    // Column bytes per node once the build-only last-child column is released. A store where some nodes have
    // no identity adds an identity index of 4 bytes a node.
    static constexpr size_t finalizedColumnBytesPerNode = 3 * sizeof(NodeID)  // parent, next sibling, branch slot
                                                          + 2 * sizeof(uint32_t)  // own sizes, as most are
                                                          + sizeof(int32_t)  // kind id
                                                          + sizeof(FileFlags)  // flags
                                                          + sizeof(int32_t);  // name offset (names lie in id order)
    // Column bytes per node that has children: its first child, totals and file count (a leaf's follow from its
    // own sizes and flags), and while building its last child.
    static constexpr size_t finalizedBranchBytes = sizeof(NodeID) + 3 * sizeof(int64_t);
    static constexpr size_t buildingBranchBytes = 2 * sizeof(NodeID);
    // Bytes per identity kept.
    static constexpr size_t identityBytesPerNode = 28;

private:
    // An identity as kept: times as nanoseconds since 1970, the owner as an index into the store's few owners, the
    // device with the inode's upper half as an index into its few such pairs (inode numbers of one file system
    // share their upper bits in runs), the size as the node's logical size. One whose fields do not fit (far times,
    // more than 65,535 links, any flag, a size other than the node's, too many owners or pairs) is kept aside whole,
    // its device index `asideDevice`.
    struct StoredIdentity {
        uint32_t inodeLow;
        uint32_t modified[2];
        uint32_t changed[2];
        uint16_t owner;
        uint16_t links;
        uint16_t mode;
        uint16_t device;
    };
    static_assert(sizeof(StoredIdentity) == identityBytesPerNode);
    static constexpr uint16_t asideDevice = UINT16_MAX;
    // A tree has a few owners and pairs; past this many, the linear look-up would cost more than keeping the identity
    // aside. File systems that hand out hashed 64-bit inode numbers fill the pair table at once, so it stays short.
    static constexpr size_t maxOwners = 256;
    static constexpr size_t maxDevices = 64;

    // Own sizes in 32 bits: the logical size below 4 GiB, the physical size as 512-byte blocks below 2 TiB (what the
    // file system counts in). Any other size is kept aside, its column holding `wideSize`.
    static constexpr uint32_t wideSize = UINT32_MAX;
    static constexpr int64_t blockBytes = 512;
    using WideSizes = std::vector<std::pair<NodeID, int64_t>>;  // by node, ascending
    static int64_t wideSizeOf(const WideSizes& aside, NodeID id);
    void appendSizes(int64_t logicalSize, int64_t physicalSize);

    static size_t index(NodeID id) { return static_cast<size_t>(id); }
    void truncateColumns(size_t nameBytes, size_t identities);
    void populateColumns(int64_t target);
    // Nodes mapped ahead: the room a finished store keeps mapped and never fills. Fewer new nodes than this fault in
    // their few pages for less than the calls that would map them.
    static constexpr int64_t populateAhead = 2048;
    void appendIdentity(const FileIdentity& identity, int64_t logicalSize);
    // The value's index in `table`, added when new; asideDevice when the table holds `limit` values already. `last`
    // remembers the previous answer: neighbouring nodes nearly always share owner and device.
    template <class Value>
    static uint16_t tableIndex(std::vector<Value>& table, uint16_t& last, Value value, size_t limit);
    static constexpr int64_t nanosecondsPerSecond = 1'000'000'000;
    static std::optional<int64_t> packedTime(int64_t seconds, int64_t nanoseconds);
    // Gives `parent` its branch slot when it gets its first child; room was made before (makeBranchRoom).
    void linkChild(NodeID parent, NodeID child);
    void makeBranchRoom(size_t more);
    void appendMissingIdentity();

    std::vector<NodeID> parent_;
    std::vector<NodeID> nextSibling_;
    std::vector<int32_t> branch_;  // slot in the branch columns, -1 for a node without children
    std::vector<uint32_t> logicalSize_;
    std::vector<uint32_t> physicalBlocks_;
    WideSizes logicalAside_;
    WideSizes physicalAside_;
    std::vector<int32_t> kindID_;
    std::vector<FileFlags> flags_;
    // Branch columns, one row per node with children, in the order they got their first child.
    std::vector<NodeID> branchFirstChild_;
    std::vector<NodeID> branchLastChild_;  // build-time only; released by finalize()
    std::vector<int64_t> branchLogical_;  // filled by finalize()
    std::vector<int64_t> branchPhysical_;
    std::vector<int64_t> branchFiles_;
    // Identities are optional: while every node has one, node i's is identities_[i] and there is no index;
    // the first node without one brings the index (-1 for nodes without).
    std::vector<int32_t> identityIndex_;
    std::vector<StoredIdentity> identities_;
    std::vector<std::pair<int32_t, FileIdentity>> identitiesAside_;  // by slot, ascending
    struct DeviceAndInodeHigh {
        uint64_t device = 0;
        uint32_t inodeHigh = 0;
        bool operator==(const DeviceAndInodeHigh&) const = default;
    };
    std::vector<DeviceAndInodeHigh> devices_;
    std::vector<uint32_t> owners_;
    uint16_t lastDevice_ = 0;
    uint16_t lastOwner_ = 0;
    std::vector<int32_t> nameOffset_;
    std::string nameBlob_;
    int64_t count_ = 0;
    int64_t populated_ = 0;  // nodes whose column pages are mapped already
    NodeID root_ = invalidNodeID;
    bool isFinalized_ = false;
};

static_assert(NodeStore::finalizedColumnBytesPerNode <= 40, "a finished node must stay within 40 bytes");
static_assert(NodeStore::identityBytesPerNode == 28, "an identity is kept in 28 bytes");
static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t));

}  // namespace sorvel
