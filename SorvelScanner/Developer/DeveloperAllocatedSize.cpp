// Allocated bytes of developer locations, measured with a fresh volume scanner per folder.
#include "DeveloperToolCommands.h"

#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"

#include <exception>

namespace sorvel::DeveloperToolCommands {

namespace {

bool holdsUnreadableFolders(const NodeStore& store) {
    for (NodeID node = 0; node < store.count(); ++node)
        if (store.flags(node).contains(FileFlags::unreadable)) return true;
    return false;
}

}  // namespace

// Nothing for a location that cannot be read, a link, a folder whose scan fails or finds nothing.
std::optional<AllocatedSize> measuredSize(const FileURL& location, const std::vector<std::string>& exclusions,
                                          std::stop_token stop, ProtectedDataGate* gate) {
    const std::optional<StatInfo> status = DirectoryReader::lstatInfo(location.path);
    if (!status || status->isSymlink()) return std::nullopt;
    if (!status->isDirectory()) return AllocatedSize{status->physicalSize};
    try {
        const std::shared_ptr<NodeStore> store =
            VolumeScanner().scan(FileURL(location.path, true), exclusions, {}, stop, gate);
        if (!store || store->count() < 1) return std::nullopt;
        return AllocatedSize{store->aggregatedSize(store->root(), SizeMode::physical), holdsUnreadableFolders(*store)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> allocatedSize(const FileURL& location, const std::vector<std::string>& exclusions,
                                          std::stop_token stop, ProtectedDataGate* gate) {
    const std::optional<AllocatedSize> size = measuredSize(location, exclusions, std::move(stop), gate);
    return size ? std::optional(size->bytes) : std::nullopt;
}

std::optional<std::int64_t> allocatedSize(const std::vector<FileURL>& locations, std::stop_token stop) {
    std::optional<std::int64_t> total;
    for (const FileURL& location : locations)
        if (auto size = measuredSize(location, {}, stop)) total = total.value_or(0) + size->bytes;
    return total;
}

}  // namespace sorvel::DeveloperToolCommands
