#include "DeveloperGuards.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "model/AppStorageLocation.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace sorvel::DeveloperGuards {

namespace {

std::string trimmed(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// `path` is `root` or lies beneath it, both in the one normal form. An empty path is nowhere.
bool liesIn(std::string_view path, std::string_view root) {
    if (path.empty() || root.empty()) return false;
    return NormalizedPath(trimmed(root)).covers(NormalizedPath::normalize(trimmed(path)));
}

std::optional<StatxRecord> lstatRecord(const FileURL& url) { return Statx::at(AT_FDCWD, url.path); }

}  // namespace

std::string canonical(const FileURL& url) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(url.path.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : url.path;
}

std::vector<std::string> blockingProcessNames(const FileURL& folder, const FileURL& project,
                                              const std::vector<ObservedProcess>& processes) {
    const std::string folderPath = canonical(folder);
    const std::string projectPath = canonical(project);
    std::vector<std::string> names;
    for (const ObservedProcess& process : processes)
        if (liesIn(process.workingDirectory, projectPath) || liesIn(process.executable, folderPath))
            names.push_back(process.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::optional<std::string> projectBlockReason(const FileURL& folder, const FileURL& project,
                                              const DeveloperProcessSnapshot& snapshot) {
    if (!snapshot.complete)
        return "Sorvel couldn't check every running program. Quit programs working in this project, then try again.";
    const std::vector<std::string> names = blockingProcessNames(folder, project, snapshot.processes);
    if (names.empty()) return std::nullopt;

    std::string text;
    for (size_t i = 0; i < names.size() && i < 3; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() >= 4) text += " and " + std::to_string(names.size() - 3) + " more";
    const bool one = names.size() == 1;
    text += one ? " is" : " are";
    text += " running in this project. Quit ";
    text += one ? "it" : "them";
    text += " first.";
    return text;
}

ClaudeLauncher claudeLauncher(const FileURL& home) {
    const FileURL versions = home.appending(claudeVersionsPath, true);
    auto versionsRecord = lstatRecord(versions);
    if (!versionsRecord || !versionsRecord->isDirectory()) return ClaudeLauncher::notInstalled();

    const FileURL launcher = home.appending(claudeLauncherPath);
    auto launcherRecord = lstatRecord(launcher);
    if (!launcherRecord || !launcherRecord->isSymbolicLink()) return ClaudeLauncher::unknown();

    char buffer[1025] = {};
    const ssize_t count = ::readlink(launcher.path.c_str(), buffer, 1024);
    // A target of 1024 bytes or more may have been cut short: it names no version with certainty.
    if (count <= 0 || count >= 1024) return ClaudeLauncher::unknown();
    const std::string target(buffer, static_cast<size_t>(count));

    const std::string resolved =
        target.front() == '/' ? target : launcher.deletingLastPathComponent().appending(target).path;
    const FileURL version(AppStorageLocation::standardizedPath(resolved));
    if (canonical(version.deletingLastPathComponent()) != canonical(versions)) return ClaudeLauncher::unknown();

    const FileURL candidate = versions.appending(version.lastPathComponent());
    auto candidateRecord = lstatRecord(candidate);
    if (candidateRecord && !candidateRecord->isDirectory() && !candidateRecord->isSymbolicLink())
        return ClaudeLauncher::active(candidate);
    return ClaudeLauncher::unknown();
}

std::optional<std::string> claudeBlockReason(const FileURL& selection, const FileURL& home,
                                             const std::function<DeveloperProcessSnapshot()>& snapshot) {
    const FileURL versions = home.appending(claudeVersionsPath, true);
    if (!liesIn(selection.path, versions.path) && !liesIn(versions.path, selection.path)) return std::nullopt;

    const ClaudeLauncher launcher = claudeLauncher(home);
    switch (launcher.kind) {
    case ClaudeLauncher::Kind::notInstalled: return std::nullopt;
    case ClaudeLauncher::Kind::unknown:
        return "Sorvel can't tell which Claude Code version the claude command runs, so it keeps them all.";
    case ClaudeLauncher::Kind::active: break;
    }
    if (liesIn(launcher.version.path, selection.path)) return "The claude command runs this Claude Code version.";

    const DeveloperProcessSnapshot processes = snapshot();
    if (!processes.complete)
        return "Sorvel couldn't check every running program. Quit Claude Code sessions, then try again.";
    const std::string selected = canonical(selection);
    for (const ObservedProcess& process : processes.processes)
        if (liesIn(process.executable, selected))
            return "A Claude Code session is still running this version. Quit it first.";
    return std::nullopt;
}

}  // namespace sorvel::DeveloperGuards
