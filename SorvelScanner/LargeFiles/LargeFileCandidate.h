// One file a large-file search found, with what the lists and the CSV export show of it.
#pragma once

#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace sorvel {

struct LargeFileCandidate {
    NodeID id = invalidNodeID;  // the file's node in the store
    FileURL url;
    int64_t bytes = 0;  // own size in the search's size mode
    std::chrono::system_clock::time_point modified;
    FileIdentity identity;
    bool isInstallerOrArchive = false;
    bool inDownloads = false;  // at or beneath the home's Downloads folder

    std::string name() const { return url.lastPathComponent(); }

    bool operator==(const LargeFileCandidate&) const = default;
};

}  // namespace sorvel
