// One run of a tool's own cleanup command: the checks before it, the Docker engine, the environment, and
// what the run freed.
#include "DeveloperToolCommands.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

namespace sorvel::DeveloperToolCommands {

namespace {

constexpr std::string_view notSetUpText =
    "Docker isn't set up to use an engine on this Mac, so Sorvel didn't run the command.";
constexpr std::string_view notRunningText = "Docker isn't running. Start Docker, then try again.";
constexpr std::string_view reclaimedMarker = "Total reclaimed space:";
constexpr std::size_t shownOutputCharacters = 6000;
constexpr double dockerCheckTimeout = 30;

// The name is copied into the returned string before the buffer it points into goes away. A failed
// lookup or a user without an entry gives an empty name.
std::string loginName() {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

std::string temporaryFolder() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

// Returns a view into the given text, so that text must outlive the result. Text made up only of
// blanks gives an empty view, which also keeps the subtraction below from working with npos.
std::string_view withoutBlanks(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void replaceAll(std::string& text, std::string_view marker, std::string_view value) {
    // The search goes on behind the inserted value, so a value that contains the marker itself
    // can't make the loop run forever.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
}

// Allocated bytes of the measured folders after a run: a folder the tool removed altogether now holds 0 bytes.
std::optional<std::int64_t> sizeAfterRun(const std::vector<FileURL>& locations) {
    // Stays without a value until a folder is found gone or is measured, so "nothing could be
    // measured" remains different from 0 bytes.
    std::optional<std::int64_t> total;
    for (const FileURL& location : locations) {
        struct stat status {};
        // Only ENOENT counts as removed. With lstat, a link whose target is gone still exists and
        // is not taken for a removed folder.
        if (::lstat(location.path.c_str(), &status) != 0 && errno == ENOENT) {
            total = total.value_or(0);
            continue;
        }
        if (auto size = allocatedSize(std::vector<FileURL>{location})) total = total.value_or(0) + *size;
    }
    return total;
}

std::string outcomeMessage(const Execution& execution) {
    // The order decides which message wins: a stop by the user or the time limit is named before
    // the exit code is looked at.
    if (execution.cancelled) return "Stopped. The tool may have removed part of its data before it stopped.";
    if (execution.timedOut) return "The tool took too long and was stopped. It may have removed part of its data.";
    if (execution.status != 0)
        return "The tool reported a problem (exit code " + std::to_string(execution.status) +
               "). See its output below.";
    return "Finished.";
}

}  // namespace

// Reads the last line that holds the marker, takes the text after its last colon and turns number
// and unit into bytes. "Total reclaimed space: 1.5GB" gives "1.5GB", then 1.5 times 1e9, so
// 1500000000. Text in another form gives no value rather than 0.
std::optional<std::int64_t> dockerReclaimed(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        // Clamping to the text size makes the last line end at the end of the text, and the next
        // start then lies beyond it, which ends the loop. Empty lines are left out.
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto line = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view candidate) {
        return candidate.find(reclaimedMarker) != std::string_view::npos;
    });
    if (line == lines.rend()) return std::nullopt;

    // Ends up as the last non-empty part between colons. If nothing follows the marker, it holds
    // the marker's own words, which end in no known unit, so the result is no value.
    std::string_view piece;
    for (size_t start = 0; start <= line->size();) {
        const size_t end = std::min(line->find(':', start), line->size());
        if (end > start) piece = line->substr(start, end - start);
        start = end + 1;
    }
    piece = withoutBlanks(piece, " \t");

    // The units are decimal, so "2kB" is 2000 bytes. "B" must stay last: all the others end in B
    // too, and testing it first would leave "1.5G" as the number for "1.5GB".
    static constexpr std::array<std::pair<std::string_view, double>, 5> units = {
        {{"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"B", 1}}};
    auto unit = std::find_if(units.begin(), units.end(), [piece](const auto& u) { return piece.ends_with(u.first); });
    if (unit == units.end()) return std::nullopt;
    const std::string_view number = piece.substr(0, piece.size() - unit->first.size());
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The number has to fill the whole rest of the piece. "1.5 GB" leaves a blank behind 1.5 and
    // is refused, as is a unit without a number.
    if (number.empty() || error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // Parts of a byte are dropped. The range is checked on the double before the cast, because
    // converting a value that int64 can't hold is undefined; from_chars also accepts words such as
    // "inf".
    const double bytes = std::trunc(value * unit->second);
    // A total that is not a number or does not fit is no total.
    if (!std::isfinite(bytes) || bytes >= 0x1p63 || bytes < -0x1p63) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

// Builds the variables from fixed values, the tool's location and the command's own entries, in
// that order. For the simulator command, going up three levels from
// ".../Contents/Developer/usr/bin/simctl" gives ".../Contents/Developer" as DEVELOPER_DIR.
std::map<std::string, std::string> environment(const DeveloperCommandAvailability& availability, const FileURL& home) {
    // The tool's own folders come first, so helpers it starts by name are looked for beside it
    // before the common folders.
    std::vector<std::string> folders = {FileURL(availability.launchPath).deletingLastPathComponent().path,
                                        availability.executable.deletingLastPathComponent().path,
                                        "/opt/homebrew/bin",
                                        "/usr/local/bin",
                                        "/usr/bin",
                                        "/bin",
                                        "/usr/sbin",
                                        "/sbin"};
    std::string searchPath;
    for (size_t i = 0; i < folders.size(); ++i) {
        // Only the first mention of a folder is kept. For a tool launched from
        // "/opt/homebrew/bin", the later fixed entry of that name is skipped and the search order
        // stays the same.
        if (std::find(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(i), folders[i]) !=
            folders.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        if (!searchPath.empty()) searchPath += ':';
        searchPath += folders[i];
    }
    const std::string login = loginName();
    std::map<std::string, std::string> variables = {
        {"HOME", home.path}, {"PATH", searchPath},          {"LANG", "en_US.UTF-8"}, {"USER", login},
        {"LOGNAME", login},  {"TMPDIR", temporaryFolder()}, {"NO_COLOR", "1"},       {"TERM", "dumb"},
    };
    // The simulator tool works with the Xcode it belongs to.
    if (availability.command.id == "simctl.delete-unavailable")
        variables["DEVELOPER_DIR"] = availability.executable.deletingLastPathComponent()
                                         .deletingLastPathComponent()
                                         .deletingLastPathComponent()
                                         .path;
    // Must come last, so that a command's entry replaces a fixed one of the same name.
    for (const auto& [name, value] : availability.command.environment) variables[name] = value;
    return variables;
}

std::vector<FileURL> measuredURLs(const DeveloperCommandAvailability& availability, const FileURL& home) {
    // Two levels above the launch path, not above the resolved executable, which may lie elsewhere
    // when the launch path is a link. "/opt/homebrew/bin/brew" gives "/opt/homebrew", so
    // "{prefix}/Cellar" becomes "/opt/homebrew/Cellar".
    const std::string prefix =
        FileURL(availability.launchPath).deletingLastPathComponent().deletingLastPathComponent().path;
    std::vector<FileURL> urls;
    for (const std::string& measured : availability.command.measuredPaths) {
        std::string path =
            measured.starts_with("~/") ? home.appending(std::string_view(measured).substr(2)).path : measured;
        replaceAll(path, "{prefix}", prefix);
        replaceAll(path, "{conda}", prefix);
        urls.emplace_back(std::move(path));
    }
    return urls;
}

// Asks Docker which engine address its current context uses, and returns it only if it is a local
// Unix socket. Remote engines are refused, because the command is meant for data on this Mac.
std::string dockerHost(const DeveloperCommandAvailability& availability, const FileURL& home, std::stop_token stop) {
    const Execution check =
        execute(availability.launchPath, {"context", "inspect", "--format", "{{.Endpoints.docker.Host}}"},
                environment(availability, home), home, dockerCheckTimeout, {}, std::move(stop));
    // A stop during the check is the user's, not a sign that Docker lacks an engine.
    if (check.cancelled) throw CancellationError();
    // The tool's output ends in a line break, which has to go before the test for a second line
    // below.
    const std::string address(withoutBlanks(check.output, " \t\n\r\v\f"));
    if (check.status != 0 || check.timedOut || !address.starts_with("unix:///") ||
        address.find('\n') != std::string::npos)
        throw ReviewFailure(std::string(notSetUpText));
    const std::string socket = address.substr(7);
    struct stat status {};
    if (::lstat(socket.c_str(), &status) != 0 && ::stat(socket.c_str(), &status) != 0)
        throw ReviewFailure(std::string(notRunningText));
    return address;
}

// Checks come first and throw ReviewFailure before the cleanup starts. Once it has run, a failure,
// timeout or stop is reported in the returned result instead, together with what was freed up to
// then.
DeveloperCommandResult run(const DeveloperCommandAvailability& availability, const FileURL& home,
                           const std::function<RunningProcessSnapshot()>& processes,
                           const std::function<void(const std::string&)>& output, std::stop_token stop) {
    const DeveloperToolCommand& command = availability.command;
    if (!isOwnHome(home)) throw ReviewFailure("Tool commands only run for your own home folder.");
    const std::optional<FileURL> trusted = trustedExecutable(availability.launchPath);
    // The launch path is resolved again, since time has passed since the scan. If it now gives
    // nothing or leads to another path than the one recorded, the run is refused.
    if (!trusted || trusted->path != availability.executable.path)
        throw ReviewFailure("The tool changed since Sorvel checked it. Scan again.");
    // The process callback is only used for commands that name processes. An incomplete snapshot
    // is refused, because a busy tool could be absent from it.
    if (!command.processes.empty()) {
        const RunningProcessSnapshot snapshot = processes();
        if (!snapshot.complete) throw ReviewFailure("Sorvel couldn't check running programs. Try again.");
        if (snapshot.matches(command.processes))
            throw ReviewFailure(std::string(title(command.tool)) + " is busy. Wait for it to finish, then try again.");
    }
    std::vector<std::string> arguments;
    // --host is an option of docker itself and must stand before the subcommand. It ties the
    // cleanup to the address just checked, even if the current context changes in between.
    if (command.reportsOwnTotal) arguments = {"--host", dockerHost(availability, home, stop)};
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());

    const std::vector<FileURL> measured = measuredURLs(availability, home);
    const std::optional<std::int64_t> before = measured.empty() ? std::nullopt : allocatedSize(measured, stop);
    // A stop that arrived during the first measuring is noticed here, before the tool removes
    // anything.
    checkCancellation(stop);

    const Execution execution = execute(availability.launchPath, arguments, environment(availability, home), home,
                                        command.timeout, output, stop);
    // Measured again whatever happened, also after a stop.
    const std::optional<std::int64_t> after = measured.empty() ? std::nullopt : sizeAfterRun(measured);

    DeveloperCommandResult result;
    result.commandID = command.id;
    result.cancelled = execution.cancelled;
    result.exitCode = execution.status;
    result.message = outcomeMessage(execution);
    result.succeeded = !execution.cancelled && !execution.timedOut && execution.status == 0;
    // Only the end of the output is kept for display. The reclaimed total further down is read
    // from the full output, so this limit can't cut it off.
    result.output = UnicodeText::lastCharacters(execution.output, shownOutputCharacters);
    if (before.has_value()) {
        const std::int64_t first = before.value_or(0);
        // With 10 GB before and 7 GB after, 3 GB were freed. Folders that grew give 0 instead of a
        // negative number, and a missing second size also gives 0, because the first one stands in
        // for it.
        result.freedBytes = std::max<std::int64_t>(0, first - after.value_or(first));
    }
    if (command.reportsOwnTotal) result.reportedBytes = dockerReclaimed(execution.output);
    return result;
}

}  // namespace sorvel::DeveloperToolCommands
