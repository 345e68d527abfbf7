// The program the link launcher starts for the moved app, and the documents it hands it.
#pragma once

#include <string>
#include <vector>

namespace sorvel {

struct LaunchRequest {
    std::string executable;  // absolute: the moved app's Contents/MacOS/<CFBundleExecutable>
    std::vector<std::string> arguments;  // the documents, in the order given

    bool operator==(const LaunchRequest&) const = default;
};

}  // namespace sorvel
