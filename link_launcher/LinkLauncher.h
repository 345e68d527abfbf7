// The link launcher's whole handling of one start: read its own bundle, check the moved app, then start it or
// name the one alert to show instead.
#pragma once

#include "LaunchRequest.h"
#include "LauncherAlert.h"
#include "LauncherLink.h"
#include "LinkTarget.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvel::LinkLauncher {

// The largest Info.plist read, the launcher's own and the moved app's.
inline constexpr std::size_t infoPlistLimit = 1u << 20;

using Decision = std::variant<LaunchRequest, LauncherAlert>;

// The value of `key` when it is a string; a value of any other type counts as absent.
std::optional<std::string> infoString(const PropertyListValue::Dictionary& info, std::string_view key);

// Checks in this order, the first that fails giving its alert: the link names an absolute target and the
// identity of its drive, and no link or other volume stands at the target bundle, its Contents or Contents/MacOS
// or its executable (else the link is damaged); something is at the target, on a volume of that identity
// (else the drive is not connected: a drive of the same name is not the drive); the target's bundle identifier
// is the expected one, when one is expected (else another app); the target names a plain executable file name
// (else opening fails). Then: start the target's Contents/MacOS/<executable> with the documents.
Decision decide(const LauncherLink& link, const LinkTarget& target, const std::vector<std::string>& documents);

// The launcher bundle's Info.plist for the launcher program at `executable` (<bundle>/Contents/MacOS/<name>),
// read through the bounded no-follow read; empty when the program is not in that layout or the list cannot be
// read.
PropertyListValue::Dictionary bundleInfo(const std::string& executable);

// The documents as the launcher was given them, each relative name made absolute against the working folder, so
// none reaches the app as one of its options.
std::vector<std::string> absoluteDocuments(const std::vector<std::string>& documents);

// One start of the launcher program at `executable` with `documents`: the moved app started detached with
// `environment` and its process, or the alert to show, in which case nothing was started; a start the system
// refuses is the opening-failed alert with the system's description. The program is started through the checked
// file's descriptor, whatever its kind: machine code gets its real path as its own name (argv[0], /proc/self/exe);
// a script's interpreter gets the descriptor's /proc path as the script's name, which opens exactly the file checked
// and resolves (readlink -f, realpath) to its real path, so a script finds its bundle that way, not from "$0" as
// written.
std::variant<pid_t, LauncherAlert> handle(const std::string& executable, const std::vector<std::string>& documents,
                                          char* const* environment);

// The launcher program's exit status after one start: 0 when the app started or only the drive reminder was
// shown, 1 when an alert says the app could not be opened. Sorvel reads it to tell an open that failed.
int exitStatus(const std::variant<pid_t, LauncherAlert>& outcome);

// The running program's own file, from /proc/self/exe; empty when it cannot be read.
std::string ownExecutable();

}  // namespace sorvel::LinkLauncher
