// One file of a duplicate or similar-photo analysis, with the identity recorded when it was found.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <string>
#include <utility>

namespace sorvel {

struct DuplicateFile {
    FileURL url;
    // Every later open of the file is checked against it.
    FileIdentity identity;

    DuplicateFile(FileURL url, FileIdentity identity) : url(std::move(url)), identity(identity) {}

    // The path: two records of one path are the same item.
    const std::string& id() const { return url.path; }

    bool operator==(const DuplicateFile&) const = default;
};

}  // namespace sorvel
