#include "NodeStore.h"

#include <algorithm>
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
    reserveAtLeast(firstChild_, n);
    reserveAtLeast(nextSibling_, n);
    if (!isFinalized_) reserveAtLeast(lastChild_, n);
    reserveAtLeast(logicalSize_, n);
    reserveAtLeast(physicalSize_, n);
    reserveAtLeast(aggLogical_, n);
    reserveAtLeast(aggPhysical_, n);
    reserveAtLeast(fileCount_, n);
    reserveAtLeast(kindID_, n);
    reserveAtLeast(flags_, n);
    reserveAtLeast(identityIndex_, n);
    reserveAtLeast(identities_, n);
    reserveAtLeast(nameOffset_, n);
    reserveAtLeast(nameLength_, n);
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
        nameBlob_.append(name);
        nameOffset_.push_back(static_cast<int32_t>(oldNameBytes));
        nameLength_.push_back(static_cast<int32_t>(name.size()));
        parent_.push_back(parent);
        firstChild_.push_back(invalidNodeID);
        nextSibling_.push_back(invalidNodeID);
        lastChild_.push_back(invalidNodeID);
        logicalSize_.push_back(logicalSize);
        physicalSize_.push_back(physicalSize);
        aggLogical_.push_back(0);
        aggPhysical_.push_back(0);
        fileCount_.push_back(0);
        kindID_.push_back(0);
        flags_.push_back(flags);
        if (identity) {
            identities_.push_back(*identity);
            identityIndex_.push_back(static_cast<int32_t>(oldIdentities));
        } else {
            identityIndex_.push_back(-1);
        }
    } catch (...) {
        // Out of memory part-way: put every column back to the old count so the store stays consistent.
        const size_t n = static_cast<size_t>(count_);
        nameBlob_.resize(oldNameBytes);
        identities_.resize(oldIdentities);
        for (auto* column : {&parent_, &firstChild_, &nextSibling_, &lastChild_, &nameOffset_, &nameLength_, &kindID_,
                             &identityIndex_})
            if (column->size() > n) column->resize(n);
        for (auto* column : {&logicalSize_, &physicalSize_, &aggLogical_, &aggPhysical_, &fileCount_})
            if (column->size() > n) column->resize(n);
        if (flags_.size() > n) flags_.resize(n);
        throw;
    }
    ++count_;

    if (parent == invalidNodeID) {
        if (root_ == invalidNodeID) root_ = id;  // a later parentless node stays unlinked
    } else {
        const size_t p = index(parent);
        if (firstChild_[p] == invalidNodeID)
            firstChild_[p] = id;
        else
            nextSibling_[index(lastChild_[p])] = id;
        lastChild_[p] = id;
    }
    return id;
}

void NodeStore::finalize() {
    if (isFinalized_) return;
    const size_t n = static_cast<size_t>(count_);
    for (size_t i = 0; i < n; ++i) {
        const bool duplicate = flags_[i].contains(FileFlags::hardLinkDuplicate);
        aggLogical_[i] = duplicate ? 0 : logicalSize_[i];
        aggPhysical_[i] = duplicate ? 0 : physicalSize_[i];
        fileCount_[i] = flags_[i].contains(FileFlags::directory) ? 0 : 1;
    }
    // Parents have smaller ids than their children, so one backward pass completes every subtree.
    for (size_t j = n; j-- > 1;) {
        const NodeID p = parent_[j];
        if (p == invalidNodeID) continue;
        const size_t pi = index(p);
        aggLogical_[pi] = SaturatingMath::add(aggLogical_[pi], aggLogical_[j]);
        aggPhysical_[pi] = SaturatingMath::add(aggPhysical_[pi], aggPhysical_[j]);
        fileCount_[pi] = SaturatingMath::add(fileCount_[pi], fileCount_[j]);
    }
    std::vector<NodeID>().swap(lastChild_);
    isFinalized_ = true;
}

std::optional<NodeRef> NodeStore::rootRef() const {
    if (root_ == invalidNodeID) return std::nullopt;
    return NodeRef(shared_from_this(), root_);
}

std::string_view NodeStore::nameBytes(NodeID id) const {
    const size_t i = index(id);
    return std::string_view(nameBlob_).substr(static_cast<size_t>(nameOffset_[i]), static_cast<size_t>(nameLength_[i]));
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
    const int32_t slot = identityIndex_[index(id)];
    if (slot < 0) return std::nullopt;
    return identities_[static_cast<size_t>(slot)];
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
    add(firstChild_);
    add(nextSibling_);
    add(lastChild_);
    add(logicalSize_);
    add(physicalSize_);
    add(aggLogical_);
    add(aggPhysical_);
    add(fileCount_);
    add(kindID_);
    add(flags_);
    add(identityIndex_);
    add(nameOffset_);
    add(nameLength_);
    usage.nameBytes = nameBlob_.size();
    usage.identityBytes = identities_.size() * sizeof(FileIdentity);
    usage.reservedBytes += nameBlob_.capacity() + identities_.capacity() * sizeof(FileIdentity);
    return usage;
}

}  // namespace sorvel
