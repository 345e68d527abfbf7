// What the activity table shows of a listed process besides its readings: the application bundle it runs from
// and whether it is still there. Hidden windows have no meaning for a process here, so none is hidden.
#pragma once

#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sorvel {

struct ActivityApplication;

// The processes of the current user, the applications the screen lists; one run from an app bundle is named
// after the bundle.
std::vector<ActivityApplication> userProcesses();

struct ActivityApplicationFacts {
    std::optional<FileURL> bundleURL;
    bool terminated = false;
    bool hidden = false;
};

// The facts of the processes on show, looked up once per process and kept while it is listed.
class ActivityApplicationLookup {
public:
    using Bundle = std::function<std::optional<FileURL>(std::int32_t processID)>;
    using Alive = std::function<bool(std::int32_t processID)>;

    // The system's: the ".app" folder enclosing /proc/<pid>/exe, and whether /proc/<pid> is still there.
    ActivityApplicationLookup();
    ActivityApplicationLookup(Bundle bundle, Alive alive);

    ActivityApplicationFacts facts(std::int32_t processID);
    // Forgets the processes no longer listed.
    void keepOnly(const std::function<bool(std::int32_t)>& listed);

private:
    Bundle bundle_;
    Alive alive_;
    std::map<std::int32_t, std::optional<FileURL>> bundles_;
};

}  // namespace sorvel
