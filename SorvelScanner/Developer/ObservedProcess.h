// One running process of the user as the developer guards see it: its executable and working folder.
#pragma once

#include <string>

namespace sorvel {

struct ObservedProcess {
    std::string name;  // the last path component of `executable`
    std::string executable;  // the executable's full path as the system reports it
    std::string workingDirectory;  // the current folder's path; empty when none is reported

    bool operator==(const ObservedProcess&) const = default;
};

}  // namespace sorvel
