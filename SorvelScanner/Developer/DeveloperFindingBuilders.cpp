// The pieces the developer scan's stages share: a place's measuring target, the orders, the measuring
// progress and the projects filter.
#include "DeveloperScan.h"

#include "SorvelScanner/Policy/CacheLocationPolicy.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace sorvel::DeveloperScan {

JunkScanTarget junkTarget(const Located& place, const FileURL& home) {
    std::string evidence;
    if (place.rule)
        evidence = place.rule->consequence;
    else if (place.artifact)
        evidence = place.artifact->rule.consequence;
    JunkScanTarget target(place.url, JunkCategory::developer, place.name,
                          place.rule ? place.rule->bundleIDs : std::set<std::string>{},
                          place.rule ? place.rule->processes : std::set<std::string>{}, std::move(evidence),
                          std::nullopt, CacheLocationPolicy::cacheRoot(place.url, home).has_value());
    target.developerLocation = place.rule || place.artifact;
    target.atomic = place.artifact.has_value();
    return target;
}

void sortFindings(std::vector<DeveloperFinding>& findings, const std::map<DeveloperTool, int>& toolOrder) {
    auto position = [&toolOrder](const DeveloperFinding& finding) {
        if (!finding.tool) return std::numeric_limits<int>::max();
        const auto found = toolOrder.find(*finding.tool);
        return found == toolOrder.end() ? std::numeric_limits<int>::max() : found->second;
    };
    std::stable_sort(findings.begin(), findings.end(), [&](const DeveloperFinding& a, const DeveloperFinding& b) {
        if (position(a) != position(b)) return position(a) < position(b);
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return UnicodeText::canonicalCompare(a.url.path, b.url.path) < 0;
    });
}

std::map<DeveloperTool, int> declarationToolOrder() {
    std::map<DeveloperTool, int> order;
    for (size_t i = 0; i < allDeveloperTools.size(); ++i) order[allDeveloperTools[i]] = static_cast<int>(i);
    return order;
}

void sortTargets(std::vector<JunkScanTarget>& targets) {
    std::stable_sort(targets.begin(), targets.end(), [](const JunkScanTarget& a, const JunkScanTarget& b) {
        return UnicodeText::canonicalCompare(a.url().path, b.url().path) < 0;
    });
}

void measuringProgress(int completed, const std::vector<JunkScanTarget>& targets, int total, const Progress& report) {
    if (!report) return;
    DeveloperScanProgress progress{DeveloperScanProgress::Stage::measuring, completed, total};
    if (completed >= 0 && static_cast<size_t>(completed) < targets.size())
        progress.current = targets[static_cast<size_t>(completed)].owner();
    report(progress);
}

std::vector<DeveloperProject> projects(const std::vector<DeveloperProject>& all, const std::set<std::string>& paths) {
    std::set<std::string> composed;
    for (const std::string& path : paths) composed.insert(UnicodeText::nfc(path));
    std::vector<DeveloperProject> kept;
    for (const DeveloperProject& project : all)
        if (composed.contains(UnicodeText::nfc(project.url.path))) kept.push_back(project);
    return kept;
}

}  // namespace sorvel::DeveloperScan
