/*
 * Walks a path from / downwards and stops at the first place that fails. Each name is opened
 * relative to the descriptor of the folder just checked, so a folder renamed during the walk
 * doesn't put an unchecked one in its place.
 */
#include "RootChain.h"

#include "HelperPath.h"
#include "platform/FileError.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace sorvel::RootChain {

namespace {

std::optional<std::string> ownershipFlaw(const StatxRecord& record, const std::string& place) {
    if (record.isSymbolicLink()) return place + " is a symbolic link";
    if (record.uid != 0) return place + " is not owned by root";
    if (record.mode & (S_IWGRP | S_IWOTH)) return place + " can be changed by others than root";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> flaw(const std::string& path) {
    if (!HelperPath::isWellFormed(path) || (path.size() > 1 && path.back() == '/'))
        return path + " is not a plain absolute path";
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto top = current ? Statx::of(current.get()) : std::nullopt;
    if (!top) return "/ cannot be read";
    if (auto problem = ownershipFlaw(*top, "/")) return problem;
    std::string reached;
    // For "/usr/bin" start goes 1, 5, 9: "usr", then "bin", then the end. For "/" alone the loop
    // doesn't run.
    for (std::size_t start = 1; start < path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string name = path.substr(start, slash - start);
        reached += "/" + name;
        // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so ownershipFlaw can
        // recognize and name it.
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return reached + " cannot be opened: " + systemErrorText(errno);
        const auto record = Statx::of(next.get());
        if (!record) return reached + " cannot be read: " + systemErrorText(errno);
        if (auto problem = ownershipFlaw(*record, reached)) return problem;
        // Only the last name may be something other than a folder; there slash equals the path's
        // length.
        if (slash < path.size() && !record->isDirectory()) return reached + " is not a folder";
        current = std::move(next);
        start = slash + 1;
    }
    return std::nullopt;
}

}  // namespace sorvel::RootChain
