/*
 * Decides whether a folder is known developer storage and which processes are tied to a selection.
 * Known locations are looked up first, as paths relative to the home, and only then the rules for
 * build output inside projects. Location matching compares normalised path text, while recognition
 * also requires an existing folder on disk.
 */
#include "DeveloperCatalog.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "model/FileIdentity.h"

#include <exception>

namespace sorvel::DeveloperCatalog {

namespace {

// The path in the one normal form, without the trailing "/" a folder URL may carry.
std::string normalized(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/a/b//" is handed on as "/a/b", while "/" keeps its only slash.
    return NormalizedPath::normalize(path);
}

std::string ruleFolder(const DeveloperLocationRule& rule, const FileURL& home) {
    return normalized(home.appending(rule.path, true).path);
}

}  // namespace

std::optional<DeveloperLocationRule> locationRule(const FileURL& folder, const FileURL& home) {
    const std::string path = normalized(folder.path);
    const std::string parent = normalized(folder.deletingLastPathComponent().path);
    const std::string name = folder.lastPathComponent();
    using Kind = DeveloperLocationRule::Expansion::Kind;
    // The first matching rule wins, so the order of the locations matters where rules overlap.
    for (const DeveloperLocationRule& rule : locations()) {
        if (rule.kind == DeveloperStorageKind::managed) continue;
        const std::string root = ruleFolder(rule, home);
        bool matches = false;
        // For a root /h/x, `none` matches only /h/x itself and `children` only its direct entries
        // such as /h/x/a, never /h/x/a/b.
        switch (rule.expansion.kind) {
        case Kind::none: matches = path == root; break;
        case Kind::children: matches = parent == root; break;
        case Kind::childrenWithPrefix: matches = parent == root && name.starts_with(rule.expansion.prefix); break;
        }
        if (matches) return rule;
    }
    return std::nullopt;
}

std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home) {
    const NormalizedPath selected(normalized(selection.path));
    std::set<std::string> processes;
    // Managed locations count here, and every matching rule adds its processes, so selecting a
    // parent folder gathers those of all the locations inside it.
    for (const DeveloperLocationRule& rule : locations()) {
        if (rule.processes.empty()) continue;
        const NormalizedPath root(ruleFolder(rule, home));
        // The selection lies in the rule's folder, or the folder lies in the selection.
        if (root.covers(selected.key()) || selected.covers(root.key()))
            processes.insert(rule.processes.begin(), rule.processes.end());
    }
    return processes;
}

std::optional<Recognition> recognition(const FileURL& url, const FileURL& home) {
    if (url.path.empty() || url.path.front() != '/') return std::nullopt;
    const std::string path = normalized(url.path);
    // The root and the home itself are refused before any rule is tried, whatever the rules say.
    if (path == "/" || path == normalized(home.path)) return std::nullopt;
    try {
        if (!FileIdentity::read(url).isDirectory()) return std::nullopt;
    } catch (const std::exception&) {
        // A folder that is missing or can't be read is simply not recognised; the error goes no
        // further.
        return std::nullopt;
    }
    // Managed locations are never found here, so they are never recognised.
    if (auto rule = locationRule(url, home)) return Recognition{rule->generatedOutput};
    if (!artifactRules(url).empty()) return Recognition{true};
    return std::nullopt;
}

bool isRecognizedGeneratedOutput(const FileURL& url, const FileURL& home) {
    // Being recognised is not enough: a location whose rule is not generated output gives false
    // here.
    auto recognised = recognition(url, home);
    return recognised && recognised->allowsLinks;
}

}  // namespace sorvel::DeveloperCatalog
