/*
 * Lists the user's own processes and answers where a process's bundle is and whether it still
 * runs, both from /proc. The lookup keeps each bundle it has found until keepOnly() drops it,
 * while liveness is asked anew on each call.
 */
#include "SorvelApp/Vitals/Logic/ActivityApplicationFacts.h"

#include "SorvelScanner/RunningApps/RunningApplication.h"

#include "vitals/ActivityReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace sorvel {

namespace {

// The ".app" folder enclosing the process's executable.
std::optional<std::string> executableBundle(std::int32_t processID) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(processID) + "/exe";
    // readlink() writes no terminating zero, so the length goes along with the buffer. It fails
    // for a process that has ended or whose link may not be read, which then counts as having no
    // bundle.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return std::nullopt;
    return RunningApplications::enclosingBundle(std::string_view(target, static_cast<std::size_t>(length)));
}

}  // namespace

std::vector<ActivityApplication> userProcesses() {
    auto processes = ActivityReader::processes();
    const uid_t user = ::getuid();
    std::erase_if(processes, [user](const ActivityApplication& process) {
        struct stat status {};
        const std::string folder = "/proc/" + std::to_string(process.processID);
        // A process that ended since the listing has no folder left and is dropped as well.
        return ::stat(folder.c_str(), &status) != 0 || status.st_uid != user;
    });
    // An app is called by its bundle's name, as the running-apps layer calls it, not by its executable's short
    // kernel name.
    for (ActivityApplication& process : processes) {
        if (const auto bundle = executableBundle(process.processID)) {
            const std::string name = FileURL(*bundle, true).lastPathComponent();
            // Cuts the four characters of ".app": "Notes.app" becomes "Notes".
            process.localizedName = name.substr(0, name.size() - 4);
        }
    }
    return processes;
}

ActivityApplicationLookup::ActivityApplicationLookup()
    : ActivityApplicationLookup(
          [](std::int32_t processID) -> std::optional<FileURL> {
              const auto bundle = executableBundle(processID);
              if (!bundle) return std::nullopt;
              return FileURL(*bundle, true);
          },
          [](std::int32_t processID) { return ::access(("/proc/" + std::to_string(processID)).c_str(), F_OK) == 0; }) {}

ActivityApplicationLookup::ActivityApplicationLookup(Bundle bundle, Alive alive)
    : bundle_(std::move(bundle)), alive_(std::move(alive)) {}

ActivityApplicationFacts ActivityApplicationLookup::facts(std::int32_t processID) {
    auto found = bundles_.find(processID);
    // A missing bundle is stored too, so a process without one is not looked up at each refresh.
    if (found == bundles_.end()) found = bundles_.emplace(processID, bundle_(processID)).first;
    return {found->second, !alive_(processID), false};
}

void ActivityApplicationLookup::keepOnly(const std::function<bool(std::int32_t)>& listed) {
    std::erase_if(bundles_, [&](const auto& entry) { return !listed(entry.first); });
}

}  // namespace sorvel
