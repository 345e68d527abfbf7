// The guards that keep developer cleanup away from what running programs use: a snapshot of the user's
// processes, the project rule and the Claude Code rule. Stateless; callable from any thread.
#pragma once

#include "DeveloperProcessSnapshot.h"
#include "platform/FileURL.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::DeveloperGuards {

// What the `claude` command runs.
struct ClaudeLauncher {
    enum class Kind { active, notInstalled, unknown };

    Kind kind = Kind::unknown;
    FileURL version;  // for active: the version file inside the versions folder

    static ClaudeLauncher active(FileURL version) { return {Kind::active, std::move(version)}; }
    static ClaudeLauncher notInstalled() { return {Kind::notInstalled, {}}; }
    static ClaudeLauncher unknown() { return {Kind::unknown, {}}; }

    bool operator==(const ClaudeLauncher& other) const {
        return kind == other.kind && (kind != Kind::active || version == other.version);
    }
};

// Relative to the home folder.
inline constexpr std::string_view claudeVersionsPath = ".local/share/claude/versions";
inline constexpr std::string_view claudeLauncherPath = ".local/bin/claude";

// The current user's processes from /proc. Never fails: every problem shows as `complete` false.
DeveloperProcessSnapshot processSnapshot();
// The same from a /proc-shaped folder, keeping the processes whose effective user is `user`.
DeveloperProcessSnapshot processSnapshot(const std::string& procRoot, uid_t user);
// The current user's processes among `processIDs` (processes started since a snapshot); `complete` as for a whole
// snapshot, also when none of them is the user's.
DeveloperProcessSnapshot processSnapshotOf(const std::vector<std::int32_t>& processIDs);

// The real path of `url` (every link resolved), or its path unchanged when that fails.
std::string canonical(const FileURL& url);

// The sorted, distinct names of the processes working inside `project` or running a program inside `folder`.
std::vector<std::string> blockingProcessNames(const FileURL& folder, const FileURL& project,
                                              const std::vector<ObservedProcess>& processes);
// Why `folder` of `project` must not be cleaned now, or nothing. An incomplete snapshot always refuses.
std::optional<std::string> projectBlockReason(const FileURL& folder, const FileURL& project,
                                              const DeveloperProcessSnapshot& snapshot);

ClaudeLauncher claudeLauncher(const FileURL& home);
// Why `selection` must not be cleaned because of Claude Code, or nothing. `snapshot` is called at most once,
// and only for selections that reach the process check.
std::optional<std::string> claudeBlockReason(const FileURL& selection, const FileURL& home,
                                             const std::function<DeveloperProcessSnapshot()>& snapshot);

}  // namespace sorvel::DeveloperGuards
