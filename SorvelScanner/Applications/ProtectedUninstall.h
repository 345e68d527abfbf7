// The privileged-removal protocol's fixed names, the rules that decide whether an application bundle may be
// removed with administrator rights, the administrator test and the running programs the helper checks.
// Stateless; the application and the helper run the same code. Messages: ProtectedUninstallMessages.h;
// framing: ProtectedUninstallWire.h; the helper's handling of one request: ProtectedUninstallHandling.h.
#pragma once

#include "ProtectedUninstallResult.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ProtectedUninstall {

inline constexpr std::string_view appIdentifier = "local.sorvel.app";
inline constexpr std::string_view machServiceName = "local.sorvel.app.uninstall-helper";
inline constexpr std::string_view label = machServiceName;
inline constexpr std::string_view helperIdentifier = machServiceName;
inline constexpr std::string_view plistName = "local.sorvel.app.uninstall-helper.plist";
// The only version the application talks to.
inline constexpr std::int64_t protocolVersion = 2;
// Callers must belong to this group; on this platform it is found by name.
inline constexpr std::string_view administratorGroupName = "sudo";
// Where the helper listens: a Unix stream socket, root:<administrator group> 0660, in a folder that only root can
// change.
inline constexpr std::string_view socketPath = "/run/sorvel/local.sorvel.app.uninstall-helper.sock";

// "/Applications": the only folder whose direct children the helper removes as application bundles.
const FileURL& applicationsFolder();

// Why `bundle` (whose fresh no-follow identity is `identity`) must not go through the helper, or nothing.
// Reads only the bundle's Info.plist and one lstat.
std::optional<std::string> refusal(const FileURL& bundle, const FileIdentity& identity,
                                   const std::optional<std::string>& bundleID, const FileURL& applications,
                                   std::uint32_t rootOwner);

// The home folder of `user`'s account, "/var/empty" without one.
FileURL homeOf(std::uint32_t user);

// Whether `user` belongs to the group `groupName`, by its account's group list. Any lookup that fails says no.
bool isAdministrator(std::uint32_t user, std::string_view groupName = administratorGroupName);

// The executable of every running process, read from `procRoot`: nothing when the list cannot be read in full
// (never an empty list in its place). Processes that ended meanwhile and kernel threads are simply missing.
std::optional<std::vector<std::string>> runningExecutablePaths(const std::string& procRoot = "/proc");

// Some executable lies at or inside `itemPath`, or inside its data-volume form. Purely textual.
bool runsInside(const std::string& itemPath, const std::vector<std::string>& executables);

}  // namespace sorvel::ProtectedUninstall
