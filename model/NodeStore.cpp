#include "NodeStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/SaturatingMath.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

template <class T>
void reserveAtLeast(std::vector<T>& column, size_t n) {
    if (column.capacity() < n) column.reserve(n);
}

}  // namespace

void NodeStore::reserveCapacity(int64_t nodeCount) {
    if (nodeCount <= 0) return;
    size_t n = static_cast<size_t>(std::min(nodeCount, maxNodeCount));
    reserveAtLeast(parent_, n);
    reserveAtLeast(nextSibling_, n);
    reserveAtLeast(branch_, n);
    reserveAtLeast(logicalSize_, n);
    reserveAtLeast(physicalBlocks_, n);
    reserveAtLeast(kindID_, n);
    reserveAtLeast(flags_, n);
    if (!identityIndex_.empty()) reserveAtLeast(identityIndex_, n);
    reserveAtLeast(identities_, n);
    reserveAtLeast(nameOffset_, n);
    size_t nameBytes = static_cast<size_t>(std::min<int64_t>(16 * static_cast<int64_t>(n), maxNameBytes));
    if (nameBlob_.capacity() < nameBytes) nameBlob_.reserve(nameBytes);
}

NodeID NodeStore::addNode(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                          FileFlags flags, const std::optional<FileIdentity>& identity) {
    if (isFinalized_) throw std::logic_error("NodeStore::addNode on a finalised store");
    if (count_ >= maxNodeCount) throw std::logic_error("NodeStore::addNode: node limit reached");
    if (static_cast<int64_t>(name.size()) > maxNameBytes - static_cast<int64_t>(nameBlob_.size()))
        throw std::logic_error("NodeStore::addNode: name pool limit reached");
    if (parent < invalidNodeID || parent >= count_)
        throw std::logic_error("NodeStore::addNode: parent is not an existing node");

    const NodeID id = static_cast<NodeID>(count_);
    const size_t oldNameBytes = nameBlob_.size();
    const size_t oldIdentities = identities_.size();
    try {
        makeBranchRoom(1);
        nameBlob_.append(name);
        nameOffset_.push_back(static_cast<int32_t>(oldNameBytes));
        parent_.push_back(parent);
        nextSibling_.push_back(invalidNodeID);
        branch_.push_back(-1);
        appendSizes(logicalSize, physicalSize);
        kindID_.push_back(0);
        flags_.push_back(flags);
        if (identity)
            appendIdentity(*identity, logicalSize);
        else
            appendMissingIdentity();
    } catch (...) {
        truncateColumns(oldNameBytes, oldIdentities);
        throw;
    }
    ++count_;

    if (parent == invalidNodeID) {
        if (root_ == invalidNodeID) root_ = id;  // a later parentless node stays unlinked
    } else {
        linkChild(parent, id);
    }
    return id;
}

void NodeStore::makeBranchRoom(size_t more) {
    const size_t needed = branchFirstChild_.size() + more;
    if (needed <= branchFirstChild_.capacity() && needed <= branchLastChild_.capacity()) return;
    const size_t capacity = std::max({needed, branchFirstChild_.capacity() * 2, size_t{64}});
    branchFirstChild_.reserve(capacity);
    branchLastChild_.reserve(capacity);
}

void NodeStore::linkChild(NodeID parent, NodeID child) {
    const size_t p = index(parent);
    if (branch_[p] < 0) {
        branch_[p] = static_cast<int32_t>(branchFirstChild_.size());
        branchFirstChild_.push_back(child);
        branchLastChild_.push_back(child);
        return;
    }
    const auto branch = static_cast<size_t>(branch_[p]);
    nextSibling_[index(branchLastChild_[branch])] = child;
    branchLastChild_[branch] = child;
}

void NodeStore::appendSizes(int64_t logicalSize, int64_t physicalSize) {
    const auto id = static_cast<NodeID>(logicalSize_.size());
    if (logicalSize >= 0 && logicalSize < int64_t{wideSize}) {
        logicalSize_.push_back(static_cast<uint32_t>(logicalSize));
    } else {
        logicalAside_.emplace_back(id, logicalSize);
        logicalSize_.push_back(wideSize);
    }
    if (physicalSize >= 0 && physicalSize % blockBytes == 0 && physicalSize / blockBytes < int64_t{wideSize}) {
        physicalBlocks_.push_back(static_cast<uint32_t>(physicalSize / blockBytes));
    } else {
        physicalAside_.emplace_back(id, physicalSize);
        physicalBlocks_.push_back(wideSize);
    }
}

int64_t NodeStore::wideSizeOf(const WideSizes& aside, NodeID id) {
    const auto found = std::lower_bound(aside.begin(), aside.end(), id,
                                        [](const auto& entry, NodeID value) { return entry.first < value; });
    return found->second;
}

// Out of memory part-way through adding: every column back to the node count, so the store stays consistent.
void NodeStore::truncateColumns(size_t nameBytes, size_t identities) {
    const size_t n = static_cast<size_t>(count_);
    nameBlob_.resize(nameBytes);
    identities_.resize(identities);
    while (!identitiesAside_.empty() && static_cast<size_t>(identitiesAside_.back().first) >= identities)
        identitiesAside_.pop_back();
    for (auto* column : {&parent_, &nextSibling_, &branch_, &nameOffset_, &kindID_})
        if (column->size() > n) column->resize(n);
    if (identityIndex_.size() > n) identityIndex_.resize(n);
    for (auto* column : {&logicalSize_, &physicalBlocks_})
        if (column->size() > n) column->resize(n);
    for (auto* aside : {&logicalAside_, &physicalAside_})
        while (!aside->empty() && static_cast<size_t>(aside->back().first) >= n) aside->pop_back();
    if (flags_.size() > n) flags_.resize(n);
}

// Nanoseconds since 1970 in 64 bits (the years 1678 to 2262), when the moment has a valid fraction and lies there.
std::optional<int64_t> NodeStore::packedTime(int64_t seconds, int64_t nanoseconds) {
    if (nanoseconds < 0 || nanoseconds >= nanosecondsPerSecond) return std::nullopt;
    int64_t packed = 0;
    if (__builtin_mul_overflow(seconds, nanosecondsPerSecond, &packed) ||
        __builtin_add_overflow(packed, nanoseconds, &packed))
        return std::nullopt;
    return packed;
}

// A tree spans a handful of devices and owners; the one asked for is nearly always the last or the first.
template <class Value>
uint16_t NodeStore::tableIndex(std::vector<Value>& table, uint16_t& last, Value value, size_t limit) {
    if (last < table.size() && table[last] == value) return last;
    for (size_t i = table.size(); i-- > 0;)
        if (table[i] == value) return last = static_cast<uint16_t>(i);
    if (table.size() >= limit) return asideDevice;
    table.push_back(value);
    return last = static_cast<uint16_t>(table.size() - 1);
}

void NodeStore::appendIdentity(const FileIdentity& identity, int64_t logicalSize) {
    const auto slot = static_cast<int32_t>(identities_.size());
    const auto modified = packedTime(identity.modifiedSeconds, identity.modifiedNanoseconds);
    const auto changed = packedTime(identity.changedSeconds, identity.changedNanoseconds);
    StoredIdentity stored{};
    stored.device = asideDevice;
    const uint16_t owner =
        modified && changed && identity.size == logicalSize && identity.links <= UINT16_MAX && identity.flags == 0
            ? tableIndex(owners_, lastOwner_, identity.owner, maxOwners)
            : asideDevice;
    if (owner != asideDevice) {
        const auto split = [](uint64_t value, uint32_t(&into)[2]) {
            into[0] = static_cast<uint32_t>(value);
            into[1] = static_cast<uint32_t>(value >> 32);
        };
        stored.inodeLow = static_cast<uint32_t>(identity.inode);
        split(static_cast<uint64_t>(*modified), stored.modified);
        split(static_cast<uint64_t>(*changed), stored.changed);
        stored.owner = owner;
        stored.links = static_cast<uint16_t>(identity.links);
        stored.mode = identity.mode;
        stored.device =
            tableIndex(devices_, lastDevice_,
                       DeviceAndInodeHigh{identity.device, static_cast<uint32_t>(identity.inode >> 32)}, maxDevices);
    }
    if (stored.device == asideDevice) identitiesAside_.emplace_back(slot, identity);
    identities_.push_back(stored);
    if (!identityIndex_.empty()) identityIndex_.push_back(slot);
}

void NodeStore::appendMissingIdentity() {
    if (identityIndex_.empty()) {
        // Every node so far had its own: node i's is slot i.
        identityIndex_.reserve(std::max(parent_.capacity(), static_cast<size_t>(count_) + 1));
        for (int64_t i = 0; i < count_; ++i) identityIndex_.push_back(static_cast<int32_t>(i));
    }
    identityIndex_.push_back(-1);
}

// The columns' pages for nodes up to `target` are mapped in one call per column rather than one fault per page,
// where the columns have room for them already (a scan's store is reserved once for all it may hold).
void NodeStore::populateColumns(int64_t target) {
#ifdef MADV_POPULATE_WRITE
    if (target <= populated_) return;
    // Ahead by as many nodes as the store holds, up to populateAhead: a small tree in a store reserved for a whole
    // volume maps no more than twice what it fills.
    const int64_t ahead = std::min(populateAhead, target);
    const auto nodes = static_cast<size_t>(std::min<int64_t>(target + ahead, static_cast<int64_t>(parent_.capacity())));
    if (static_cast<int64_t>(nodes) - populated_ < populateAhead) return;
    const auto from = static_cast<size_t>(populated_);
    const auto populate = [&](auto& column, size_t perNode) {
        if (column.capacity() < nodes) return;
        const long page = ::sysconf(_SC_PAGESIZE);
        auto start = reinterpret_cast<uintptr_t>(column.data()) + from * perNode;
        const auto end = reinterpret_cast<uintptr_t>(column.data()) + nodes * perNode;
        start &= ~static_cast<uintptr_t>(page - 1);
        if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    };
    populate(parent_, sizeof(NodeID));
    populate(nextSibling_, sizeof(NodeID));
    populate(branch_, sizeof(int32_t));
    populate(logicalSize_, sizeof(uint32_t));
    populate(physicalBlocks_, sizeof(uint32_t));
    populate(kindID_, sizeof(int32_t));
    populate(flags_, sizeof(FileFlags));
    populate(identities_, sizeof(StoredIdentity));
    populate(nameOffset_, sizeof(int32_t));
    populated_ = static_cast<int64_t>(nodes);
#else
    (void)target;
#endif
}

void NodeStore::addNodes(const NodeColumns& nodes) {
    const size_t n = nodes.parents.size();
    if (nodes.nameEnds.size() != n || nodes.logicalSizes.size() != n || nodes.physicalSizes.size() != n ||
        nodes.flags.size() != n || nodes.identities.size() != n ||
        (n > 0 && nodes.nameEnds[n - 1] != nodes.names.size()))
        throw std::logic_error("NodeStore::addNodes: columns of different lengths");
    if (n == 0) return;
    if (isFinalized_) throw std::logic_error("NodeStore::addNode on a finalised store");
    if (static_cast<int64_t>(n) > maxNodeCount - count_)
        throw std::logic_error("NodeStore::addNode: node limit reached");
    if (static_cast<int64_t>(nodes.names.size()) > maxNameBytes - static_cast<int64_t>(nameBlob_.size()))
        throw std::logic_error("NodeStore::addNode: name pool limit reached");
    for (size_t i = 0; i < n; ++i) {
        const NodeID parent = nodes.parents[i];
        if (parent < invalidNodeID || parent >= count_ + static_cast<int64_t>(i))
            throw std::logic_error("NodeStore::addNode: parent is not an existing node");
        if (i > 0 && nodes.nameEnds[i] < nodes.nameEnds[i - 1])
            throw std::logic_error("NodeStore::addNodes: names out of order");
    }

    populateColumns(count_ + static_cast<int64_t>(n));
    const size_t oldCount = static_cast<size_t>(count_);
    const size_t oldNameBytes = nameBlob_.size();
    const size_t oldIdentities = identities_.size();
    auto appendAll = [](auto& column, const auto& values) {
        column.insert(column.end(), values.begin(), values.end());
    };
    auto appendFilled = [n](auto& column, auto value) { column.resize(column.size() + n, value); };
    try {
        makeBranchRoom(n);
        nameBlob_.append(nodes.names);
        uint32_t start = 0;
        for (uint32_t end : nodes.nameEnds) {
            nameOffset_.push_back(static_cast<int32_t>(oldNameBytes + start));
            start = end;
        }
        appendAll(parent_, nodes.parents);
        appendFilled(nextSibling_, invalidNodeID);
        appendFilled(branch_, int32_t{-1});
        for (size_t i = 0; i < n; ++i) appendSizes(nodes.logicalSizes[i], nodes.physicalSizes[i]);
        appendFilled(kindID_, int32_t{0});
        appendAll(flags_, nodes.flags);
        identities_.reserve(identities_.size() + n);
        for (size_t i = 0; i < n; ++i) appendIdentity(nodes.identities[i], nodes.logicalSizes[i]);
    } catch (...) {
        truncateColumns(oldNameBytes, oldIdentities);
        throw;
    }
    count_ += static_cast<int64_t>(n);

    for (size_t i = 0; i < n; ++i) {
        const auto id = static_cast<NodeID>(oldCount + i);
        const NodeID parent = nodes.parents[i];
        if (parent == invalidNodeID) {
            if (root_ == invalidNodeID) root_ = id;
            continue;
        }
        linkChild(parent, id);
    }
}

void NodeStore::insertFlags(NodeID id, FileFlags flags) {
    if (isFinalized_) throw std::logic_error("NodeStore::insertFlags on a finalised store");
    if (id < 0 || id >= count_) throw std::logic_error("NodeStore::insertFlags: not an existing node");
    flags_[index(id)].insert(flags);
}

void NodeStore::finalize() {
    if (isFinalized_) return;
    const size_t n = static_cast<size_t>(count_);
    std::vector<NodeID>().swap(branchLastChild_);
    const size_t branches = branchFirstChild_.size();
    branchFirstChild_.shrink_to_fit();
    branchLogical_.resize(branches);
    branchPhysical_.resize(branches);
    branchFiles_.resize(branches);
    const auto own = [this](size_t i, SizeMode mode) -> int64_t {
        if (flags_[i].contains(FileFlags::hardLinkDuplicate)) return 0;
        return size(static_cast<NodeID>(i), mode);
    };
    for (size_t i = 0; i < n; ++i) {
        if (branch_[i] < 0) continue;
        const auto b = static_cast<size_t>(branch_[i]);
        branchLogical_[b] = own(i, SizeMode::logical);
        branchPhysical_[b] = own(i, SizeMode::physical);
        branchFiles_[b] = flags_[i].contains(FileFlags::directory) ? 0 : 1;
    }
    // Parents have smaller ids than their children, so one backward pass completes every subtree.
    for (size_t j = n; j-- > 1;) {
        const NodeID p = parent_[j];
        if (p == invalidNodeID) continue;
        const auto pb = static_cast<size_t>(branch_[index(p)]);
        int64_t logical = 0, physical = 0, files = 0;
        if (branch_[j] >= 0) {
            const auto b = static_cast<size_t>(branch_[j]);
            logical = branchLogical_[b];
            physical = branchPhysical_[b];
            files = branchFiles_[b];
        } else {
            logical = own(j, SizeMode::logical);
            physical = own(j, SizeMode::physical);
            files = flags_[j].contains(FileFlags::directory) ? 0 : 1;
        }
        branchLogical_[pb] = SaturatingMath::add(branchLogical_[pb], logical);
        branchPhysical_[pb] = SaturatingMath::add(branchPhysical_[pb], physical);
        branchFiles_[pb] = SaturatingMath::add(branchFiles_[pb], files);
    }
    isFinalized_ = true;
}

std::optional<NodeRef> NodeStore::rootRef() const {
    if (root_ == invalidNodeID) return std::nullopt;
    return NodeRef(shared_from_this(), root_);
}

std::string_view NodeStore::nameBytes(NodeID id) const {
    const size_t i = index(id);
    const auto start = static_cast<size_t>(nameOffset_[i]);
    const size_t end = i + 1 < nameOffset_.size() ? static_cast<size_t>(nameOffset_[i + 1]) : nameBlob_.size();
    return std::string_view(nameBlob_).substr(start, end - start);
}

std::string NodeStore::name(NodeID id) const { return UnicodeText::decodedForDisplay(nameBytes(id)); }

FileURL NodeStore::url(NodeID id) const {
    if (id == invalidNodeID) return FileURL("/", true);
    std::vector<std::string_view> names;
    size_t length = 0;
    for (NodeID node = id; node != invalidNodeID; node = parent_[index(node)]) {
        names.push_back(nameBytes(node));
        length += names.back().size() + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin() && (path.empty() || path.back() != '/')) path.push_back('/');
        path.append(*it);
    }
    return FileURL(std::move(path), isDirectory(id));
}

std::string NodeStore::path(NodeID id) const { return url(id).path; }

std::optional<FileIdentity> NodeStore::identity(NodeID id) const {
    const int32_t slot = identityIndex_.empty() ? id : identityIndex_[index(id)];
    if (slot < 0) return std::nullopt;
    const StoredIdentity& stored = identities_[static_cast<size_t>(slot)];
    if (stored.device == asideDevice) {
        const auto aside = std::lower_bound(identitiesAside_.begin(), identitiesAside_.end(), slot,
                                            [](const auto& entry, int32_t value) { return entry.first < value; });
        return aside->second;
    }
    const auto joined = [](const uint32_t(&parts)[2]) { return uint64_t{parts[0]} | uint64_t{parts[1]} << 32; };
    // Floor division: a moment before 1970 keeps its fraction positive, as it was given.
    const auto unpack = [&](const uint32_t(&parts)[2], int64_t& seconds, int64_t& nanoseconds) {
        const auto packed = static_cast<int64_t>(joined(parts));
        seconds = packed / nanosecondsPerSecond;
        nanoseconds = packed % nanosecondsPerSecond;
        if (nanoseconds < 0) {
            nanoseconds += nanosecondsPerSecond;
            --seconds;
        }
    };
    FileIdentity identity;
    const DeviceAndInodeHigh& device = devices_[stored.device];
    identity.device = device.device;
    identity.inode = uint64_t{device.inodeHigh} << 32 | stored.inodeLow;
    identity.mode = stored.mode;
    identity.owner = owners_[stored.owner];
    identity.links = stored.links;
    identity.size = size(id, SizeMode::logical);
    unpack(stored.modified, identity.modifiedSeconds, identity.modifiedNanoseconds);
    unpack(stored.changed, identity.changedSeconds, identity.changedNanoseconds);
    return identity;
}

int64_t NodeStore::childCount(NodeID id) const {
    int64_t n = 0;
    forEachChild(id, [&n](NodeID) { ++n; });
    return n;
}

std::vector<NodeID> NodeStore::childIDs(NodeID id) const {
    std::vector<NodeID> ids;
    forEachChild(id, [&ids](NodeID child) { ids.push_back(child); });
    return ids;
}

NodeStore::MemoryUsage NodeStore::memoryUsage() const {
    MemoryUsage usage;
    auto add = [&usage](const auto& column) {
        const size_t width = sizeof(typename std::decay_t<decltype(column)>::value_type);
        usage.columnBytes += column.size() * width;
        usage.reservedBytes += column.capacity() * width;
    };
    add(parent_);
    add(nextSibling_);
    add(branch_);
    add(logicalSize_);
    add(physicalBlocks_);
    add(logicalAside_);
    add(physicalAside_);
    add(branchFirstChild_);
    add(branchLastChild_);
    add(branchLogical_);
    add(branchPhysical_);
    add(branchFiles_);
    add(kindID_);
    add(flags_);
    add(identityIndex_);
    add(nameOffset_);
    usage.nameBytes = nameBlob_.size();
    usage.identityBytes = identities_.size() * sizeof(StoredIdentity) +
                          identitiesAside_.size() * sizeof(identitiesAside_[0]) +
                          devices_.size() * sizeof(DeviceAndInodeHigh) + owners_.size() * sizeof(uint32_t);
    usage.reservedBytes += nameBlob_.capacity() + identities_.capacity() * sizeof(StoredIdentity) +
                           identitiesAside_.capacity() * sizeof(identitiesAside_[0]) +
                           devices_.capacity() * sizeof(DeviceAndInodeHigh) + owners_.capacity() * sizeof(uint32_t);
    return usage;
}

}  // namespace sorvel
