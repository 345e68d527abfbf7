#include "NodeStore.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

template <class T>
void reserveAtLeast(std::vector<T>& column, size_t n) {
    if (column.capacity() < n) column.reserve(n);
}

// Totals stay inside the int64 range: an impossible sum shows as the largest value, not a negative one.
int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

void NodeStore::reserveCapacity(int64_t nodeCount) {
    if (nodeCount <= 0) return;
    size_t n = static_cast<size_t>(std::min(nodeCount, maxNodeCount));
    reserveAtLeast(_parent, n);
    reserveAtLeast(_firstChild, n);
    reserveAtLeast(_nextSibling, n);
    if (!_isFinalized) reserveAtLeast(_lastChild, n);
    reserveAtLeast(_logicalSize, n);
    reserveAtLeast(_physicalSize, n);
    reserveAtLeast(_aggLogical, n);
    reserveAtLeast(_aggPhysical, n);
    reserveAtLeast(_fileCount, n);
    reserveAtLeast(_kindID, n);
    reserveAtLeast(_flags, n);
    reserveAtLeast(_identityIndex, n);
    reserveAtLeast(_identities, n);
    reserveAtLeast(_nameOffset, n);
    reserveAtLeast(_nameLength, n);
    size_t nameBytes = static_cast<size_t>(std::min<int64_t>(16 * static_cast<int64_t>(n), maxNameBytes));
    if (_nameBlob.capacity() < nameBytes) _nameBlob.reserve(nameBytes);
}

NodeID NodeStore::addNode(NodeID parent, std::string_view name, int64_t logicalSize, int64_t physicalSize,
                          FileFlags flags, const std::optional<FileIdentity>& identity) {
    if (_isFinalized) throw std::logic_error("NodeStore::addNode on a finalised store");
    if (_count >= maxNodeCount) throw std::logic_error("NodeStore::addNode: node limit reached");
    if (static_cast<int64_t>(name.size()) > maxNameBytes - static_cast<int64_t>(_nameBlob.size()))
        throw std::logic_error("NodeStore::addNode: name pool limit reached");
    if (parent < invalidNodeID || parent >= _count)
        throw std::logic_error("NodeStore::addNode: parent is not an existing node");

    const NodeID id = static_cast<NodeID>(_count);
    const size_t oldNameBytes = _nameBlob.size();
    const size_t oldIdentities = _identities.size();
    try {
        _nameBlob.append(name);
        _nameOffset.push_back(static_cast<int32_t>(oldNameBytes));
        _nameLength.push_back(static_cast<int32_t>(name.size()));
        _parent.push_back(parent);
        _firstChild.push_back(invalidNodeID);
        _nextSibling.push_back(invalidNodeID);
        _lastChild.push_back(invalidNodeID);
        _logicalSize.push_back(logicalSize);
        _physicalSize.push_back(physicalSize);
        _aggLogical.push_back(0);
        _aggPhysical.push_back(0);
        _fileCount.push_back(0);
        _kindID.push_back(0);
        _flags.push_back(flags);
        if (identity) {
            _identities.push_back(*identity);
            _identityIndex.push_back(static_cast<int32_t>(oldIdentities));
        } else {
            _identityIndex.push_back(-1);
        }
    } catch (...) {
        // Out of memory part-way: put every column back to the old count so the store stays consistent.
        const size_t n = static_cast<size_t>(_count);
        _nameBlob.resize(oldNameBytes);
        _identities.resize(oldIdentities);
        for (auto* column : {&_parent, &_firstChild, &_nextSibling, &_lastChild, &_nameOffset, &_nameLength,
                             &_kindID, &_identityIndex})
            if (column->size() > n) column->resize(n);
        for (auto* column : {&_logicalSize, &_physicalSize, &_aggLogical, &_aggPhysical, &_fileCount})
            if (column->size() > n) column->resize(n);
        if (_flags.size() > n) _flags.resize(n);
        throw;
    }
    ++_count;

    if (parent == invalidNodeID) {
        if (_root == invalidNodeID) _root = id;  // a later parentless node stays unlinked
    } else {
        const size_t p = index(parent);
        if (_firstChild[p] == invalidNodeID)
            _firstChild[p] = id;
        else
            _nextSibling[index(_lastChild[p])] = id;
        _lastChild[p] = id;
    }
    return id;
}

void NodeStore::finalize() {
    if (_isFinalized) return;
    const size_t n = static_cast<size_t>(_count);
    for (size_t i = 0; i < n; ++i) {
        const bool duplicate = _flags[i].contains(FileFlags::hardLinkDuplicate);
        _aggLogical[i] = duplicate ? 0 : _logicalSize[i];
        _aggPhysical[i] = duplicate ? 0 : _physicalSize[i];
        _fileCount[i] = _flags[i].contains(FileFlags::directory) ? 0 : 1;
    }
    // Parents have smaller ids than their children, so one backward pass completes every subtree.
    for (size_t j = n; j-- > 1;) {
        const NodeID p = _parent[j];
        if (p == invalidNodeID) continue;
        const size_t pi = index(p);
        _aggLogical[pi] = saturatingAdd(_aggLogical[pi], _aggLogical[j]);
        _aggPhysical[pi] = saturatingAdd(_aggPhysical[pi], _aggPhysical[j]);
        _fileCount[pi] = saturatingAdd(_fileCount[pi], _fileCount[j]);
    }
    std::vector<NodeID>().swap(_lastChild);
    _isFinalized = true;
}

std::optional<NodeRef> NodeStore::rootRef() const {
    if (_root == invalidNodeID) return std::nullopt;
    return NodeRef(shared_from_this(), _root);
}

std::string_view NodeStore::nameBytes(NodeID id) const {
    const size_t i = index(id);
    return std::string_view(_nameBlob).substr(static_cast<size_t>(_nameOffset[i]), static_cast<size_t>(_nameLength[i]));
}

std::string NodeStore::name(NodeID id) const { return UnicodeText::decodedForDisplay(nameBytes(id)); }

FileURL NodeStore::url(NodeID id) const {
    if (id == invalidNodeID) return FileURL("/", true);
    std::vector<std::string_view> names;
    size_t length = 0;
    for (NodeID node = id; node != invalidNodeID; node = _parent[index(node)]) {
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
    const int32_t slot = _identityIndex[index(id)];
    if (slot < 0) return std::nullopt;
    return _identities[static_cast<size_t>(slot)];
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
    add(_parent);
    add(_firstChild);
    add(_nextSibling);
    add(_lastChild);
    add(_logicalSize);
    add(_physicalSize);
    add(_aggLogical);
    add(_aggPhysical);
    add(_fileCount);
    add(_kindID);
    add(_flags);
    add(_identityIndex);
    add(_nameOffset);
    add(_nameLength);
    usage.nameBytes = _nameBlob.size();
    usage.identityBytes = _identities.size() * sizeof(FileIdentity);
    usage.reservedBytes += _nameBlob.capacity() + _identities.capacity() * sizeof(FileIdentity);
    return usage;
}

}  // namespace sorvel
