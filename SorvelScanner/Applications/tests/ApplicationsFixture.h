// Fixture trees of the applications tests: bundles with XML or binary Info.plist files, Library items with chosen
// modification times, and root-owned items where the tests run as root.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/PropertyListValue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::testing {

using Keys = std::vector<std::pair<std::string, PropertyListValue>>;

inline std::string plistBytes(const Keys& keys, PropertyListValue::Format format) {
    PropertyListValue::Dictionary dictionary;
    for (const auto& [key, value] : keys) dictionary.emplace(key, value);
    return PropertyListValue(std::move(dictionary)).serialized(format);
}

// A bundle folder with Contents/Info.plist holding `keys`; answers its path.
inline std::string bundle(const ReviewTree& tree, const std::string& relative, const Keys& keys,
                          PropertyListValue::Format format = PropertyListValue::Format::xml) {
    tree.folder(relative + "/Contents/MacOS");
    tree.file(relative + "/Contents/Info.plist", plistBytes(keys, format));
    return tree / relative;
}

// What the application reviewed of a bundle: the manifest it captured under its own policy, as its client sends it.
inline ReviewedItem reviewApplication(const FileURL& bundleURL, const FileURL& home, std::uint32_t caller) {
    FilePolicy policy({}, {}, home, caller);
    policy.applicationBundleRoot = bundleURL;
    policy.protectedBundleAccess = ProtectedBundleAccess{caller};
    return ReviewPlan::capture(bundleURL, FileIdentity::read(bundleURL), "Uninstall", policy, false);
}

// Sets the modification time of `path` (not following a link) to `daysAgo` days before `now`.
inline void age(const std::string& path, std::chrono::system_clock::time_point now, int daysAgo) {
    const auto when = now - std::chrono::days(daysAgo);
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[0].tv_nsec = times[1].tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot age " + path);
}

// An identity with only a file type, owner and flags: for rules that read nothing else.
inline FileIdentity identityOf(mode_t type, std::uint32_t owner = 0, std::uint32_t flags = 0) {
    FileIdentity identity;
    identity.mode = static_cast<std::uint16_t>(type | 0755);
    identity.owner = owner;
    identity.flags = flags;
    return identity;
}

inline bool runningAsRoot() { return ::geteuid() == 0; }

// The unprivileged test user's id; root's own when there is none (the tests then skip what needs another user).
inline std::uint32_t otherUser() {
    const auto user = Unprivileged::subjectUser();
    return user ? user->pw_uid : ::getuid();
}

inline void chownTree(const std::string& path, std::uint32_t user) {
    if (::lchown(path.c_str(), user, static_cast<gid_t>(-1)) != 0) throw std::runtime_error("cannot chown " + path);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
        if (::lchown(entry.path().c_str(), user, static_cast<gid_t>(-1)) != 0)
            throw std::runtime_error("cannot chown " + entry.path().string());
}

}  // namespace sorvel::testing
