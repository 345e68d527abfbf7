/*
 * Reads the machine's counters and each process's usage from the proc and sys folders it is given.
 * Nothing is remembered between calls: processor, network and process times come back as running
 * totals, and the caller takes the differences. A reading that fails gives an empty optional
 * instead of a zero, which would look like a real figure. processes() finds the ids and names, and
 * processUsage() then takes one id at a time, so a process may end between the two.
 */
#include "ActivityReader.h"

#include "vitals/VitalsReader.h"

#include "platform/FileContents.h"
#include "platform/DirectoryStream.h"

#include <fcntl.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace sorvel::ActivityReader {

namespace {

constexpr std::size_t maxStatBytes = 4096;

// The flags file holds a hexadecimal word: 0x9 has the loopback bit 0x8 set, 0x1003 does not. When
// it cannot be read or parsed, the usual name of the loopback interface decides.
bool isLoopback(const SystemRoots& roots, const std::string& interface) {
    const auto flags = KernelFiles::readLine(roots.sys + "/class/net/" + interface + "/flags");
    std::uint64_t value = 0;
    // from_chars does not accept the 0x prefix, so it is checked first and then skipped.
    if (!flags || flags->rfind("0x", 0) != 0 ||
        std::from_chars(flags->data() + 2, flags->data() + flags->size(), value, 16).ec != std::errc()) {
        return interface == "lo";
    }
    return (value & IFF_LOOPBACK) != 0;
}

// Both members are views into the parsed text, which must outlive the line.
struct StatLine {
    std::string_view name;
    std::vector<std::string_view> fields;  // from the state on: field n of proc(5) is fields[n - 3]
};

// The command name is in parentheses and may hold anything, parentheses and spaces included.
std::optional<StatLine> parseStat(std::string_view text) {
    // The first opening and the last closing parenthesis bound the name: "12 (a) b) S 1" gives the
    // name "a) b" and the fields "S" and "1".
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    StatLine line{text.substr(open + 1, close - open - 1), {}};
    std::string_view rest = text.substr(close + 1);
    while (true) {
        const auto start = rest.find_first_not_of(" \n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        line.fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return line;
}

// Numbers below 3 lie before the state, and subtracting 3 from them would wrap around. The whole
// field must be an unsigned number, so a negative one gives nothing.
std::optional<std::uint64_t> field(const StatLine& line, std::size_t number) {
    if (number < 3 || number - 3 >= line.fields.size()) return std::nullopt;
    const std::string_view text = line.fields[number - 3];
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Tells process folders from the other entries of /proc: "412" passes, while "net", "12a" and "0"
// do not.
std::optional<std::int32_t> processIDOf(std::string_view name) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (error != std::errc() || end != name.data() + name.size() || value <= 0) return std::nullopt;
    return value;
}

// The kernel keeps a command name of at most this many bytes: a name this long may have been cut.
constexpr std::size_t commandNameLimit = 15;
constexpr std::size_t maxCommandLineBytes = 4096;

std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program's whole name where the kernel's command name is a cut one: the executable's name, else the command
// line's program (or the script an interpreter runs), whichever begins with the cut name.
std::string fullName(const std::string& folder, std::string name) {
    // Any other length was not cut, which spares most processes the two extra reads.
    if (name.size() != commandNameLimit) return name;
    std::vector<std::string> candidates;
    char target[4096];
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target);
    // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
    // incomplete and is not used.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
        std::string_view executable(target, static_cast<std::size_t>(length));
        // Linux appends this to the link once the executable's file has been removed, for example
        // by an update; the suffix is 10 characters long.
        if (executable.ends_with(" (deleted)")) executable.remove_suffix(10);
        candidates.emplace_back(lastComponent(executable));
    }
    if (const auto line = FileContents::readAt(AT_FDCWD, (folder + "/cmdline").c_str(), maxCommandLineBytes)) {
        std::string_view rest = *line;
        // Arguments are separated by null bytes. The second word matters when the first is an
        // interpreter and the second its script.
        for (int word = 0; word < 2 && !rest.empty(); ++word) {
            const auto end = std::min(rest.find('\0'), rest.size());
            candidates.emplace_back(lastComponent(rest.substr(0, end)));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    // The executable comes first, so it wins over the command line. The cut name "gnome-terminal-"
    // is completed by "gnome-terminal-server"; an interpreter's name does not begin with its
    // script's and is passed over.
    for (const std::string& candidate : candidates)
        if (candidate.size() > name.size() && candidate.starts_with(name)) return candidate;
    return name;
}

// At 100 ticks per second, one tick is 10,000,000 ns.
const std::uint64_t nanosecondsPerTick = 1'000'000'000ull / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

}  // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>> processorTicks(const SystemRoots& roots) {
    const auto ticks = VitalsReader::cpuTicks(roots);
    if (!ticks) return std::nullopt;
    // With user 300, system 100, nice 10 and idle 590, the pair is (410, 1000). Total contains
    // busy, so the quotient of their differences is a share.
    const std::uint64_t busy = ticks->user + ticks->system + ticks->nice;
    return std::pair{busy, busy + ticks->idle};
}

std::optional<std::uint64_t> memoryInUse(const SystemRoots& roots) {
    const auto reading = VitalsReader::memory(roots);
    if (!reading) return std::nullopt;
    return reading->used;
}

std::optional<std::uint64_t> networkTotal(const SystemRoots& roots) {
    const auto text = KernelFiles::read(roots.proc + "/net/dev");
    if (!text) return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& [name, counters] : KernelFiles::parseNetDev(*text)) {
        // Loopback traffic never leaves the machine, and each of its bytes would count as both
        // sent and received.
        if (!isLoopback(roots, name)) total += counters.received + counters.sent;
    }
    return total;
}

std::optional<ProcessUsage> processUsage(std::int32_t processID, const SystemRoots& roots) {
    const std::string path = roots.proc + "/" + std::to_string(processID) + "/stat";
    const auto text = FileContents::readAt(AT_FDCWD, path.c_str(), maxStatBytes);
    const auto line = text ? parseStat(*text) : std::nullopt;
    if (!line) return std::nullopt;
    // User time, system time and start are in clock ticks, the resident size in pages. At 100
    // ticks per second and 4096-byte pages, 150 + 50 ticks become 2e9 ns and 1000 pages become
    // 4,096,000 bytes.
    const auto user = field(*line, 14), system = field(*line, 15), start = field(*line, 22),
               resident = field(*line, 24);
    if (!user || !system || !start || !resident) return std::nullopt;
    return ProcessUsage{(*user + *system) * nanosecondsPerTick, *resident * pageSize, *start};
}

// What is shown, read again at every sample. /proc is listable by every process, and a listing cut short leaves
// processes out of one sample only: its error is skipped.
std::vector<ActivityApplication> processes(const SystemRoots& roots) {
    std::vector<ActivityApplication> result;
    DirectoryStream dir(roots.proc);
    while (const dirent* entry = dir.next()) {
        const auto processID = processIDOf(entry->d_name);
        if (!processID) continue;
        const std::string folder = roots.proc + "/" + entry->d_name;
        // A process that ended after it was listed has no name here, but its id is still added.
        auto name = KernelFiles::readLine(folder + "/comm");
        if (name) name = fullName(folder, std::move(*name));
        result.push_back(ActivityApplication{*processID, std::move(name)});
    }
    // The order of directory entries is not guaranteed, so it is set here.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.processID < b.processID; });
    return result;
}

}  // namespace sorvel::ActivityReader
