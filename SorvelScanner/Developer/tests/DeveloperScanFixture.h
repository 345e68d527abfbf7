// A fixture home with every catalogue location, a projects folder with every artifact rule, and a junk
// measuring that measures each target as one piece, as the developer scan's tests use them.
#pragma once

#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "platform/tests/ScratchFolder.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sorvel::testing {

// The children the fixture makes inside each expanding location, with the names the scan must show. A child
// that the rule does not take has an empty name.
inline const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& fixtureChildren() {
    static const std::map<std::string, std::vector<std::pair<std::string, std::string>>> children = {
        {"xcode.derived-data",
         {{"MyApp-abcdefghijklmnopqrstuvwxyzab", "MyApp"}, {"ModuleCache.noindex", "Shared module cache"}}},
        {"xcode.device-support.ios", {{"17.0 (21A329)", "17.0 (21A329)"}}},
        {"xcode.device-support.watchos", {{"10.0 (21R355)", "10.0 (21R355)"}}},
        {"xcode.device-support.tvos", {{"17.0 (21J354)", "17.0 (21J354)"}}},
        {"xcode.device-support.visionos", {{"1.0 (21N305)", "1.0 (21N305)"}}},
        {"gradle.wrapper", {{"gradle-8.5-bin", "Gradle 8.5"}}},
        {"android.studio-caches", {{"AndroidStudio2024.1", "Android Studio 2024.1"}, {"Chrome", ""}}},
        {"jetbrains.caches", {{"IntelliJIdea2024.1", "IntelliJ IDEA 2024.1"}}},
        {"jetbrains.logs", {{"PyCharm2024.1", "PyCharm 2024.1"}}},
        {"playwright.browsers", {{"chromium-1140", "Chromium \u00B7 build 1140"}}},
        {"puppeteer.browsers", {{"chrome-headless-shell", "Chrome headless shell"}}},
        {"cypress.binaries", {{"13.6.0", "Cypress 13.6.0"}}},
    };
    return children;
}

// One project per artifact rule under projects/: its marker (or a sibling with its suffix) and the folder.
struct ArtifactCase {
    int rule;  // 1-based position in the artifact table
    std::string project;  // folder under projects/
    std::string sibling;  // the evidence beside the folder; empty for a cache tag inside it
    std::string folder;
};

inline std::vector<ArtifactCase> artifactCases() {
    std::vector<ArtifactCase> cases;
    const auto& rules = DeveloperCatalog::artifacts();
    for (size_t i = 0; i < rules.size(); ++i) {
        const DeveloperArtifactRule& rule = rules[i];
        const std::string sibling = !rule.markers.empty() ? rule.markers.back() : "App" + rule.markerSuffixes.front();
        const std::string folder = rule.prefix ? rule.name + "debug" : rule.name;
        cases.push_back({static_cast<int>(i + 1), "p" + std::to_string(i + 1), sibling, folder});
    }
    // A Rust build folder known only by its cache tag.
    cases.push_back({14, "tagged", "", "target"});
    return cases;
}

class DeveloperScanFixture {
public:
    DeveloperScanFixture() {
        for (const DeveloperLocationRule& rule : DeveloperCatalog::locations()) {
            const std::string location = home / rule.path;
            if (rule.expansion.kind == DeveloperLocationRule::Expansion::Kind::none) {
                home.file(rule.path + "/data.bin", std::string(5000, 'd'));
                continue;
            }
            for (const auto& [child, name] : fixtureChildren().at(rule.id))
                home.file(rule.path + "/" + child + "/data.bin", std::string(5000, 'c'));
            home.file(rule.path + "/.hidden/data.bin", "hidden");
            home.file(rule.path + "/loose.txt", "a file, not a folder");
        }
        // Build data that names its project.
        home.file("code/App.xcodeproj/project.pbxproj", "");
        home.file("Library/Developer/Xcode/DerivedData/MyApp-abcdefghijklmnopqrstuvwxyzab/info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>WorkspacePath</key>"
                  "<string>" +
                      (home / "code/App.xcodeproj") + "</string></dict></plist>\n");

        for (const ArtifactCase& c : artifactCases()) {
            const std::string project = "projects/" + c.project;
            if (c.sibling.empty())
                home.file(project + "/" + c.folder + "/CACHEDIR.TAG",
                          std::string(DeveloperCatalog::cacheDirectorySignature) + "\n# made by a build tool\n");
            else if (c.sibling.ends_with(".xcodeproj"))
                home.folder(project + "/" + c.sibling);
            else
                home.file(project + "/" + c.sibling, "marker");
            home.file(project + "/" + c.folder + "/output.bin", std::string(3000, 'o'));
        }
        home.file("projects/py/pyproject.toml", "");
        home.file("projects/py/.venv/pyvenv.cfg", "home = /usr/bin");
        home.file("projects/py/.venv/lib/site.py", std::string(4000, 'p'));
    }

    FileURL homeURL() const { return FileURL(home.path(), true); }
    FileURL projects() const { return FileURL(home / "projects", true); }

    // Measures each target as one piece, the way the junk measuring offers a developer place: reviewable
    // unless its tools run or its apps are open.
    static DeveloperScan::Services services() {
        DeveloperScan::Services services;
        services.junk.measure = [](const DeveloperJunkMeasuring::Request& request) {
            JunkScanResult result;
            int done = 0;
            for (const JunkScanTarget& target : request.targets) {
                checkCancellation(request.stop);
                if (auto piece = pieceOf(target, request.runningBundleIDs, request.processes))
                    result.candidates.push_back(std::move(*piece));
                if (request.measured) request.measured(++done);
            }
            return result;
        };
        services.junk.recheck = [](const JunkCandidate& candidate, const FileURL&,
                                   const std::set<std::string>& runningBundleIDs, const std::vector<std::string>&,
                                   const std::optional<RunningProcessSnapshot>& processes, std::stop_token) {
            JunkScanResult result;
            if (auto piece = pieceOf(candidate.recheckTarget->repointed(candidate.url), runningBundleIDs,
                                     processes.value_or(RunningProcessSnapshot{{}, true})))
                result.candidates.push_back(std::move(*piece));
            return result;
        };
        services.commands = [](const FileURL&) { return std::vector<DeveloperCommandAvailability>{}; };
        return services;
    }

    // The blocks of everything at and below `path`, links not followed: a plain walk is quicker here than a
    // volume scanner per place, and the scan's own measuring is not what these tests look at.
    static std::int64_t allocatedBytes(const std::string& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return 0;
        std::int64_t bytes = static_cast<std::int64_t>(status.st_blocks) * 512;
        if (!S_ISDIR(status.st_mode)) return bytes;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            bytes += allocatedBytes(entry.path().string());
        return bytes;
    }

    static std::optional<JunkCandidate> pieceOf(const JunkScanTarget& target, const std::set<std::string>& running,
                                                const RunningProcessSnapshot& processes) {
        JunkCandidate piece;
        try {
            piece.identity = FileIdentity::read(target.url());
        } catch (const std::exception&) {
            return std::nullopt;
        }
        piece.url = target.url();
        piece.bytes = allocatedBytes(target.url().path);
        piece.category = JunkCategory::developer;
        piece.owner = target.owner();
        piece.evidence = target.evidence();
        piece.ownerBundleIDs = target.ownerBundleIDs();
        for (const std::string& name : target.processes())
            if (processes.names.contains(name)) piece.toolsToClose.insert(name);
        for (const std::string& id : target.ownerBundleIDs())
            if (running.contains(id)) piece.appsToQuit.insert(id);
        piece.canReview = piece.toolsToClose.empty() && piece.appsToQuit.empty();
        piece.developerLocation = target.developerLocation;
        piece.recheckTarget = target;
        return piece;
    }

    ScratchFolder home;
};

}  // namespace sorvel::testing
