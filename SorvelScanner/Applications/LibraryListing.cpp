/*
 * Wraps the throwing no-follow reads so that an unreadable place becomes an empty answer.
 */
#include "LibraryListing.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"

#include <algorithm>

namespace sorvel::LibraryListing {

std::vector<std::string> names(const FileURL& folder, std::stop_token stop) {
    std::vector<FileURL> entries;
    try {
        entries = FileIdentity::withParent(folder, [&](int parent, const std::string& name) {
            return noFollowDirectoryURLs(parent, name, folder, stop);
        });
    } catch (const IdentityError&) {
        // An empty list can therefore mean an empty folder or an unreadable one. Only identity
        // errors are absorbed, so a stop request still reaches the caller.
        return {};
    }
    std::vector<std::string> result;
    result.reserve(entries.size());
    for (const FileURL& entry : entries) result.push_back(entry.lastPathComponent());
    std::sort(result.begin(), result.end());
    return result;
}

std::optional<FileIdentity> identity(const FileURL& url) {
    try {
        return FileIdentity::read(url);
    } catch (const IdentityError&) {
        return std::nullopt;
    }
}

}  // namespace sorvel::LibraryListing
