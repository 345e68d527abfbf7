// The small application bundle left in place of a moved app: the launcher program plus an Info.plist that names
// the moved app on the drive, the drive and the move, which the launcher and the engine read back.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "platform/FileURL.h"
#include "platform/LinkLauncherKeys.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sorvel::RelocationLauncher {

using LinkLauncherKeys::bundleKey;
using LinkLauncherKeys::relocationKey;
using LinkLauncherKeys::targetKey;
using LinkLauncherKeys::volumeIdentityKey;
using LinkLauncherKeys::volumeKey;
inline constexpr std::string_view executableName = "SorvelLink";

// Builds the bundle for `app` inside the empty folder `staging` and signs it; returns the bundle. Throws
// ReviewFailure or the file system's error; what was made stays for the caller to remove.
FileURL build(const FileURL& app, const RelocationJournal& journal, const FileURL& executable,
              const std::optional<std::string>& icon, const FileURL& staging);
// Signs a bundle; here a no-op program run like every outside program. Throws ReviewFailure.
void sign(const FileURL& bundle);
// (target, move identifier) from a bundle's Info.plist; nothing on any problem.
std::optional<std::pair<FileURL, std::string>> target(const FileURL& bundle);
// The launcher program that comes with the application `program`: where an installation puts it (libexec/sorvel
// beside the program's bin folder), then beside the program (a build tree); nothing if neither holds one.
std::optional<FileURL> shippedExecutable(const FileURL& program);

}  // namespace sorvel::RelocationLauncher
