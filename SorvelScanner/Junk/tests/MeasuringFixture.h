// A home in a temporary folder for the measuring tests, targets in it, and a run that records what it reports.
#pragma once

#include "SorvelScanner/Junk/JunkMeasuring.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sorvel::testing {

// Owns a scratch tree and treats its "home" folder as the user's home. Paths passed to the helpers
// are relative to that folder, and Library/Caches exists from the start. Build the folders first,
// then describe them with cache() and pass those targets to request().
class MeasuringHome {
public:
    MeasuringHome() { tree_.dir("home/Library/Caches"); }

    FileURL home() const { return FileURL(tree_.path("home"), true); }
    std::string path(const std::string& relative) const { return tree_.path("home/" + relative); }
    // Treats the path as a folder unless told otherwise; pass false for a plain file.
    FileURL url(const std::string& relative, bool directory = true) const { return FileURL(path(relative), directory); }
    const ScratchTree& tree() const { return tree_; }

    std::string file(const std::string& relative, size_t bytes = 100) const {
        return tree_.file("home/" + relative, bytes);
    }
    std::string dir(const std::string& relative) const { return tree_.dir("home/" + relative); }
    void hardLink(const std::string& existing, const std::string& relative) const {
        // The link may go into a folder that does not exist yet, so its parents are created first.
        std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
        tree_.hardLink("home/" + existing, "home/" + relative);
    }

    // A cache folder target below Library/Caches.
    JunkScanTarget cache(const std::string& name, std::set<std::string> owners = {},
                         std::set<std::string> processes = {}, std::optional<std::string> guidance = std::nullopt,
                         JunkCategory category = JunkCategory::applications) const {
        // Only describes the folder and does not create it; use file() or dir() for that. The
        // texts come from the name: cache("App") gives "App owner" and "Cache of App".
        return JunkScanTarget(url("Library/Caches/" + name), category, name + " owner", std::move(owners),
                              std::move(processes), "Cache of " + name, std::move(guidance), true);
    }

    JunkMeasuringRequest request(std::vector<JunkScanTarget> targets) const {
        JunkMeasuringRequest request;
        request.targets = std::move(targets);
        request.home = home();
        request.runningProcesses = RunningProcessSnapshot{{}, true};
        // Asks for all categories, whatever the targets belong to, so a result's scanned
        // categories are not limited to those of its targets.
        request.categories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
        return request;
    }

private:
    ScratchTree tree_;
};

// What a run sent to its callbacks, safe to record from the walk's threads.
struct Recorded {
    // Held by the callbacks for each append, as several threads may report at once.
    std::mutex lock;
    std::vector<std::string> progress;
    std::vector<ScanTimingProgress> timing;
    std::vector<JunkScanPreview> previews;

    // The callbacks keep a pointer to this object, so it must outlive the run that uses them.
    JunkScanCallbacks callbacks() {
        return {[this](const std::string& text) {
                    std::lock_guard guard(lock);
                    progress.push_back(text);
                },
                [this](const ScanTimingProgress& event) {
                    std::lock_guard guard(lock);
                    timing.push_back(event);
                },
                [this](const JunkScanPreview& preview) {
                    std::lock_guard guard(lock);
                    previews.push_back(preview);
                }};
    }
    // Reads without taking the lock, so call it once the run has ended. The selected events stay
    // in the order they arrived.
    std::vector<ScanTimingProgress> events(ScanTimingProgress::Case kind) {
        std::vector<ScanTimingProgress> selected;
        for (const auto& event : timing)
            if (event.kind == kind) selected.push_back(event);
        return selected;
    }
};

// The real walk, then a copy of its tree with `change` applied to each node's flags and identity.
inline FolderWalk
changedWalk(std::function<void(const std::string& path, FileFlags&, std::optional<FileIdentity>&)> change,
            std::function<void()> afterWalk = {}) {
    // Captures both functions by value, so the walker can be stored in a scan context and called
    // after this function has returned.
    return [change, afterWalk](const FileURL& root, const std::vector<std::string>& exclusions,
                               const ScanProgressFunction& progress, std::stop_token stop, ProtectedDataGate* gate) {
        const auto walked = VolumeScanner(0).scan(root, exclusions, progress, stop, gate);
        // Runs between the finished walk and the copy. A test can change the disk here while the
        // tree still holds what the walk saw.
        if (afterWalk) afterWalk();
        auto copy = std::make_shared<NodeStore>();
        // Adding the nodes in ID order gives the copy the same numbering, which keeps the parent
        // IDs taken from the original valid.
        for (NodeID n = 0; n < walked->count(); ++n) {
            FileFlags flags = walked->flags(n);
            std::optional<FileIdentity> identity = walked->identity(n);
            // Works on local copies of flags and identity; name, parent and both sizes pass
            // through unchanged.
            change(walked->path(n), flags, identity);
            copy->addNode(walked->parentID(n), walked->nameBytes(n), walked->size(n, SizeMode::logical),
                          walked->size(n, SizeMode::physical), flags, identity);
        }
        // Comes after the last node and before the tree is handed out to the measuring code.
        copy->finalize();
        return std::shared_ptr<NodeStore>(std::move(copy));
    };
}

// Gives the allocated bytes as du counts them, an independent figure to compare a measurement
// with. All paths go into one du run, so a file hard-linked in two of them is counted once. With
// two paths du prints three lines and tail keeps the last, the total. Pass at least one path, as
// du without any measures the current folder.
inline int64_t duBytes(const std::vector<std::string>& paths) {
    std::string command = "du -sB1 -x -c";
    for (const auto& path : paths) command += " " + shellQuoted(path);
    const std::string output = commandOutput(command + " | tail -n 1");
    return leadingNumber(output);
}

// Returns the first candidate with exactly this path, or null. The pointer leads into the result,
// which must stay alive and unchanged while it is used.
inline const JunkCandidate* candidateAt(const JunkScanResult& result, const std::string& path) {
    for (const auto& candidate : result.candidates)
        if (candidate.url.path == path) return &candidate;
    return nullptr;
}

// Keeps going after a match, so the last entry for a path wins, unlike candidateAt(), which stops
// at the first. The pointer depends on the result in the same way.
inline const ScanCoverage* coverageAt(const JunkScanResult& result, const std::string& path) {
    const ScanCoverage* found = nullptr;
    for (const auto& entry : result.coverage)
        if (entry.url.path == path) found = &entry;
    return found;
}

}  // namespace sorvel::testing
