/*
 * Removes from a scan result the coverage entries, and their matching notes, for places that don't
 * exist on disk. One test decides for both entry points: the shared-result variant uses it to see
 * whether a copy is needed, then runs the in-place variant on that copy.
 */
#include "SorvelApp/Home/Logic/Scan/HomeAbsentPlaces.h"

#include "platform/PathComponents.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

namespace sorvel::HomeAbsentPlaces {

namespace {

bool isAbsent(const FileURL& url) {
    struct stat status {};
    // Only "no such entry" counts as absent; a refused permission or another error keeps the place
    // listed. As lstat doesn't follow links, a link with a missing target still exists.
    return ::lstat(url.path.c_str(), &status) != 0 && errno == ENOENT;
}

std::set<std::string> trimmedPaths(const std::vector<FileURL>& roots) {
    std::set<std::string> paths;
    for (const FileURL& root : roots) paths.emplace(PathComponents::trimmed(root.path));
    return paths;
}

bool leavesOut(const ScanCoverage& entry, const std::set<std::string>& chosen) {
    // The disk is asked last, only for unavailable places the user didn't choose. Both sides are
    // trimmed alike before comparing.
    return entry.state == CoverageState::unavailable &&
           chosen.count(std::string(PathComponents::trimmed(entry.url.path))) == 0 && isAbsent(entry.url);
}

}  // namespace

void leaveOut(JunkScanResult& result, const std::vector<FileURL>& chosenRoots) {
    const std::set<std::string> chosen = trimmedPaths(chosenRoots);
    std::set<std::string> notes;
    std::erase_if(result.coverage, [&](const ScanCoverage& entry) {
        if (!leavesOut(entry, chosen)) return false;
        // The scan's note on the same place, in the form every producer writes it.
        notes.insert(entry.url.path + " \u2014 " + entry.detail);
        return true;
    });
    // Runs after the coverage pass, which collects the notes. Only an issue equal to a whole note
    // goes.
    std::erase_if(result.issues, [&](const std::string& issue) { return notes.count(issue) != 0; });
}

std::shared_ptr<const JunkScanResult> leftOut(std::shared_ptr<const JunkScanResult> result,
                                              const std::vector<FileURL>& chosenRoots) {
    if (!result) return result;
    const std::set<std::string> chosen = trimmedPaths(chosenRoots);
    // Nothing to leave out: no copy.
    if (std::none_of(result->coverage.begin(), result->coverage.end(),
                     [&](const ScanCoverage& entry) { return leavesOut(entry, chosen); }))
        return result;
    // The shared result is const and may have other holders, so the removal works on a copy.
    auto copy = std::make_shared<JunkScanResult>(*result);
    leaveOut(*copy, chosenRoots);
    return copy;
}

}  // namespace sorvel::HomeAbsentPlaces
