#include "RunningProcessSnapshot.h"

#include "platform/FileContents.h"
#include "platform/UnicodeText.h"
#include "platform/UniqueFd.h"
#include "platform/DirectoryStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

namespace sorvel {

namespace {

// Keys hold a "/", which no file name does.
const std::string pythonKey = "family/python";
const std::string nodeKey = "family/node";
const std::string rubyKey = "family/ruby";
const std::string swiftKey = "family/swift";
const std::string rustKey = "family/rust";
const std::string goKey = "family/go";

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string lowered(std::string_view name) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) return UnicodeText::lowercased(name);
    std::string result(name);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Reads a small /proc file of the pinned process; nothing with errno set on failure.
std::optional<std::string> readAt(int process, const char* name) {
    return FileContents::readAt(process, name, 1u << 20);
}

struct ProcessFacts {
    uint32_t effectiveUser = 0;
    uint64_t startTime = 0;
    bool operator==(const ProcessFacts&) const = default;
};

// The effective user (status "Uid:" line) and the start time (stat field 22, after the command in parentheses).
std::optional<ProcessFacts> factsOf(int process) {
    const auto status = readAt(process, "status");
    if (!status) return std::nullopt;
    const auto stat = readAt(process, "stat");
    if (!stat) return std::nullopt;
    ProcessFacts facts;
    const size_t uidLine = status->find("\nUid:");
    if (uidLine == std::string::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    unsigned real = 0, effective = 0;
    if (std::sscanf(status->c_str() + uidLine + 5, "%u %u", &real, &effective) != 2) {
        errno = EINVAL;
        return std::nullopt;
    }
    facts.effectiveUser = effective;
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    // Fields after the command: state is field 3, start time field 22.
    size_t position = close + 1;
    for (int field = 3; field < 22; ++field) {
        position = stat->find(' ', position + 1);
        if (position == std::string::npos) {
            errno = EINVAL;
            return std::nullopt;
        }
    }
    const char* begin = stat->data() + position + 1;
    if (std::from_chars(begin, stat->data() + stat->size(), facts.startTime).ec != std::errc()) {
        errno = EINVAL;
        return std::nullopt;
    }
    return facts;
}

// The program a process was started as: the first word of its command line, else the command in stat.
std::optional<std::string> commandName(int process) {
    if (auto line = readAt(process, "cmdline")) {
        std::string first = line->substr(0, line->find('\0'));
        if (!first.empty()) return first;
    }
    const auto stat = readAt(process, "stat");
    if (!stat) return std::nullopt;
    const auto open = stat->find('(');
    const auto close = stat->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) return std::nullopt;
    return stat->substr(open + 1, close - open - 1);
}

// The process ended meanwhile, or never had an executable (a kernel thread, a zombie).
bool vanished(int error) { return error == ESRCH || error == ENOENT; }

// Whether a failed read of /proc/<pid> leaves the snapshot incomplete. A refusal comes from another user's
// process (a /proc mounted with hidepid) or from a non-dumpable one, whose folder belongs to root: the folder's
// owner says whose it is, and only the user's own processes are in scope.
bool spoilsSnapshot(int error, int procRoot, const char* pid, uid_t user) {
    if (vanished(error)) return false;
    if (error != EACCES && error != EPERM) return true;
    struct stat folder {};
    if (::fstatat(procRoot, pid, &folder, AT_SYMLINK_NOFOLLOW) != 0) return !vanished(errno);
    return folder.st_uid == user;
}

size_t leadingDigits(std::string_view text) {
    size_t count = 0;
    while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
    return count;
}

// ("." digits+)* up to the end.
bool dottedNumbers(std::string_view text) {
    while (!text.empty()) {
        if (text.front() != '.') return false;
        text.remove_prefix(1);
        const size_t digits = leadingDigits(text);
        if (digits == 0) return false;
        text.remove_prefix(digits);
    }
    return true;
}

// ^(python|pip)([23](\.[0-9]+)*t?)?$
bool isPythonName(std::string_view name) {
    std::string_view rest;
    if (name.starts_with("python"))
        rest = name.substr(6);
    else if (name.starts_with("pip"))
        rest = name.substr(3);
    else
        return false;
    if (rest.empty()) return true;
    if (rest.front() != '2' && rest.front() != '3') return false;
    rest.remove_prefix(1);
    if (rest.ends_with('t')) rest.remove_suffix(1);
    return dottedNumbers(rest);
}

// ^ruby[0-9]+(\.[0-9]+)*$
bool isVersionedRuby(std::string_view name) {
    if (!name.starts_with("ruby")) return false;
    name.remove_prefix(4);
    const size_t digits = leadingDigits(name);
    return digits > 0 && dottedNumbers(name.substr(digits));
}

}  // namespace

std::string RunningProcessSnapshot::familyKey(std::string_view name) {
    std::string lower = lowered(name);
    if (isPythonName(lower) || lower == "uv") return pythonKey;
    if (oneOf(lower, {"node", "nodejs", "npm", "npx", "pnpm", "pnpx", "yarn", "corepack"})) return nodeKey;
    if (oneOf(lower, {"ruby", "pod", "brew", "bundle", "bundler", "gem"}) || isVersionedRuby(lower)) return rubyKey;
    if (oneOf(lower, {"swift", "swift-frontend", "swift-package", "swift-build", "xcodebuild", "sourcekitservice",
                      "sourcekit-lsp"}))
        return swiftKey;
    if (oneOf(lower, {"cargo", "rustc", "rustdoc", "rust-analyzer"})) return rustKey;
    if (oneOf(lower, {"go", "gopls", "compile", "link", "cgo"})) return goKey;
    return lower;
}

bool RunningProcessSnapshot::matches(const std::set<std::string>& required) const {
    std::set<std::string> keys;
    for (const auto& name : required) keys.insert(familyKey(name));
    if (keys.empty()) return false;
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return keys.contains(familyKey(name)); });
}

namespace RunningProcesses {

RunningProcessSnapshot snapshot() { return snapshot("/proc", ::getuid()); }

std::optional<std::uint64_t> startTime(std::int32_t processID) {
    if (processID <= 0) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(processID);
    UniqueFd process(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!process) return std::nullopt;
    const auto facts = factsOf(process.get());
    if (!facts) return std::nullopt;
    return facts->startTime;
}

namespace {

// Adds the process named `pid` under the open /proc folder to `result`; false when it leaves the listing incomplete.
bool readProcess(int procRoot, const char* pid, uid_t user, RunningProcessSnapshot& result) {
    // The open /proc/<pid> folder pins the process: once it ends, reads through it fail with ESRCH.
    UniqueFd process(::openat(procRoot, pid, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!process) return !spoilsSnapshot(errno, procRoot, pid, user);
    const auto first = factsOf(process.get());
    if (!first) return !spoilsSnapshot(errno, procRoot, pid, user);
    if (first->effectiveUser != user) return true;

    char path[4096];
    const ssize_t length = ::readlinkat(process.get(), "exe", path, sizeof path);
    std::string withheld;
    if (length < 1 && (errno == EACCES || errno == EPERM)) {
        // A non-dumpable process of the user (a key agent, a keyring) withholds its executable link; its
        // command line still names the program.
        if (auto name = commandName(process.get())) withheld = std::move(*name);
    }
    if (withheld.empty() && (length < 1 || static_cast<size_t>(length) >= sizeof path))
        return length < 1 && vanished(errno);
    const auto second = factsOf(process.get());
    if (!second || *second != *first) return false;

    std::string_view executable =
        withheld.empty() ? std::string_view(path, static_cast<size_t>(length)) : std::string_view(withheld);
    if (executable.ends_with(" (deleted)")) executable.remove_suffix(10);  // replaced on disk since it started
    const size_t slash = executable.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? executable : executable.substr(slash + 1);
    if (last.empty()) return false;
    result.names.emplace(last);
    return true;
}

}  // namespace

RunningProcessSnapshot snapshot(const std::string& procRoot, uid_t user) {
    DirectoryStream proc(procRoot);
    if (!proc.isOpen()) return {};

    RunningProcessSnapshot result;
    bool complete = true;
    for (;;) {
        const dirent* entry = proc.next();
        if (!entry) {
            if (proc.error() != 0) complete = false;
            break;
        }
        int pid = 0;
        const std::string_view name(entry->d_name);
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size() || pid <= 0)
            continue;
        if (!readProcess(proc.descriptor(), entry->d_name, user, result)) complete = false;
    }
    result.complete = complete && !result.names.empty();
    return result;
}

RunningProcessSnapshot snapshotOf(const std::vector<std::int32_t>& processIDs) {
    RunningProcessSnapshot result;
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return result;
    bool complete = true;
    for (const std::int32_t pid : processIDs)
        if (!readProcess(proc.get(), std::to_string(pid).c_str(), ::getuid(), result)) complete = false;
    result.complete = complete;
    return result;
}

}  // namespace RunningProcesses

}  // namespace sorvel
