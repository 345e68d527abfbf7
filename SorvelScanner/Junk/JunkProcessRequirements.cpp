#include "JunkProcessRequirements.h"

#include "JunkRules.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/NormalizedPath.h"

namespace sorvel::JunkRules {

namespace {

// The selection is the root, lies inside it, or contains it.
bool overlaps(const NormalizedPath& selection, const NormalizedPath& root) {
    return selection.key() == root.key() || selection.covers(root.key()) || root.covers(selection.key());
}

}  // namespace

std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home) {
    std::set<std::string> required = DeveloperCatalog::requiredProcesses(selection, home);
    const NormalizedPath selected(selection.path);
    for (const JunkRule& rule : all()) {
        if (rule.processes.empty()) continue;
        if (overlaps(selected, NormalizedPath(home.appending(rule.path, true).path)))
            required.insert(rule.processes.begin(), rule.processes.end());
    }
    const std::string derivedData = home.appending("Library/Developer/Xcode/DerivedData", true).path;
    if (FilePolicy::contains(derivedData, selection.path) || FilePolicy::contains(selection.path, derivedData))
        required.insert({"xcodebuild", "swift", "swift-frontend", "SourceKitService"});
    return required;
}

}  // namespace sorvel::JunkRules
