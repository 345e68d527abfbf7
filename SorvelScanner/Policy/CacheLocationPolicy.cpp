#include "CacheLocationPolicy.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "platform/UserDirectories.h"

#include <cstdlib>

namespace sorvel::CacheLocationPolicy {

namespace {

Root rootAt(std::string path) {
    path = PathComponents::standardized(path);
    NormalizedPath normalized(path);
    return {FileURL(std::move(path), true), std::move(normalized)};
}

std::string joined(const FileURL& home, std::string_view relative) { return home.appending(relative, true).path; }

}  // namespace

Domains::Domains(const FileURL& home)
    : userCaches(rootAt(joined(home, "Library/Caches"))), containers(rootAt(joined(home, "Library/Containers"))) {
    if (PathComponents::standardized(home.path) != PathComponents::standardized(homeDirectory().path)) return;
    global.push_back(rootAt("/Library/Caches"));
    if (auto own = currentUserCacheDirectory()) global.push_back(rootAt(own->path));
}

const std::set<std::string, std::less<>>& savedDataNames() {
    static const std::set<std::string, std::less<>> names = {
        "cachestorage", "service worker",        "serviceworkers", "local storage", "indexeddb",
        "cookies",      "cookies.binarycookies", "history.db",     "sessions",      "session storage",
        "backups",      "local history",         "localhistory",   "recovery",      "autosave information"};
    return names;
}

std::optional<FileURL> cacheRoot(const FileURL& url, const FileURL& home) { return cacheRoot(url, Domains(home)); }

std::optional<FileURL> cacheRoot(const FileURL& url, const Domains& domains) {
    const std::string path = PathComponents::standardized(url.path);
    const std::string key = NormalizedPath::normalize(path);

    if (path != domains.userCaches.url.path && domains.userCaches.path.covers(key)) return domains.userCaches.url;

    if (domains.containers.path.covers(key)) {
        const auto components = PathComponents::of(path);
        const size_t skip = PathComponents::of(domains.containers.url.path).size();
        if (components.size() >= skip + 5 && !components[skip].empty() && components[skip + 1] == "Data" &&
            components[skip + 2] == "Library" && components[skip + 3] == "Caches") {
            return domains.containers.url.appending(components[skip], true)
                .appending("Data", true)
                .appending("Library", true)
                .appending("Caches", true);
        }
    }

    for (const auto& root : domains.global)
        if (path != root.url.path && root.path.covers(key)) return root.url;
    return std::nullopt;
}

std::optional<FileURL> currentUserCacheDirectory() {
    std::string path;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        path = xdg;
    } else {
        const FileURL home = homeDirectory();
        if (home.path.empty() || home.path.front() != '/') return std::nullopt;
        path = home.appending(".cache", true).path;
    }
    path = PathComponents::standardized(path);
    // A cache folder at or above the home would make the whole home a cache.
    const NormalizedPath cache(path);
    if (cache.covers(NormalizedPath::normalize(PathComponents::standardized(homeDirectory().path))))
        return std::nullopt;
    return FileURL(std::move(path), true);
}

bool preservesSavedData(const FileURL& url, const FileURL& cacheRoot) {
    const auto components = PathComponents::of(url.path);
    const size_t skip = PathComponents::of(cacheRoot.path).size();
    const auto& names = savedDataNames();
    for (size_t i = skip; i < components.size(); ++i)
        if (names.contains(UnicodeText::lowercased(components[i]))) return true;
    return false;
}

}  // namespace sorvel::CacheLocationPolicy
