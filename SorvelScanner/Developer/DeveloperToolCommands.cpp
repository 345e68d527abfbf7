// The catalogue of the tools' own cleanup commands and where each tool is looked for.
#include "DeveloperToolCommands.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "platform/PathComponents.h"
#include "model/FileIdentity.h"
#include "platform/UserDirectories.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <set>

namespace sorvel::DeveloperToolCommands {

namespace {

constexpr std::string_view homePrefix = "~/";
// Both slashes belong to the pattern, so the star only counts when it is a whole path component.
constexpr std::string_view everyEntry = "/*/";
constexpr std::string_view xcodeSelectLink = "/var/db/xcode_select_link";
constexpr std::string_view defaultDeveloperFolder = "/Applications/Xcode.app/Contents/Developer";
constexpr std::string_view simulatorTool = "/usr/bin/simctl";
constexpr std::string_view simulatorCommandID = "simctl.delete-unavailable";

// The table names only the fields a command sets; the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<DeveloperToolCommand> catalogue() {
    // The order is the order of preference: the first of these paths that is accepted becomes the
    // one Sorvel launches.
    const std::vector<std::string> docker = {
        "/usr/local/bin/docker", "/opt/homebrew/bin/docker", "/Applications/Docker.app/Contents/Resources/bin/docker",
        "~/.docker/bin/docker",  "~/.orbstack/bin/docker",   "~/.rd/bin/docker"};
    std::vector<std::string> conda;
    for (const char* prefix : {"~/miniconda3", "~/anaconda3", "~/miniforge3", "~/mambaforge", "~/opt/miniconda3",
                               "~/opt/anaconda3", "/opt/homebrew/Caskroom/miniconda/base",
                               "/opt/homebrew/Caskroom/miniforge/base", "/opt/miniconda3", "/opt/anaconda3"})
        conda.push_back(std::string(prefix) + "/bin/conda");
    // Copied into a set because the command's process field is one; the names themselves stay
    // defined in the developer catalogue.
    std::set<std::string> goProcesses(DeveloperCatalog::goProcesses.begin(), DeveloperCatalog::goProcesses.end());

    // The fields of an entry depend on each other. The Docker entries set reportsOwnTotal and no
    // measured paths, so their figure comes from the tool's output; the others have their folders
    // measured before and after. An entry without executables, like the simulator one, needs its
    // own branch in candidates(). Initializers must follow the order of the struct's fields.
    return {
        {.id = "docker.prune",
         .tool = DeveloperTool::containers,
         .title = "Remove unused Docker data",
         .detail = "Docker removes stopped containers, networks no container uses, untagged images and unused "
                   "build cache.",
         .keeps = "Running containers, images that containers use, tagged images and every volume stay.",
         .displayCommand = "docker system prune --force",
         .executables = docker,
         .arguments = {"system", "prune", "--force"},
         .timeout = 1800,
         .reportsOwnTotal = true},
        {.id = "docker.prune-all",
         .tool = DeveloperTool::containers,
         .title = "Also remove every unused image",
         .detail = "Docker also removes every image that no container uses, including tagged images.",
         .keeps = "Running containers, images that containers use and every volume stay.",
         .warning = "Images you can't pull again, such as ones you built yourself or got from a private registry, "
                    "are lost.",
         .displayCommand = "docker system prune --all --force",
         .executables = docker,
         .arguments = {"system", "prune", "--all", "--force"},
         .timeout = 1800,
         .reportsOwnTotal = true},
        {.id = "brew.cleanup",
         .tool = DeveloperTool::homebrew,
         .title = "Remove old package versions and downloads",
         .detail = "Homebrew removes old versions of installed packages and every cached download.",
         .keeps = "Installed packages at their current versions and pinned packages stay.",
         .displayCommand = "brew cleanup --prune=all",
         .executables = {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"},
         .arguments = {"cleanup", "--prune=all"},
         .environment = {{"HOMEBREW_NO_AUTO_UPDATE", "1"}, {"HOMEBREW_NO_ENV_HINTS", "1"}},
         .measuredPaths = {"~/Library/Caches/Homebrew", "{prefix}/Cellar", "{prefix}/Caskroom"},
         .processes = {"brew"},
         .timeout = 1800},
        {.id = std::string(simulatorCommandID),
         .tool = DeveloperTool::simulators,
         .title = "Remove simulators that can't run",
         .detail = "Xcode removes simulators whose system version is no longer installed. They can't be started "
                   "anyway.",
         .keeps = "Simulators for installed versions, with their apps and data, stay.",
         .displayCommand = "xcrun simctl delete unavailable",
         .arguments = {"delete", "unavailable"},
         .measuredPaths = {"~/Library/Developer/CoreSimulator/Devices"},
         .timeout = 900},
        {.id = "pnpm.store-prune",
         .tool = DeveloperTool::node,
         .title = "Remove packages no project uses",
         .detail = "pnpm removes packages from its store that no project on this Mac uses.",
         .keeps = "Packages used by projects that still exist stay.",
         .displayCommand = "pnpm store prune",
         .executables = {"~/Library/pnpm/pnpm", "/opt/homebrew/bin/pnpm", "/usr/local/bin/pnpm",
                         "~/.local/share/pnpm/pnpm", "~/.volta/bin/pnpm", "~/.nvm/versions/node/*/bin/pnpm"},
         .arguments = {"store", "prune"},
         .measuredPaths = {"~/Library/pnpm/store"},
         .processes = {"pnpm"},
         .timeout = 1800},
        {.id = "go.clean-modcache",
         .tool = DeveloperTool::go,
         .title = "Remove downloaded Go modules",
         .detail = "Go removes its whole module download cache. Modules download again on the next build.",
         .keeps = "Your code, the build cache and installed commands stay.",
         .displayCommand = "go clean -modcache",
         .executables = {"/opt/homebrew/bin/go", "/usr/local/go/bin/go", "/usr/local/bin/go"},
         .arguments = {"clean", "-modcache"},
         .environment = {{"GOTOOLCHAIN", "local"}},
         .measuredPaths = {"~/go/pkg/mod"},
         .processes = goProcesses,
         .timeout = 1800},
        {.id = std::string(condaCommandID),
         .tool = DeveloperTool::python,
         .title = "Remove unused conda packages",
         .detail = "conda removes downloaded package files, packages no environment uses and index caches.",
         .keeps = "Your environments and the packages they use stay.",
         .displayCommand = "conda clean --all --yes",
         .executables = conda,
         .arguments = {"clean", "--all", "--yes"},
         .measuredPaths = {"{conda}/pkgs"},
         .timeout = 1800},
    };
}
#pragma GCC diagnostic pop

// "~/" is the home folder; other absolute places lie under the lookup's root.
std::string placed(std::string_view location, const FileURL& home, const Lookup& lookup) {
    // Home locations ignore the lookup's root. With the root "/r", "/usr/local/bin/go" becomes
    // "/r/usr/local/bin/go", while "~/.volta/bin/pnpm" only gets the home folder in front.
    if (location.starts_with(homePrefix)) return home.appending(location.substr(homePrefix.size())).path;
    return lookup.root + std::string(location);
}

// One template's candidates: "/*/" stands for every entry of one folder, highest version first.
std::vector<std::string> expanded(const std::string& path) {
    const size_t star = path.find(everyEntry);
    if (star == std::string::npos) return {path};
    if (path.find(everyEntry, star + 1) != std::string::npos) return {};
    const FileURL folder(path.substr(0, star), true);
    const std::string rest = path.substr(star + everyEntry.size());
    std::vector<FileURL> entries;
    try {
        entries = FileIdentity::withParent(folder, [&folder](int parent, const std::string& name) {
            return noFollowDirectoryURLs(parent, name, folder);
        });
    } catch (const std::exception&) {
        // A folder that is missing or can't be read just means that the tool isn't there, so the
        // other templates are still tried.
        return {};
    }
    std::vector<std::string> found;
    // Walks the entries backwards, which reverses the order the directory listing gave. The paths
    // are only put together here; whether the tool exists in an entry is found out later.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) found.push_back(entry->appending(rest).path);
    return found;
}

std::optional<std::string> selectedDeveloperFolder(const Lookup& lookup) {
    const std::string link = lookup.root + std::string(xcodeSelectLink);
    char target[1024];
    const ssize_t count = ::readlink(link.c_str(), target, sizeof target);
    // readlink returns -1 on failure and writes no terminating zero, so the string must be built
    // from the returned count.
    if (count <= 0) return std::nullopt;
    return std::string(target, static_cast<size_t>(count));
}

}  // namespace

// Built on the first call and kept until the program ends, so references to it and its entries
// stay valid. The initialization of a local static is thread-safe.
const std::vector<DeveloperToolCommand>& all() {
    static const std::vector<DeveloperToolCommand> commands = catalogue();
    return commands;
}

// Returns a copy, so a caller can change or keep it without touching the shared table. An unknown
// id gives no value.
std::optional<DeveloperToolCommand> command(std::string_view id) {
    for (const DeveloperToolCommand& entry : all())
        if (entry.id == id) return entry;
    return std::nullopt;
}

bool isOwnHome(const FileURL& folder) {
    // Both paths are brought into the same standardized form first, so that they aren't compared
    // in their raw spelling.
    return PathComponents::standardized(folder.path) == PathComponents::standardized(homeDirectory().path);
}

// Lists the paths where a command's tool may lie, most preferred first, without checking that they
// exist. The order matters, because available() takes the first one it accepts.
std::vector<std::string> candidates(const DeveloperToolCommand& command, const FileURL& home, const Lookup& lookup) {
    std::vector<std::string> found;
    auto add = [&found](std::string path) {
        // A path can come from both the command's own list and the usual folders. Keeping the
        // first mention preserves its higher rank.
        if (std::find(found.begin(), found.end(), path) == found.end()) found.push_back(std::move(path));
    };
    if (command.id == simulatorCommandID) {
        // The Xcode chosen on this Mac goes before the default one, since several can be
        // installed. This branch returns early, so the usual folders are not searched for the
        // simulator tool.
        if (auto developer = selectedDeveloperFolder(lookup)) add(*developer + std::string(simulatorTool));
        add(lookup.root + std::string(defaultDeveloperFolder) + std::string(simulatorTool));
        return found;
    }
    for (const std::string& location : command.executables)
        for (std::string& path : expanded(placed(location, home, lookup))) add(std::move(path));
    // Guards the front() call below, which is undefined for an empty list.
    if (command.executables.empty()) return found;
    // The file name of the first template serves for all usual folders, so the templates of one
    // command must share that name. For "/usr/local/bin/docker" it is "docker", looked for in each
    // usual folder.
    const std::string name = FileURL(command.executables.front()).lastPathComponent();
    for (const std::string& folder : lookup.usualFolders)
        add(FileURL(placed(folder, home, lookup), true).appending(name).path);
    return found;
}

std::vector<DeveloperCommandAvailability> available(const FileURL& home, const Lookup& lookup) {
    std::vector<DeveloperCommandAvailability> found;
    // The same condition that run() checks: for another home folder no commands are offered, as
    // they would be refused later.
    if (!isOwnHome(home)) return found;
    for (const DeveloperToolCommand& entry : all()) {
        for (const std::string& candidate : candidates(entry, home, lookup)) {
            if (auto executable = trustedExecutable(candidate)) {
                // Keeps both the resolved executable and the path it was found by. run() launches
                // the found path and compares its new resolution with the stored one.
                found.push_back({entry, *executable, candidate});
                // One entry per command is enough; without the break, a tool installed in two
                // places would be offered twice. A command whose candidates are all turned down is
                // left out.
                break;
            }
        }
    }
    return found;
}

}  // namespace sorvel::DeveloperToolCommands
