#include "JunkProcessRequirements.h"

#include "JunkRules.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Policy/FilePolicy.h"

#include <algorithm>
#include <string_view>

namespace sorvel::JunkRules {

namespace {

constexpr const char* derivedDataPath = "Library/Developer/Xcode/DerivedData";

std::set<std::string> derivedDataProcesses() {
    return {DeveloperCatalog::xcodeProcesses.begin(), DeveloperCatalog::xcodeProcesses.end()};
}

// The selection is the root, lies inside it, or contains it.
bool overlaps(std::string_view selection, std::string_view root) {
    // Each case needs the shorter key to begin the longer: most roots part from the selection there, at once.
    const size_t shorter = std::min(selection.size(), root.size());
    if (selection.substr(0, shorter) != root.substr(0, shorter)) return false;
    return coversKey(selection, root) || coversKey(root, selection);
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

bool coversKey(std::string_view ancestor, std::string_view path) {
    if (!path.starts_with(ancestor)) return false;
    return path.size() == ancestor.size() || ancestor == "/" || path[ancestor.size()] == '/';
}

std::set<std::string> ProcessRequirements::requiredProcesses(const FileURL& selection) const {
    std::string storage;
    return requiredProcesses(NormalizedPath::normalize(selection.path, storage));
}

std::set<std::string> ProcessRequirements::requiredProcesses(std::string_view normalizedSelection) const {
    std::set<std::string> required;
    for (const auto& [root, processes] : roots)
        if (overlaps(normalizedSelection, root.key())) required.insert(processes.begin(), processes.end());
    return required;
}

std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home) {
    std::set<std::string> required = DeveloperCatalog::requiredProcesses(selection, home);
    std::string storage;
    const std::string_view selected = NormalizedPath::normalize(selection.path, storage);
    for (const JunkRule& rule : all()) {
        if (rule.processes.empty()) continue;
        if (overlaps(selected, NormalizedPath(home.appending(rule.path, true).path).key()))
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
