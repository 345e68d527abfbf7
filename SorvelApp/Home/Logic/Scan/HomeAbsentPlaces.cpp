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
    return ::lstat(url.path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

void leaveOut(JunkScanResult& result, const std::vector<FileURL>& chosenRoots) {
    std::set<std::string> chosen;
    for (const FileURL& root : chosenRoots) chosen.emplace(PathComponents::trimmed(root.path));
    std::set<std::string> notes;
    std::erase_if(result.coverage, [&](const ScanCoverage& entry) {
        if (entry.state != CoverageState::unavailable) return false;
        if (chosen.count(std::string(PathComponents::trimmed(entry.url.path))) != 0 || !isAbsent(entry.url))
            return false;
        // The scan's note on the same place, in the form every producer writes it.
        notes.insert(entry.url.path + " \u2014 " + entry.detail);
        return true;
    });
    std::erase_if(result.issues, [&](const std::string& issue) { return notes.count(issue) != 0; });
}

}  // namespace sorvel::HomeAbsentPlaces
