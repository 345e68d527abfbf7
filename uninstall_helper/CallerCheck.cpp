#include "CallerCheck.h"

#include "HelperSetupError.h"
#include "SorvelScanner/Applications/RootChain.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "platform/FileContents.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/personality.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace sorvel {

namespace {

// SO_PEERPIDFD (Linux 6.5): the peer's pidfd as recorded at connect. Older kernels answer ENOPROTOOPT.
constexpr int peerPidfdOption = 77;
// /proc/<pid>/smaps of the largest programs stays far below this.
constexpr std::size_t procFileLimit = 8u << 20;
// Kernel-made code pages that no file backs (the last two appear while root probes the process). The process may
// still write into them (the vdso may be made writable, as debuggers do to set breakpoints), which leaves anonymous
// pages there as in a file's mapping; the kernel's own pages there count as none.
constexpr std::array<std::string_view, 4> kernelCode = {"[vdso]", "[vsyscall]", "[uprobes]", "[uprobes-trampoline]"};
constexpr std::string_view deletedSuffix = " (deleted)";
constexpr const char* randomisationSetting = "/proc/sys/kernel/randomize_va_space";

UniqueFd openProcess(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid);
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::string> readProcFile(int process, const char* name) {
    return FileContents::readAt(process, name, procFileLimit);
}

// What /proc/<pid>/stat tells of a process: when it started, and where exec placed its code, stack, arguments and
// environment. Each exec places them anew at random. The process itself may move its arguments and environment
// (prctl PR_SET_MM_MAP needs no privilege over its own memory), but a program that ran in between and started the
// checked one again got a fresh random layout from that exec, which nothing can make match the pinned one: a layout
// unchanged since the connection was pinned means the process ran no other program in between.
struct ProcessStat {
    std::uint64_t startTime = 0;
    CallerLayout layout{};
};

// The fields of stat in the order the layout keeps them (numbered from 1, as proc(5) does).
constexpr std::array<int, 10> layoutFields = {26, 27, 28, 45, 46, 47, 48, 49, 50, 51};
static_assert(layoutFields.size() == std::tuple_size_v<CallerLayout>);
constexpr int startTimeField = 22;

// Fields are counted after the command in parentheses (which may hold anything). Zeros where the layout should be
// mean the helper may not see it, which would make every layout look the same: nothing then.
std::optional<ProcessStat> statOf(int process) {
    const auto stat = readProcFile(process, "stat");
    if (!stat) return std::nullopt;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::vector<std::string_view> fields = {"", ""};  // pid and command are not read
    std::string_view rest = std::string_view(*stat).substr(close + 1);
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = rest.find_first_of(" \n");
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // fields[0..1] stand for fields 1..2; field n is fields[n - 1] from the state (field 3) on.
    const auto number = [&](int field) -> std::optional<std::uint64_t> {
        if (static_cast<std::size_t>(field) > fields.size()) return std::nullopt;
        const std::string_view text = fields[static_cast<std::size_t>(field) - 1];
        std::uint64_t value = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), value).ptr != text.data() + text.size())
            return std::nullopt;
        return value;
    };
    ProcessStat result;
    const auto start = number(startTimeField);
    if (!start) return std::nullopt;
    result.startTime = *start;
    for (std::size_t i = 0; i < layoutFields.size(); ++i) {
        const auto value = number(layoutFields[i]);
        if (!value) return std::nullopt;
        result.layout[i] = *value;
    }
    if (std::all_of(result.layout.begin(), result.layout.end(), [](auto value) { return value == 0; }))
        return std::nullopt;
    return result;
}

// The pidfd's process has ended (a failing poll counts as ended).
bool hasEnded(int pidfd) {
    pollfd watch{pidfd, POLLIN, 0};
    return ::poll(&watch, 1, 0) != 0;
}

// Why `process` (an open /proc/<pid>) no longer shows the pinned process running the program it ran then, or
// nothing.
std::optional<std::string> changeSincePinned(const PinnedCaller& caller, int process) {
    const auto stat = statOf(process);
    if (!stat || stat->startTime != caller.startTime || hasEnded(caller.pidfd.get())) return "its process ended";
    if (stat->layout != caller.layout) return "it started another program since it connected";
    return std::nullopt;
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

// The program's executable is the installed application, not a copy and not a file deleted since it started, run by
// the path it is installed at (a hard link elsewhere is the same file, but what the program loads from beside itself
// would come from the link's folder), and still installed so that running it gives a group of its own.
std::optional<std::string> programFlaw(int process, const std::string& path, std::uint64_t device, std::uint64_t inode,
                                       std::uint32_t group) {
    struct stat program {};
    if (::fstatat(process, "exe", &program, 0) != 0) return "its program cannot be read";
    std::array<char, 4097> link{};
    const ssize_t length = ::readlinkat(process, "exe", link.data(), link.size());
    const std::string shown = length > 0 ? std::string(link.data(), static_cast<std::size_t>(length)) : "?";
    if (program.st_dev != device || program.st_ino != inode)
        return "it runs " + shown + ", not the installed application";
    if (program.st_nlink == 0 || shown.ends_with(deletedSuffix)) return "its program was deleted";
    if (shown != path) return "it runs the installed application through " + shown + ", not " + path;
    if (program.st_uid != 0 || program.st_gid != group || (program.st_mode & S_ISGID) == 0 ||
        (program.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "its program " + shown + " is no longer installed setgid to group " + std::to_string(group);
    return std::nullopt;
}

// The kernel gave the process the application's group at its exec, which it does only for an exec nobody traced
// without privileges; a process holding it as its saved group (the application moves it there from its effective
// group, so that what it starts does not inherit it) is out of reach of the user's own processes, whose groups are
// all the user's. A process whose real group is the application's has nothing of its own to be told apart by.
std::optional<std::string> groupFlaw(const std::string& status, std::uint32_t group) {
    const auto groups = statusNumbers(status, "Gid");
    if (!groups || groups->size() != 4) return "its group ids cannot be read";
    const std::string name = "group " + std::to_string(group);
    if ((*groups)[2] != group)
        return "it does not run with the application's " + name + " (started traced, or not as installed)";
    if ((*groups)[0] == group) return "its real group is the application's " + name;
    return std::nullopt;
}

// What would let the check pass a process that is not what it checked: being dumpable (the kernel then gives its
// /proc entries its user instead of root), other processes of its user may write into it; with its addresses not
// drawn at random, a program it starts again lands where the checked one was, and its layout cannot tell.
std::optional<std::string> exposureFlaw(int process) {
    struct stat entry {};
    if (::fstatat(process, "stat", &entry, 0) != 0) return "whether it is dumpable cannot be read";
    if (entry.st_uid != 0) return "it is dumpable";
    const auto personality = readProcFile(process, "personality");
    unsigned long flags = 0;
    if (!personality ||
        std::from_chars(personality->data(), personality->data() + personality->size(), flags, 16).ec != std::errc())
        return "its personality cannot be read";
    if (flags & ADDR_NO_RANDOMIZE) return "it runs without address randomisation";
    const auto randomised = FileContents::readAt(AT_FDCWD, randomisationSetting, 64);
    if (!randomised || randomised->empty() || randomised->front() == '0')
        return "this system does not randomise addresses";
    return std::nullopt;
}

// The device and inode of a namespace file: what tells two namespaces apart.
std::optional<std::pair<std::uint64_t, std::uint64_t>> namespaceOf(int folder, const char* name) {
    struct stat file {};
    if (::fstatat(folder, name, &file, 0) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(file.st_dev, file.st_ino);
}

// In a namespace of its own a user can mount anything over a system path, and be root there.
std::optional<std::string> namespaceFlaw(int process, const CallerCheck::Namespaces& own) {
    const auto user = namespaceOf(process, "ns/user");
    const auto mount = namespaceOf(process, "ns/mnt");
    if (!user || !mount) return "its namespaces cannot be read";
    if (user->first != own.userDevice || user->second != own.userInode) return "it runs in another user namespace";
    if (mount->first != own.mountDevice || mount->second != own.mountInode) return "it runs in another mount namespace";
    return std::nullopt;
}

// The next space-separated field of a maps line.
std::string_view nextField(std::string_view& line) {
    const std::size_t space = line.find(' ');
    const std::string_view field = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return field;
}

// "major:minor" in hexadecimal, as maps shows a device.
std::optional<dev_t> deviceOf(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned major = 0, minor = 0;
    const char* end = text.data() + text.size();
    if (std::from_chars(text.data(), text.data() + colon, major, 16).ptr != text.data() + colon ||
        std::from_chars(text.data() + colon + 1, end, minor, 16).ptr != end)
        return std::nullopt;
    return makedev(major, minor);
}

// A line of smaps that starts a mapping ("start-end permissions ..."), not one of its fields ("Name: value").
bool startsMapping(std::string_view line) {
    const std::size_t dash = line.find('-');
    return dash != std::string_view::npos && dash > 0 && dash < line.find(' ') &&
           line.find_first_not_of("0123456789abcdef") == dash;
}

// Fields of an executable file mapping that count pages the process wrote itself: a private copy of a root's file
// made executable after code was put into it, which its path, device and inode do not tell apart. A page written in
// a private mapping becomes anonymous, resident or swapped out. (Private_Dirty would also count the file's own pages
// that the page cache has not yet written back, as after an installation, which are no process's doing.)
constexpr std::array<std::string_view, 2> writtenPageFields = {"Anonymous:", "Swap:"};

// Every executable mapping comes from a file on a chain that only root can change, is the very file its path names
// now, and holds only that file's pages: no library preloaded or plugin loaded from a user's folder, no code from a
// deleted or anonymous file, nor from one a mount or rename has since put out of the path's reach, nor code written
// into a private mapping of a root's file or into one the kernel made. `smaps`: /proc/<pid>/smaps.
std::optional<std::string> mappingFlaw(const std::string& smaps) {
    std::set<std::tuple<std::string, dev_t, ino_t>, std::less<>> passed;
    std::string_view rest = smaps;
    std::string executable;  // the file of the executable mapping whose fields follow, or empty
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!startsMapping(line)) {
            if (executable.empty()) continue;
            for (const std::string_view field : writtenPageFields) {
                if (!line.starts_with(field)) continue;
                std::string_view value = line.substr(field.size());
                value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
                std::uint64_t kilobytes = 0;
                if (std::from_chars(value.data(), value.data() + value.size(), kilobytes).ec != std::errc())
                    return "its memory map cannot be read";
                if (kilobytes != 0) return "it runs code it wrote itself into its mapping of " + executable;
            }
            continue;
        }
        executable.clear();
        // address, permissions, offset, device, inode, then the path after padding.
        nextField(line);
        const std::string_view permissions = nextField(line);
        nextField(line);
        const auto device = deviceOf(nextField(line));
        const std::string_view inodeText = nextField(line);
        ino_t inode = 0;
        if (!device || std::from_chars(inodeText.data(), inodeText.data() + inodeText.size(), inode).ec != std::errc())
            return "its memory map cannot be read";
        if (permissions.size() < 3 || permissions[2] != 'x') continue;
        const std::size_t start = line.find_first_not_of(' ');
        const std::string_view path = start == std::string_view::npos ? std::string_view() : line.substr(start);
        if (path.empty()) return "it runs code that no file backs";
        if (path.front() == '[') {
            if (std::find(kernelCode.begin(), kernelCode.end(), path) == kernelCode.end())
                return "it runs code from " + std::string(path);
            executable = path;
            continue;
        }
        if (path.ends_with(deletedSuffix)) return "it runs code from a deleted file, " + std::string(path);
        executable = path;
        auto key = std::make_tuple(std::string(path), *device, inode);
        if (passed.contains(key)) continue;
        if (auto flaw = RootChain::flaw(std::get<0>(key)))
            return "it runs code from " + std::string(path) + ": " + *flaw;
        struct stat named {};
        if (::lstat(std::get<0>(key).c_str(), &named) != 0 || named.st_dev != *device || named.st_ino != inode)
            return "it runs code from a file that " + std::string(path) + " no longer names";
        passed.emplace(std::move(key));
    }
    return std::nullopt;
}

}  // namespace

CallerCheck::CallerCheck(std::string administratorGroup, std::string applicationPath, std::uint64_t applicationDevice,
                         std::uint64_t applicationInode, std::uint32_t applicationGroup)
    : namespaces_(ownNamespaces()),
      administratorGroup_(std::move(administratorGroup)),
      applicationPath_(std::move(applicationPath)),
      applicationDevice_(applicationDevice),
      applicationInode_(applicationInode),
      applicationGroup_(applicationGroup) {}

std::optional<std::string> CallerCheck::installationFlaw(std::uint32_t owner, std::uint32_t group, std::uint32_t mode,
                                                         std::uint32_t administrators) {
    if (owner != 0) return "it is not owned by root";
    if ((mode & S_ISGID) == 0) return "it is not setgid to a group of its own";
    if (group == 0 || group == administrators)
        return "its group " + std::to_string(group) + " is root's or the administrators', not one of its own";
    if ((mode & (S_IWGRP | S_IWOTH)) != 0) return "others than root can change it";
    return std::nullopt;
}

CallerCheck::Namespaces CallerCheck::ownNamespaces() {
    const UniqueFd self(::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto user = self ? namespaceOf(self.get(), "ns/user") : std::nullopt;
    const auto mount = self ? namespaceOf(self.get(), "ns/mnt") : std::nullopt;
    if (!user || !mount) throw HelperSetupError("The helper cannot read its own namespaces.");
    return {user->first, user->second, mount->first, mount->second};
}

std::optional<std::string> CallerCheck::writerFlaw(const PinnedCaller& caller, const ucred& writer) {
    // The pinned process still running proves the id was its own when the bytes were written: an id is reused only
    // after its process ended.
    if (writer.pid != caller.pid || hasEnded(caller.pidfd.get()))
        return "bytes on its connection came from process " + std::to_string(writer.pid);
    if (writer.uid != caller.user) return "bytes on its connection came from user " + std::to_string(writer.uid);
    return std::nullopt;
}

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
    const auto stat = process ? statOf(process.get()) : std::nullopt;
    if (!caller.pidfd || !stat || hasEnded(caller.pidfd.get())) {
        why = "its process ended or cannot be read";
        return std::nullopt;
    }
    caller.startTime = stat->startTime;
    caller.layout = stat->layout;
    return caller;
}

std::optional<std::string> CallerCheck::refusal(const PinnedCaller& caller) const {
    const UniqueFd process = openProcess(caller.pid);
    if (!process) return "its process ended";
    if (auto change = changeSincePinned(caller, process.get())) return change;
    if (!ProtectedUninstall::isAdministrator(caller.user, administratorGroup_))
        return "user " + std::to_string(caller.user) + " is not a member of the group " + administratorGroup_;
    const auto status = readProcFile(process.get(), "status");
    if (!status) return "its status cannot be read";
    if (auto flaw = statusFlaw(*status, caller.user)) return flaw;
    if (auto flaw = namespaceFlaw(process.get(), namespaces_)) return flaw;
    if (auto flaw = exposureFlaw(process.get())) return flaw;
    if (auto flaw =
            programFlaw(process.get(), applicationPath_, applicationDevice_, applicationInode_, applicationGroup_))
        return flaw;
    if (auto flaw = groupFlaw(*status, applicationGroup_)) return flaw;
    const auto smaps = readProcFile(process.get(), "smaps");
    if (!smaps) return "its memory map cannot be read";
    if (auto flaw = mappingFlaw(*smaps)) return flaw;
    // A process that started another program meanwhile, or ended, is not the one checked.
    if (auto change = changeSincePinned(caller, process.get())) return *change + " during the check";
    if (programFlaw(process.get(), applicationPath_, applicationDevice_, applicationInode_, applicationGroup_))
        return "it started another program during the check";
    return std::nullopt;
}

}  // namespace sorvel
