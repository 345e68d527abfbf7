// The administrator test and the running programs: the helper's view of accounts and processes.
#include "ProtectedUninstall.h"

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace sorvel::ProtectedUninstall {

namespace {

// Room for the longest path the kernel reports; a reply that fills it was cut short.
constexpr size_t executablePathRoom = 4097;

// Accepts digits without a leading zero, as process folders are named: "1234" passes; "self", "0"
// and "012" don't.
bool isProcessID(const char* name) {
    if (*name == '\0' || *name == '0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// The lookup buffers of the reentrant account calls.
std::vector<char> accountBuffer() {
    // sysconf answers -1 when it has no figure to suggest. An account entry that needs more room
    // than this makes the lookup fail, and the callers then treat the account as unknown.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
}

}  // namespace

// A failed lookup, an unknown user or an entry without a home all give /var/empty, so the caller
// gets a folder in each case.
FileURL homeOf(std::uint32_t user) {
    std::vector<char> buffer = accountBuffer();
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) == 0 && found && account.pw_dir)
        return FileURL(account.pw_dir, true);
    return FileURL("/var/empty", true);
}

// Whatever can't be looked up, be it the user, the group or the memberships, answers false. The
// user's primary group counts as well, because getgrouplist includes the group id it is given.
bool isAdministrator(std::uint32_t user, std::string_view groupName) {
    std::vector<char> buffer = accountBuffer();
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    std::vector<char> groupBuffer(std::max<size_t>(buffer.size(), 65536));
    group entry{};
    group* administrators = nullptr;
    const std::string name(groupName);
    if (::getgrnam_r(name.c_str(), &entry, groupBuffer.data(), groupBuffer.size(), &administrators) != 0 ||
        !administrators)
        return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns -1 and leaves the needed number in count:
    // for a user in 100 groups the first call fails with 64, the array grows to 100 and the second
    // call fits.
    if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(account.pw_name, account.pw_gid, groups.data(), &count) < 0) return false;
    }
    // Cuts off the unused places, which hold zeros and would otherwise match a group whose id is
    // 0.
    groups.resize(static_cast<size_t>(count));
    return std::find(groups.begin(), groups.end(), administrators->gr_gid) != groups.end();
}

// Gives the whole list or nothing: a program left out would look like one that isn't running.
std::optional<std::vector<std::string>> runningExecutablePaths(const std::string& procRoot) {
    UniqueFd root(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return std::nullopt;
    DirectoryStream listing(root.get());
    if (!listing.isOpen()) return std::nullopt;
    std::vector<std::string> paths;
    std::string buffer(executablePathRoom, '\0');
    for (;;) {
        const dirent* entry = listing.next();
        if (!entry) {
            // The end of the listing and a read error both arrive as a null entry; only error()
            // tells them apart.
            if (listing.error() != 0) return std::nullopt;
            return paths;
        }
        if (!isProcessID(entry->d_name)) continue;
        const std::string link = std::string(entry->d_name) + "/exe";
        const ssize_t length = ::readlinkat(root.get(), link.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            // Ended meanwhile, a kernel thread or a zombie: no program to check. Anything else hides one.
            if (errno == ENOENT || errno == ESRCH) continue;
            return std::nullopt;
        }
        if (static_cast<size_t>(length) >= buffer.size()) return std::nullopt;
        // readlinkat writes no terminating zero, and the buffer may still hold the tail of a
        // longer path from an earlier round, so the length has to bound the text.
        paths.emplace_back(buffer.data(), static_cast<size_t>(length));
    }
}

// A program may be listed under the data volume's path, so both spellings are tested: for
// "/Applications/A.app" also "/System/Volumes/Data/Applications/A.app". The item path must be
// absolute, since it is appended without a slash.
bool runsInside(const std::string& itemPath, const std::vector<std::string>& executables) {
    const std::string dataVolumeForm = "/System/Volumes/Data" + itemPath;
    return std::any_of(executables.begin(), executables.end(), [&](const std::string& executable) {
        return FilePolicy::contains(itemPath, executable) || FilePolicy::contains(dataVolumeForm, executable);
    });
}

}  // namespace sorvel::ProtectedUninstall
