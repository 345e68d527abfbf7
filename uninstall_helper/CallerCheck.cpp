#include "CallerCheck.h"

#include "SorvelScanner/Applications/RootChain.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "platform/FileContents.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <set>
#include <string_view>
#include <vector>

namespace sorvel {

namespace {

// SO_PEERPIDFD (Linux 6.5): the peer's pidfd as recorded at connect. Older kernels answer ENOPROTOOPT.
constexpr int peerPidfdOption = 77;
// /proc/<pid>/maps of the largest programs stays far below this.
constexpr std::size_t procFileLimit = 8u << 20;
// Kernel-made code pages that no file backs.
constexpr std::array<std::string_view, 3> kernelCode = {"[vdso]", "[vsyscall]", "[uprobes]"};
constexpr std::string_view deletedSuffix = " (deleted)";

UniqueFd openProcess(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid);
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string> readProcFile(int process, const char* name) {
    return FileContents::readAt(process, name, procFileLimit);
}

// Field 22 of stat, counted after the command in parentheses (which may hold anything).
std::optional<std::uint64_t> startTimeOf(int process) {
    const auto stat = readProcFile(process, "stat");
    if (!stat) return std::nullopt;
    std::size_t position = stat->rfind(')');
    if (position == std::string::npos) return std::nullopt;
    for (int field = 2; field < 22; ++field) {
        position = stat->find(' ', position + 1);
        if (position == std::string::npos) return std::nullopt;
    }
    std::uint64_t start = 0;
    const char* begin = stat->data() + position + 1;
    if (std::from_chars(begin, stat->data() + stat->size(), start).ec != std::errc()) return std::nullopt;
    return start;
}

// The pidfd's process has ended (a failing poll counts as ended).
bool hasEnded(int pidfd) {
    pollfd watch{pidfd, POLLIN, 0};
    return ::poll(&watch, 1, 0) != 0;
}

// `process` (an open /proc/<pid>) still shows the pinned process: it is alive and started when it did.
bool stillShows(const PinnedCaller& caller, int process) {
    const auto start = startTimeOf(process);
    return start && *start == caller.startTime && !hasEnded(caller.pidfd.get());
}

// The numbers after "<key>:" in a status file.
std::optional<std::vector<std::uint64_t>> statusNumbers(const std::string& status, std::string_view key) {
    const std::string label = "\n" + std::string(key) + ":";
    std::size_t position = status.find(label);
    if (position == std::string::npos) return std::nullopt;
    position += label.size();
    const std::size_t end = status.find('\n', position);
    std::vector<std::uint64_t> numbers;
    const char* cursor = status.data() + position;
    const char* const last = status.data() + (end == std::string::npos ? status.size() : end);
    while (cursor < last) {
        if (*cursor == ' ' || *cursor == '\t') {
            ++cursor;
            continue;
        }
        std::uint64_t value = 0;
        const auto [next, error] = std::from_chars(cursor, last, value);
        if (error != std::errc()) return std::nullopt;
        numbers.push_back(value);
        cursor = next;
    }
    return numbers;
}

std::optional<std::string> statusFlaw(const std::string& status, std::uint32_t user) {
    const auto users = statusNumbers(status, "Uid");
    if (!users || users->size() != 4) return "its user ids cannot be read";
    for (const auto id : *users)
        if (id != user) return "its user ids are not all those of user " + std::to_string(user);
    const auto tracer = statusNumbers(status, "TracerPid");
    if (!tracer || tracer->size() != 1) return "whether it is traced cannot be read";
    if (tracer->front() != 0) return "it is traced by process " + std::to_string(tracer->front());
    return std::nullopt;
}

// The program's executable is the installed application, not a copy and not a file deleted since it started.
std::optional<std::string> programFlaw(int process, std::uint64_t device, std::uint64_t inode) {
    struct stat program {};
    if (::fstatat(process, "exe", &program, 0) != 0) return "its program cannot be read";
    std::array<char, 4097> link{};
    const ssize_t length = ::readlinkat(process, "exe", link.data(), link.size());
    const std::string shown = length > 0 ? std::string(link.data(), static_cast<std::size_t>(length)) : "?";
    if (program.st_dev != device || program.st_ino != inode)
        return "it runs " + shown + ", not the installed application";
    if (program.st_nlink == 0 || shown.ends_with(deletedSuffix)) return "its program was deleted";
    return std::nullopt;
}

// Every executable mapping comes from a file on a chain that only root can change: no library preloaded or plugin
// loaded from a user's folder, no code from a deleted or anonymous file.
std::optional<std::string> mappingFlaw(const std::string& maps) {
    std::set<std::string, std::less<>> passed;
    std::string_view rest = maps;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // address, permissions, offset, device, inode, then the path after padding.
        std::string_view permissions;
        for (int field = 0; field < 5; ++field) {
            const std::size_t space = line.find(' ');
            if (space == std::string_view::npos) return "its memory map cannot be read";
            if (field == 1) permissions = line.substr(0, space);
            line.remove_prefix(space + 1);
        }
        if (permissions.size() < 3 || permissions[2] != 'x') continue;
        const std::size_t start = line.find_first_not_of(' ');
        const std::string_view path = start == std::string_view::npos ? std::string_view() : line.substr(start);
        if (path.empty()) return "it runs code that no file backs";
        if (path.front() == '[') {
            if (std::find(kernelCode.begin(), kernelCode.end(), path) != kernelCode.end()) continue;
            return "it runs code from " + std::string(path);
        }
        if (path.ends_with(deletedSuffix)) return "it runs code from a deleted file, " + std::string(path);
        if (passed.contains(path)) continue;
        if (auto flaw = RootChain::flaw(std::string(path)))
            return "it runs code from " + std::string(path) + ": " + *flaw;
        passed.emplace(path);
    }
    return std::nullopt;
}

}  // namespace

CallerCheck::CallerCheck(std::string administratorGroup, std::uint64_t applicationDevice,
                         std::uint64_t applicationInode)
    : administratorGroup_(std::move(administratorGroup)),
      applicationDevice_(applicationDevice),
      applicationInode_(applicationInode) {}

std::optional<PinnedCaller> CallerCheck::pin(int connection, std::string& why) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        why = "its credentials cannot be read";
        return std::nullopt;
    }
    // Outside the helper's pid namespace a peer has no id here.
    if (credentials.pid <= 0) {
        why = "its process is not visible to the helper";
        return std::nullopt;
    }
    PinnedCaller caller;
    caller.pid = credentials.pid;
    caller.user = credentials.uid;
    int pidfd = -1;
    length = sizeof pidfd;
    if (::getsockopt(connection, SOL_SOCKET, peerPidfdOption, &pidfd, &length) == 0)
        caller.pidfd.reset(pidfd);
    else if (errno == ENOPROTOOPT || errno == EINVAL)
        caller.pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, credentials.pid, 0)));
    const UniqueFd process = openProcess(caller.pid);
    const auto start = process ? startTimeOf(process.get()) : std::nullopt;
    if (!caller.pidfd || !start || hasEnded(caller.pidfd.get())) {
        why = "its process ended";
        return std::nullopt;
    }
    caller.startTime = *start;
    return caller;
}

std::optional<std::string> CallerCheck::refusal(const PinnedCaller& caller) const {
    const UniqueFd process = openProcess(caller.pid);
    if (!process || !stillShows(caller, process.get())) return "its process ended";
    if (!ProtectedUninstall::isAdministrator(caller.user, administratorGroup_))
        return "user " + std::to_string(caller.user) + " is not a member of the group " + administratorGroup_;
    const auto status = readProcFile(process.get(), "status");
    if (!status) return "its status cannot be read";
    if (auto flaw = statusFlaw(*status, caller.user)) return flaw;
    if (auto flaw = programFlaw(process.get(), applicationDevice_, applicationInode_)) return flaw;
    const auto maps = readProcFile(process.get(), "maps");
    if (!maps) return "its memory map cannot be read";
    if (auto flaw = mappingFlaw(*maps)) return flaw;
    // A process that started another program meanwhile, or ended, is not the one checked.
    if (!stillShows(caller, process.get())) return "its process ended during the check";
    if (programFlaw(process.get(), applicationDevice_, applicationInode_))
        return "it started another program during the check";
    return std::nullopt;
}

}  // namespace sorvel
