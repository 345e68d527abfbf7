// The two quiet reads of the Library finders: a folder's names and one item's identity, nothing on failure.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel::LibraryListing {

// The entry names of `folder` in byte order, read without following a link anywhere on its path; none when it
// cannot be listed. A stop request throws CancellationError.
std::vector<std::string> names(const FileURL& folder, std::stop_token stop);

// The no-follow identity of `url`, or nothing when it cannot be read.
std::optional<FileIdentity> identity(const FileURL& url);

}  // namespace sorvel::LibraryListing
