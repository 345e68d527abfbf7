// Which bundle identifiers a running app answers to, and which of them own a place that meets a selection. It reads
// the junk rules for the places an app keeps by convention, so it stands with them, above the process snapshot.
#pragma once

#include "platform/FileURL.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::RunningAppOwnership {

// The reported identifier (when not empty) and the identifier of every bundle (.app, .appex, .xpc) that
// encloses the bundle location, read from each bundle's Info.plist. Never fails.
std::set<std::string> identifiers(const std::optional<FileURL>& bundleURL,
                                  const std::optional<std::string>& reportedID);

// The identifiers among `runningIdentifiers` that own a place containing, or lying inside, `selection`.
std::set<std::string> conflictingIdentifiers(const FileURL& selection, const FileURL& home,
                                             const std::set<std::string>& runningIdentifiers,
                                             const std::optional<FileURL>& bundleURL);

// Lexical absolute form; "/var", "/tmp" and "/etc" get "/private" in front as their canonical home.
std::string canonicalPath(const FileURL& url);
// The places below the home an app with `identifier` keeps by convention.
std::vector<FileURL> conventionalLocations(const FileURL& home, std::string_view identifier);
// Places named after the enclosing running app bundles (cache and log folders, Electron caches).
std::map<std::string, std::vector<FileURL>> bundleLocations(const FileURL& home,
                                                            const std::optional<FileURL>& bundleURL,
                                                            const std::set<std::string>& runningIdentifiers);
bool isSafeComponent(std::string_view name);

}  // namespace sorvel::RunningAppOwnership
