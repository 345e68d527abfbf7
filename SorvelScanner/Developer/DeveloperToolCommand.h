// A developer tool's own cleanup command: what it does, how it is found and run, and how long it may take.
#pragma once

#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct DeveloperToolCommand {
    std::string id;
    DeveloperTool tool = DeveloperTool::xcode;
    std::string title;
    std::string detail;
    std::string keeps;
    std::optional<std::string> warning = std::nullopt;  // what is lost for good
    std::string displayCommand;  // shown only, never run
    std::vector<std::string> executables = {};  // path templates, most preferred first
    std::vector<std::string> arguments = {};
    std::map<std::string, std::string> environment = {};  // replaces fixed variables of the same name
    std::vector<std::string> measuredPaths = {};  // path templates measured before and after a run
    std::set<std::string> processes = {};  // the tool is busy while one of these runs
    double timeout = 1800;  // seconds
    bool reportsOwnTotal = false;

    bool operator==(const DeveloperToolCommand&) const = default;
};

}  // namespace sorvel
