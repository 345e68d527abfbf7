// The volume identities one measuring run reads, once per mount rather than once per candidate.
#pragma once

#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace sorvel {
class ParentFolderCache;
}

namespace sorvel::JunkMeasuring {

// Reading a volume's identity means reading the mount table and the disk links; a run asks for it for every
// location and manifest, nearly always on one volume. Objects are matched to a read identity by device and
// mount, each looked up without following a link, as the uncached read does.
class VolumeIDs {
public:
    // Reads through `folders` (borrowed) when given.
    explicit VolumeIDs(ParentFolderCache* folders = nullptr) : folders_(folders) {}

    // The identity ReviewPlan::volumeID gives, with its errors.
    std::string of(const FileURL& url);
    // The same, matched by the no-follow `status` of `url` already read.
    std::string of(const FileURL& url, const StatxRecord& status);

private:
    ParentFolderCache* folders_;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> known_;
};

}  // namespace sorvel::JunkMeasuring
