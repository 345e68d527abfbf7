// The developer tools' own cleanup commands: the fixed catalogue, which copies of the tools may be trusted,
// how a tool runs, and one run with what it freed. Stateless; the catalogue is built once, thread-safe.
#pragma once

// A run blocks its calling thread. Before anything starts it checks, in order: the home folder is the
// user's own, the tool is still the trusted file the scan found, the tool is not busy, (Docker) an engine
// is set up and running; each refusal is a ReviewFailure with the user's text, and a stop requested by then
// ends it with CancellationError. Once the tool has started nothing is thrown: a failing, timed-out or
// stopped tool is reported in the result. The output callback runs on the calling thread.

#include "DeveloperCommandAvailability.h"
#include "DeveloperCommandResult.h"
#include "DeveloperToolCommand.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {
class ProtectedDataGate;
}

namespace sorvel::DeveloperToolCommands {

inline constexpr std::string_view condaCommandID = "conda.clean";

// Where tools are looked for besides their written places.
struct Lookup {
    // Put before every absolute location (written or usual) and the xcode-select link; a test's fixture root.
    std::string root;
    // This platform's usual folders, tried after a command's written places; "~/" is the home folder. The
    // simulator tool has no usual folder: it is only found inside a developer folder.
    std::vector<std::string> usualFolders = {"/usr/bin", "/usr/local/bin", "~/.cargo/bin", "~/go/bin", "~/.local/bin"};
};

const std::vector<DeveloperToolCommand>& all();
std::optional<DeveloperToolCommand> command(std::string_view id);

// The folder is the current user's home folder (both sides in standard form, links not resolved).
bool isOwnHome(const FileURL& folder);
// Every place the command's tool is looked for, most preferred first, without duplicates.
std::vector<std::string> candidates(const DeveloperToolCommand& command, const FileURL& home,
                                    const Lookup& lookup = {});
// The commands whose tool has a trusted copy here, in catalogue order; none for another user's home.
std::vector<DeveloperCommandAvailability> available(const FileURL& home, const Lookup& lookup = {});

// The real path of `path` when it is a regular executable file that neither its group nor others may
// write, owned by the superuser or the user, in a folder that others may not write (its group only when
// that is "admin") owned by the superuser or the user; otherwise nothing.
std::optional<FileURL> trustedExecutable(const std::string& path);

struct Execution {
    int status = 0;  // the exit code, or the number of the signal that ended the program
    std::string output;  // the cleaned text of the last 65,536 bytes written
    bool cancelled = false;
    bool timedOut = false;

    bool operator==(const Execution&) const = default;
};

inline constexpr std::size_t outputLimit = 65536;

// Runs the program at `path` (not resolved again) as the platform's Subprocess does, with a grace of
// `killGrace` seconds between the stop signal and SIGKILL. `output` receives the whole cleaned text so far.
// Throws ReviewFailure "The tool could not be started: …" when it cannot start.
Execution execute(const std::string& path, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment, const FileURL& directory, double timeout,
                  const std::function<void(const std::string&)>& output, std::stop_token stop = {},
                  double killGrace = 10);

// The text without terminal escape sequences and without control or format characters but tab and line feed.
std::string printable(std::string_view text);
// Captured bytes as the user reads them: decoded (invalid sequences as U+FFFD), then printable.
std::string capturedText(std::string_view bytes);

// Docker's last "Total reclaimed space:" total in bytes (units of 1,000), or nothing.
std::optional<std::int64_t> dockerReclaimed(std::string_view text);
// The tool's fixed environment: nothing of this process's own environment is passed on.
std::map<std::string, std::string> environment(const DeveloperCommandAvailability& availability, const FileURL& home);
// The folders measured before and after a run.
std::vector<FileURL> measuredURLs(const DeveloperCommandAvailability& availability, const FileURL& home);
// The Docker engine address ("unix:///…") the run passes with --host. Throws the refusals.
std::string dockerHost(const DeveloperCommandAvailability& availability, const FileURL& home,
                       std::stop_token stop = {});

// Runs the command; `processes` is called at most once, only for commands that name processes.
DeveloperCommandResult run(const DeveloperCommandAvailability& availability, const FileURL& home,
                           const std::function<RunningProcessSnapshot()>& processes,
                           const std::function<void(const std::string&)>& output, std::stop_token stop = {});

// Allocated bytes of one location, and whether folders below it could not be read in full.
struct AllocatedSize {
    std::int64_t bytes = 0;
    bool partial = false;

    bool operator==(const AllocatedSize&) const = default;
};
// One location measured without following a final link; nothing when it cannot be measured. A folder is
// scanned through `gate` (none: directly).
std::optional<AllocatedSize> measuredSize(const FileURL& location, const std::vector<std::string>& exclusions,
                                          std::stop_token stop = {}, ProtectedDataGate* gate = nullptr);
// Its bytes alone.
std::optional<std::int64_t> allocatedSize(const FileURL& location, const std::vector<std::string>& exclusions,
                                          std::stop_token stop = {}, ProtectedDataGate* gate = nullptr);
// The total of the locations that could be measured; nothing when none could.
std::optional<std::int64_t> allocatedSize(const std::vector<FileURL>& locations, std::stop_token stop = {});

}  // namespace sorvel::DeveloperToolCommands
