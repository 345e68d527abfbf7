/*
 * Walks the library folders in a fixed order and collects the items that SystemJunk classifies and
 * does not refuse. Name rules run first, then the identity is read, then leftovers are checked
 * against known apps and age; refusal() comes last, as it may read a property list.
 */
#include "SystemJunkFinder.h"

#include "LibraryListing.h"

#include "platform/PathComponents.h"
#include "platform/CancellationError.h"

namespace sorvel::SystemJunkFinder {

std::string owner(const FileURL& item, SystemJunk::Kind kind) {
    if (kind == SystemJunk::Kind::leftover) return SystemJunk::identifier(item);
    const std::string name = item.lastPathComponent();
    const std::string_view extension = PathComponents::extension(name);
    // The extra one is the dot: "Tool_2024.ips" gives "Tool_2024".
    return extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
}

std::vector<SystemJunkItem> find(const FileURL& library, const std::set<std::string>& knownIdentifiers,
                                 const AppLeftoverFinder::IsRegistered& isRegistered, std::uint32_t rootOwner,
                                 AppLeftoverFinder::Clock::time_point now,
                                 const SystemJunk::ProgramExists& programExists, std::stop_token stop) {
    // Computed once, so all items are measured against the same moment.
    const auto cutoff = now - std::chrono::days(AppLeftoverFinder::recentActivityDays);
    std::vector<SystemJunkItem> found;
    for (std::string_view relative : folders) {
        const FileURL folder = library.appending(relative, true);
        for (const std::string& name : LibraryListing::names(folder, stop)) {
            checkCancellation(stop);
            const FileURL url = folder.appending(name);
            const auto kind = SystemJunk::kind(url, library);
            if (!kind) continue;
            const auto identity = LibraryListing::identity(url);
            if (!identity) continue;
            if (*kind == SystemJunk::Kind::leftover) {
                const std::string identifier = SystemJunk::identifier(url);
                // A leftover must pass all three tests. An empty isRegistered is skipped, since
                // calling it would throw.
                if (AppLeftoverFinder::related(identifier, knownIdentifiers) ||
                    (isRegistered && isRegistered(identifier)) || !AppLeftoverFinder::modifiedBefore(*identity, cutoff))
                    continue;
            }
            if (SystemJunk::refusal(url, *identity, *kind, library, rootOwner, programExists)) continue;
            // The URL is rebuilt because only the identity tells whether the item is a directory.
            found.push_back({FileURL(url.path, identity->isDirectory()), *kind, *identity, owner(url, *kind)});
        }
    }
    return found;
}

}  // namespace sorvel::SystemJunkFinder
