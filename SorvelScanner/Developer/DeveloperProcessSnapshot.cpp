// Taking a DeveloperProcessSnapshot from /proc. Each process is pinned by its open /proc/<pid> folder, so a
// reused identifier can never be read as the old process.
#include "DeveloperGuards.h"

#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>

namespace sorvel::DeveloperGuards {

namespace {

// Who the process is: its effective user and its start time, together naming one process for its lifetime.
struct ProcessIdentity {
    uid_t user = 0;
    unsigned long long startTime = 0;
    bool operator==(const ProcessIdentity&) const = default;
};

enum class ReadResult { ok, gone, denied, failed };

ReadResult classify(int error) {
    // A process that exited (or a zombie or kernel thread, which has no executable) is simply not there.
    if (error == ESRCH || error == ENOENT) return ReadResult::gone;
    // Another user's process behind a /proc mounted with hidepid, or a non-dumpable one (key agents,
    // sandboxes), whose paths are closed even to its own user.
    if (error == EACCES || error == EPERM) return ReadResult::denied;
    return ReadResult::failed;
}

ReadResult readSmallFile(int directory, const char* name, std::string& contents) {
    UniqueFd file(::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file) return classify(errno);
    contents.clear();
    char buffer[4096];
    constexpr size_t limit = 64 * 1024;
    while (contents.size() < limit) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return classify(errno);
        }
        if (count == 0) return ReadResult::ok;
        contents.append(buffer, static_cast<size_t>(count));
    }
    return ReadResult::failed;
}

ReadResult readLink(int directory, const char* name, std::string& target) {
    char buffer[PATH_MAX + 1];
    const ssize_t count = ::readlinkat(directory, name, buffer, sizeof buffer);
    if (count < 0) return classify(errno);
    if (static_cast<size_t>(count) >= sizeof buffer) return ReadResult::failed;  // possibly cut short
    target.assign(buffer, static_cast<size_t>(count));
    return ReadResult::ok;
}

bool parseUnsigned(std::string_view text, unsigned long long& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The start time is field 22 of "stat"; the name in field 2 may hold spaces and parentheses.
bool parseStartTime(std::string_view stat, unsigned long long& startTime) {
    const size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return false;
    std::string_view rest = stat.substr(close + 1);
    int field = 2;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const size_t end = rest.find_first_of(" \n");
        const std::string_view token = rest.substr(0, end);
        if (token.empty()) break;
        if (++field == 22) return parseUnsigned(token, startTime);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    return false;
}

// "Uid:" lists the real, effective, saved and file-system users.
bool parseEffectiveUser(std::string_view status, uid_t& user) {
    size_t line = 0;
    while (line < status.size()) {
        size_t end = status.find('\n', line);
        if (end == std::string_view::npos) end = status.size();
        std::string_view text = status.substr(line, end - line);
        if (text.starts_with("Uid:")) {
            text.remove_prefix(4);
            unsigned long long values[2] = {};
            for (auto& value : values) {
                while (!text.empty() && (text.front() == '\t' || text.front() == ' ')) text.remove_prefix(1);
                const size_t stop = text.find_first_of("\t ");
                if (!parseUnsigned(text.substr(0, stop), value)) return false;
                text = stop == std::string_view::npos ? std::string_view{} : text.substr(stop);
            }
            user = static_cast<uid_t>(values[1]);
            return values[1] == user;
        }
        line = end + 1;
    }
    return false;
}

ReadResult readIdentity(int directory, ProcessIdentity& identity) {
    std::string status, stat;
    if (auto result = readSmallFile(directory, "status", status); result != ReadResult::ok) return result;
    if (auto result = readSmallFile(directory, "stat", stat); result != ReadResult::ok) return result;
    if (!parseEffectiveUser(status, identity.user) || !parseStartTime(stat, identity.startTime))
        return ReadResult::failed;
    return ReadResult::ok;
}

// The program a process was started as (the first word of its command line), for a process whose paths are
// closed; an empty command line names no program.
ReadResult readCommand(int directory, std::string& executable) {
    std::string commandLine;
    if (auto result = readSmallFile(directory, "cmdline", commandLine); result != ReadResult::ok) return result;
    executable = commandLine.substr(0, commandLine.find('\0'));
    return executable.empty() ? ReadResult::failed : ReadResult::ok;
}

bool isProcessIdentifier(const char* name) {
    if (*name == '\0') return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return name[0] != '0';
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DeveloperProcessSnapshot processSnapshot() { return processSnapshot("/proc", ::getuid()); }

namespace {

// Adds the process named `identifier` under the open /proc folder `root` to `snapshot`; false when that leaves the
// view incomplete.
bool observeProcess(int root, const std::string& identifier, uid_t user, DeveloperProcessSnapshot& snapshot) {
    // Before the process's user is known, a refusal is judged by the owner of its folder (root for a
    // non-dumpable process): only the user's own processes are in scope. Once it is known to be the user's,
    // anything but its end leaves the view incomplete.
    auto unknownOwnerFailed = [&](ReadResult result) {
        if (result == ReadResult::gone) return true;
        if (result == ReadResult::denied) {
            struct stat folder {};
            if (::fstatat(root, identifier.c_str(), &folder, AT_SYMLINK_NOFOLLOW) != 0)
                return classify(errno) == ReadResult::gone;
            if (folder.st_uid != user) return true;
        }
        return false;
    };
    UniqueFd process(::openat(root, identifier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!process) return unknownOwnerFailed(classify(errno));
    ProcessIdentity first;
    if (auto result = readIdentity(process.get(), first); result != ReadResult::ok) return unknownOwnerFailed(result);
    if (first.user != user) return true;

    ObservedProcess observed;
    if (auto result = readLink(process.get(), "exe", observed.executable); result != ReadResult::ok) {
        if (result != ReadResult::denied) return result == ReadResult::gone;
        // A process that made itself non-dumpable closes its paths even to its own user: it is known by
        // its command line instead, and where it works stays unknown.
        if (auto command = readCommand(process.get(), observed.executable); command != ReadResult::ok)
            return command == ReadResult::gone;
    } else if (auto result = readLink(process.get(), "cwd", observed.workingDirectory); result != ReadResult::ok) {
        return result == ReadResult::gone;
    }
    // The pinned folder cannot show another process, but the identity must still read the same.
    ProcessIdentity second;
    if (auto result = readIdentity(process.get(), second); result != ReadResult::ok || second != first)
        return result == ReadResult::gone;
    // A program replaced on disk since it started still runs from its place.
    if (observed.executable.ends_with(" (deleted)")) observed.executable.resize(observed.executable.size() - 10);
    observed.name = lastComponent(observed.executable);
    snapshot.processes.push_back(std::move(observed));
    return true;
}

}  // namespace

DeveloperProcessSnapshot processSnapshot(const std::string& procRoot, uid_t user) {
    DeveloperProcessSnapshot snapshot;
    UniqueFd root(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return snapshot;

    DirectoryNames listing = listDirectory(root.get());
    if (!listing.complete()) return snapshot;  // the list was cut short
    std::vector<std::string>& identifiers = listing.names;
    std::erase_if(identifiers, [](const std::string& name) { return !isProcessIdentifier(name.c_str()); });

    bool complete = true;
    for (const std::string& identifier : identifiers)
        if (!observeProcess(root.get(), identifier, user, snapshot)) complete = false;
    snapshot.complete = complete && !snapshot.processes.empty();
    return snapshot;
}

DeveloperProcessSnapshot processSnapshotOf(const std::vector<std::int32_t>& processIDs) {
    DeveloperProcessSnapshot snapshot;
    UniqueFd root(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return snapshot;
    bool complete = true;
    for (const std::int32_t pid : processIDs)
        if (!observeProcess(root.get(), std::to_string(pid), ::getuid(), snapshot)) complete = false;
    snapshot.complete = complete;
    return snapshot;
}

}  // namespace sorvel::DeveloperGuards
