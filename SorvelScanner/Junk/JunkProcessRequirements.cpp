#include "JunkProcessRequirements.h"

#include "JunkRules.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <string_view>

namespace sorvel::JunkRules {

namespace {

constexpr const char* derivedDataPath = "Library/Developer/Xcode/DerivedData";

std::set<std::string> derivedDataProcesses() {
    return {DeveloperCatalog::xcodeProcesses.begin(), DeveloperCatalog::xcodeProcesses.end()};
}

// The selection is the root, lies inside it, or contains it.
bool overlaps(const NormalizedPath& selection, const NormalizedPath& root) {
    // Each case needs the shorter key to begin the longer: most roots part from the selection there, at once.
    const std::string_view a = selection.key();
    const std::string_view b = root.key();
    const size_t shorter = std::min(a.size(), b.size());
    if (a.substr(0, shorter) != b.substr(0, shorter)) return false;
    return a == b || selection.covers(b) || root.covers(a);
}

}  // namespace

ProcessRequirements::ProcessRequirements(const FileURL& home) {
    auto add = [&](const std::string& path, const std::set<std::string>& processes) {
        if (!processes.empty()) roots.emplace_back(NormalizedPath(home.appending(path, true).path), processes);
    };
    for (const JunkRule& rule : all()) add(rule.path, rule.processes);
    for (const DeveloperLocationRule& rule : DeveloperCatalog::locations()) add(rule.path, rule.processes);
    add(derivedDataPath, derivedDataProcesses());
}

std::set<std::string> ProcessRequirements::requiredProcesses(const FileURL& selection) const {
    std::set<std::string> required;
    const NormalizedPath selected(PathComponents::trimmed(selection.path));
    for (const auto& [root, processes] : roots)
        if (overlaps(selected, root)) required.insert(processes.begin(), processes.end());
    return required;
}

std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home) {
    std::set<std::string> required = DeveloperCatalog::requiredProcesses(selection, home);
    const NormalizedPath selected(PathComponents::trimmed(selection.path));
    for (const JunkRule& rule : all()) {
        if (rule.processes.empty()) continue;
        if (overlaps(selected, NormalizedPath(home.appending(rule.path, true).path)))
            required.insert(rule.processes.begin(), rule.processes.end());
    }
    const std::string derivedData = home.appending(derivedDataPath, true).path;
    if (FilePolicy::contains(derivedData, selection.path) || FilePolicy::contains(selection.path, derivedData)) {
        const auto processes = derivedDataProcesses();
        required.insert(processes.begin(), processes.end());
    }
    return required;
}

}  // namespace sorvel::JunkRules
