#include "DeveloperProjectScanner.h"

#include "DeveloperScan.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>

namespace sorvel {

namespace {

// A folder's contents are only a placeholder for data elsewhere (the BSD SF_DATALESS position).
constexpr std::uint32_t datalessFlag = 0x40000000;

struct Frame {
    FileURL url;
    FileIdentity identity;  // what the folder must still be when it is opened
    int depth = 0;
    std::optional<FileURL> project;
    int projectDepth = 0;
};

template <size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view name) {
    return std::find(table.begin(), table.end(), name) != table.end();
}

bool holdsMarker(const std::set<std::string>& names) {
    for (const DeveloperArtifactRule& rule : DeveloperCatalog::artifacts())
        for (const std::string& marker : rule.markers)
            if (names.contains(marker)) return true;
    return false;
}

bool isEnvironment(const FileURL& folder) {
    const auto config = DirectoryReader::lstatInfo(folder.appending("pyvenv.cfg").path);
    return config && !config->isDirectory() && !config->isSymlink();
}

// What the walk has found so far, over all roots.
class Findings {
public:
    // The project a find belongs to: the folder's own when it lies in none.
    const FileURL& projectFor(const Frame& frame, DeveloperEcosystem ecosystem) {
        const FileURL& project = frame.project ? *frame.project : frame.url;
        record(project);
        ecosystems_[project.path].insert(ecosystem);
        return project;
    }
    void record(const FileURL& project) { urls_.emplace(project.path, project); }
    void sawFile(const FileURL& project, std::chrono::system_clock::time_point modified) {
        auto [at, added] = newest_.emplace(project.path, modified);
        if (!added && modified > at->second) at->second = modified;
    }

    std::vector<DeveloperProject> projects(const DeveloperProjectScanner::Result& result) const {
        std::set<std::string> paths;
        for (const DeveloperArtifactHit& hit : result.artifacts) paths.insert(hit.projectURL.path);
        for (const auto& environment : result.environments) paths.insert(environment.projectURL.path);
        std::vector<DeveloperProject> projects;
        for (const std::string& path : paths) {
            const FileURL& url = urls_.at(path);
            DeveloperProject project{url, url.lastPathComponent()};
            if (auto found = ecosystems_.find(path); found != ecosystems_.end())
                project.ecosystems.assign(found->second.begin(), found->second.end());
            if (auto found = newest_.find(path); found != newest_.end()) project.lastChanged = found->second;
            projects.push_back(std::move(project));
        }
        return projects;  // the set gave them in path order
    }

private:
    std::map<std::string, FileURL> urls_;
    std::map<std::string, std::set<DeveloperEcosystem>> ecosystems_;  // declaration order
    std::map<std::string, std::chrono::system_clock::time_point> newest_;
};

class RootWalk {
public:
    RootWalk(const FileURL& root, const StatInfo& status, const PathMatcher& excluded,
             const std::function<void(const DeveloperScanProgress&)>& progress, ProtectedDataGate* gate,
             const std::stop_token& stop, int limit, DeveloperProjectScanner::Result& result, Findings& findings)
        : root_(root),
          device_(status.identity.device),
          excluded_(excluded),
          progress_(progress),
          gate_(gate),
          stop_(stop),
          limit_(limit),
          result_(result),
          findings_(findings) {
        stack_.push_back({root, status.identity, 0, std::nullopt, 0});
    }

    // The root's coverage entry once the walk is over.
    ScanCoverage run() {
        int count = 0;
        bool unreadable = false;
        while (!stack_.empty()) {
            const Frame frame = std::move(stack_.back());
            stack_.pop_back();
            checkCancellation(stop_);
            if (++count > limit_) {
                result_.foldersSearched += count;
                return {root_, CoverageState::partial,
                        "Very large folder: Sorvel stopped after " + std::to_string(limit_) +
                            " folders. Add a more specific folder to look further."};
            }
            if (count % DeveloperProjectScanner::progressInterval == 1 && progress_)
                progress_({DeveloperScanProgress::Stage::projects, 0, 0, 0, frame.url.lastPathComponent()});
            if (!visit(frame)) unreadable = true;
        }
        result_.foldersSearched += count;
        if (unreadable)
            return {root_, CoverageState::partial, "Some folders changed or couldn't be read while Sorvel looked."};
        return {root_, CoverageState::measured, "Searched for project build folders."};
    }

private:
    // False when the folder could not be read, or not completely.
    bool visit(const Frame& folder) {
        DirectoryReader::Context context;
        context.gate = gate_;
        context.stop = stop_;
        const std::optional<DirectoryListing> listing =
            DirectoryReader::readDirectoryEntries(folder.url.path, folder.identity, context);
        if (!listing) return false;

        std::set<std::string> names;
        for (const ScannedEntry& entry : listing->entries) names.emplace(listing->name(entry));
        Frame here = folder;
        // ".git" starts a project even inside another one; a marker only outside any.
        if (names.contains(".git") || (!folder.project && holdsMarker(names))) {
            here.project = folder.url;
            here.projectDepth = 0;
        }
        if (here.project) {
            findings_.record(*here.project);
            for (const ScannedEntry& entry : listing->entries)
                if (!entry.stat.isDirectory() && !entry.stat.isSymlink() && !listing->name(entry).starts_with('.'))
                    findings_.sawFile(*here.project, entry.stat.identity.modifiedTime());
        }
        for (const ScannedEntry& entry : listing->entries)
            if (entry.stat.isDirectory() && !entry.stat.isSymlink())
                visitChild(here, entry, std::string(listing->name(entry)), names);
        return !listing->incomplete;
    }

    void visitChild(const Frame& folder, const ScannedEntry& entry, const std::string& name,
                    const std::set<std::string>& names) {
        const StatInfo& status = entry.stat;
        if (status.identity.device != device_ || status.isMountRoot) return;
        if ((status.identity.flags & datalessFlag) != 0) return;
        const FileURL child = folder.url.appending(name, true);
        if (excluded_.contains(child.path)) return;

        const std::vector<DeveloperArtifactRule> rules = DeveloperCatalog::artifactRules(child, names);
        if (!rules.empty()) {
            const FileURL& project = findings_.projectFor(folder, rules.front().ecosystem);
            result_.artifacts.push_back({child, rules.front(), project});
            return;
        }
        if (listed(DeveloperProjectScanner::environmentFolderNames, name) && isEnvironment(child)) {
            result_.environments.push_back({child, findings_.projectFor(folder, DeveloperEcosystem::python)});
            return;
        }
        if (name.starts_with('.') || entry.isPackage || listed(DeveloperProjectScanner::skippedFolderNames, name) ||
            listed(DeveloperProjectScanner::skippedFolderExtensions,
                   UnicodeText::lowercased(PathComponents::extension(name))))
            return;
        if (!folder.project && folder.depth + 1 > DeveloperProjectScanner::maximumDepth) return;
        if (folder.project && folder.projectDepth + 1 > DeveloperProjectScanner::maximumProjectDepth) return;
        stack_.push_back({child, status.identity, folder.depth + 1, folder.project, folder.projectDepth + 1});
    }

    const FileURL& root_;
    std::uint64_t device_;
    const PathMatcher& excluded_;
    const std::function<void(const DeveloperScanProgress&)>& progress_;
    ProtectedDataGate* gate_;
    const std::stop_token& stop_;
    int limit_;
    DeveloperProjectScanner::Result& result_;
    Findings& findings_;
    std::vector<Frame> stack_;
};

std::string trimmedPath(std::string_view path) { return std::string(PathComponents::trimmed(path)); }

}  // namespace

namespace DeveloperProjectScanner {

std::vector<FileURL> normalizedRoots(const std::vector<FileURL>& roots) {
    std::vector<FileURL> unique;
    for (const FileURL& root : roots) {
        FileURL url(root.path, true);
        if (std::none_of(unique.begin(), unique.end(), [&](const FileURL& kept) { return kept.path == url.path; }))
            unique.push_back(std::move(url));
    }
    std::vector<NormalizedPath> normal;
    for (const FileURL& root : unique) normal.emplace_back(NormalizedPath::normalize(trimmedPath(root.path)));
    std::vector<FileURL> kept;
    for (size_t i = 0; i < unique.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < unique.size() && !covered; ++j) {
            if (i == j) continue;
            const bool same = normal[j].key() == normal[i].key();
            // Of two spellings of one root the first stays.
            covered = same ? j < i : normal[j].covers(normal[i].key());
        }
        if (!covered) kept.push_back(unique[i]);
    }
    return kept;
}

Result scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
            const std::function<void(const DeveloperScanProgress&)>& progress, ProtectedDataGate* gate,
            std::stop_token stop, int limit) {
    const PathMatcher excluded(exclusions);
    Result result;
    Findings findings;
    for (const FileURL& root : normalizedRoots(roots)) {
        checkCancellation(stop);
        if (excluded.contains(root.path)) {
            result.coverage.push_back({root, CoverageState::excluded, "Excluded in Settings."});
            continue;
        }
        const std::optional<StatInfo> status = DirectoryReader::lstatInfo(trimmedPath(root.path));
        if (!status || !status->isDirectory()) {
            result.coverage.push_back(
                {root, CoverageState::unavailable, "This folder is missing or is a link Sorvel doesn't follow."});
            continue;
        }
        result.coverage.push_back(
            RootWalk(root, *status, excluded, progress, gate, stop, limit, result, findings).run());
    }
    result.projects = findings.projects(result);
    return result;
}

}  // namespace DeveloperProjectScanner

}  // namespace sorvel
