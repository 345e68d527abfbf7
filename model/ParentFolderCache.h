// The folder of the last identity read, kept open for the next: a pass that reads the entries of one folder one
// after another opens that folder once instead of once an entry.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace sorvel {

// Reads through the kept folder see what is in the folder that was opened, even once its path has been renamed or
// replaced since: whatever later acts on an entry reads it again from its path. It holds one descriptor while it
// lives, so it lasts one pass and no longer (a held folder keeps its volume from being unmounted). Threads may share
// it.
class ParentFolderCache {
public:
    // As FileIdentity::withParent.
    template <class Body>
    auto withParent(const FileURL& url, Body&& body) -> std::invoke_result_t<Body&, int, const std::string&> {
        std::string finalName;
        const std::shared_ptr<const UniqueFd> parent = openParent(url, finalName);
        return std::invoke(body, parent->get(), std::as_const(finalName));
    }

    // As FileIdentity::read.
    FileIdentity read(const FileURL& url);
    // The no-follow status the identity is made from, with what the identity leaves out (the mount). Throws
    // IdentityError.
    StatxRecord status(const FileURL& url);

private:
    std::shared_ptr<const UniqueFd> openParent(const FileURL& url, std::string& finalName);

    std::mutex lock_;
    std::string path_;  // of the kept folder, as splitParent gives it
    std::shared_ptr<const UniqueFd> folder_;
};

}  // namespace sorvel
