// Which cache root holds a path in one home, and which names inside caches hold saved data.
#pragma once

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/FileURL.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel::CacheLocationPolicy {

struct Root {
    FileURL url;
    NormalizedPath path;
    bool operator==(const Root&) const = default;
};

struct Domains {
    Root userCaches;  // home/Library/Caches
    Root containers;  // home/Library/Containers; app containers keep caches below it
    std::vector<Root> global;  // system-wide cache roots, only for the current user's own home

    explicit Domains(const FileURL& home);
    bool operator==(const Domains&) const = default;
};

// Lower-case names of places inside caches that keep sessions, offline data or recovery history.
const std::set<std::string, std::less<>>& savedDataNames();

// The cache root strictly containing `url` (a root never contains itself), or nothing.
std::optional<FileURL> cacheRoot(const FileURL& url, const FileURL& home);
std::optional<FileURL> cacheRoot(const FileURL& url, const Domains& domains);

// The user's own cache folder outside the standard home layout: $XDG_CACHE_HOME when it is an absolute
// path, else the home's ".cache"; nothing when neither gives a usable absolute folder.
std::optional<FileURL> currentUserCacheDirectory();

// Some component of `url` below `cacheRoot` is a saved-data name (compared lower-cased).
bool preservesSavedData(const FileURL& url, const FileURL& cacheRoot);

}  // namespace sorvel::CacheLocationPolicy
