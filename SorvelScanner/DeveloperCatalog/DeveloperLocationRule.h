// One storage location that a developer tool keeps in the home folder, and how the scan treats it.
#pragma once

#include "DeveloperStorageKind.h"
#include "DeveloperTool.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct DeveloperLocationRule {
    // Whether the folder is one location or each of its children is one.
    struct Expansion {
        enum class Kind { childrenWithPrefix, none, children };

        Kind kind = Kind::none;
        std::string prefix;  // only for childrenWithPrefix; matched case-sensitively

        static Expansion childrenWithPrefix(std::string prefix) {
            return {Kind::childrenWithPrefix, std::move(prefix)};
        }
        static Expansion none() { return {Kind::none, {}}; }
        static Expansion children() { return {Kind::children, {}}; }

        bool operator==(const Expansion& other) const {
            return kind == other.kind && (kind != Kind::childrenWithPrefix || prefix == other.prefix);
        }
    };

    std::string id;  // "xcode.derived-data"
    std::string path;  // relative to the home folder, no leading or trailing "/"
    DeveloperTool tool = DeveloperTool::xcode;
    DeveloperStorageKind kind = DeveloperStorageKind::rebuilds;
    std::string title;
    std::string consequence;
    std::optional<std::string> restore;
    std::optional<std::string> guidance;  // present exactly on managed rules
    std::set<std::string> processes;  // executable names that forbid cleaning while they run
    std::set<std::string> bundleIDs;  // apps that must not run while it is cleaned
    Expansion expansion;
    bool generatedOutput = false;  // output a tool generates by itself
    std::vector<std::string> commandIDs;  // the tool's own cleanup commands, in order

    bool operator==(const DeveloperLocationRule&) const = default;
};

}  // namespace sorvel
