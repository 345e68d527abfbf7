#include "UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

namespace {

std::string passwordDatabaseHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::string realPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

FileURL resolvedHome(const std::optional<std::string>& environmentHome) {
    const bool usable = environmentHome && !environmentHome->empty() && environmentHome->front() == '/';
    return FileURL(realPath(usable ? *environmentHome : passwordDatabaseHome()), true);
}

}  // namespace

FileURL homeDirectory() {
    struct Resolved {
        std::optional<std::string> environmentHome;
        FileURL home;
    };
    static std::mutex mutex;
    static std::optional<Resolved> resolved;

    const char* variable = std::getenv("HOME");
    const std::optional<std::string> environmentHome = variable ? std::optional<std::string>(variable) : std::nullopt;
    std::lock_guard guard(mutex);
    if (!resolved || resolved->environmentHome != environmentHome)
        resolved = Resolved{environmentHome, resolvedHome(environmentHome)};
    return resolved->home;
}

}  // namespace sorvel
