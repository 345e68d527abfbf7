/*
 * Pins the catalogue of developer storage locations and the two queries made on it. The first
 * tests fix the size, order and contents of the list: 83 individually described rules, followed by
 * 30 editor rules in a regular pattern. The later ones look up the rule for a given folder, and
 * collect the processes tied to a path from the rules around it. Paths are compared as text under
 * a made-up home folder, so these tests need no files on disk.
 */
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sorvel {
namespace {

using Rule = DeveloperLocationRule;
using Kind = DeveloperStorageKind;
using Expansion = DeveloperLocationRule::Expansion;

// The catalogue holds paths relative to home, so any absolute folder will do here.
const FileURL home("/Users/u", true);

// The process groups are arrays of string views while a rule keeps a set of strings. Converting
// the group allows a direct comparison in which order plays no part.
template <size_t N>
std::set<std::string> names(const std::array<std::string_view, N>& group) {
    return {group.begin(), group.end()};
}

// Builds the expected processes of rules that combine groups or add a name of their own. A name
// present in several sets is kept once.
std::set<std::string> united(std::initializer_list<std::set<std::string>> sets) {
    std::set<std::string> all;
    for (const auto& set : sets) all.insert(set.begin(), set.end());
    return all;
}

// Finds a rule by identifier, so the checks do not depend on its position. The result refers into
// the catalogue's own list, which is the same object on each call, so it stays valid for the whole
// test. An unknown identifier throws and fails the test with its name.
const Rule& ruleWithID(std::string_view id) {
    for (const Rule& rule : DeveloperCatalog::locations())
        if (rule.id == id) return rule;
    throw std::runtime_error("no rule " + std::string(id));
}

// Pins the positions where the two parts meet: index 82 is the last individually described rule
// and 83 the first editor rule. The other tests rely on this border, so a rule added to the first
// part moves it and the numbers there must follow.
TEST(DeveloperCatalogTest, LocationsInCatalogueOrder) {
    const auto& rules = DeveloperCatalog::locations();
    ASSERT_EQ(rules.size(), 113u);
    EXPECT_EQ(rules[0].id, "xcode.derived-data");
    EXPECT_EQ(rules[82].id, "codex.data");
    EXPECT_EQ(rules[83].id, "editor.code.cache");
    EXPECT_EQ(rules[112].id, "editor.vscodium.logs");
    EXPECT_EQ(&rules, &DeveloperCatalog::locations());  // built once

    std::set<std::string> ids;
    for (const Rule& rule : rules) {
        // The second member of the insert result is false when the identifier was already in the
        // set, which exposes a duplicate.
        EXPECT_TRUE(ids.insert(rule.id).second) << "duplicate " << rule.id;
        // Paths are joined to a home folder, so they must be relative and have no slash at either
        // end. The empty check comes first because front and back need at least one character.
        EXPECT_FALSE(rule.path.empty() || rule.path.front() == '/' || rule.path.back() == '/') << rule.id;
    }
}

// Counts features over the individually described rules, so that an accidental change to one of
// them shows up without listing all 83. An intended change means adjusting the matching totals.
TEST(DeveloperCatalogTest, FixedRuleSummary) {
    const auto& rules = DeveloperCatalog::locations();
    std::map<Kind, int> kinds;
    int expanding = 0, children = 0, generated = 0, withRestore = 0, withCommands = 0;
    // Stops before the editor rules, which have a test of their own.
    for (size_t i = 0; i < 83; ++i) {
        const Rule& rule = rules[i];
        ++kinds[rule.kind];
        if (rule.expansion.kind != Expansion::Kind::none) ++expanding;
        if (rule.expansion.kind == Expansion::Kind::children) ++children;
        if (rule.generatedOutput) ++generated;
        if (rule.restore) ++withRestore;
        if (!rule.commandIDs.empty()) ++withCommands;
        // Guidance exactly on managed rules, which never name processes or apps.
        EXPECT_EQ(rule.guidance.has_value(), rule.kind == Kind::managed) << rule.id;
        if (rule.kind == Kind::managed) {
            EXPECT_TRUE(rule.processes.empty()) << rule.id;
            EXPECT_TRUE(rule.bundleIDs.empty()) << rule.id;
        }
    }
    // The five kind counts add up to 45 + 21 + 11 + 5 + 1 = 83, so no rule in this part has
    // another kind such as oldVersions or dependencies. The 21 managed rules are also the ones
    // that carry guidance.
    EXPECT_EQ(kinds[Kind::downloads], 45);
    EXPECT_EQ(kinds[Kind::managed], 21);
    EXPECT_EQ(kinds[Kind::rebuilds], 11);
    EXPECT_EQ(kinds[Kind::logs], 5);
    EXPECT_EQ(kinds[Kind::review], 1);
    // Twelve rules expand and eleven of them take all children, which leaves one for the prefix
    // form, used by android.studio-caches.
    EXPECT_EQ(expanding, 12);
    EXPECT_EQ(children, 11);
    EXPECT_EQ(generated, 18);
    EXPECT_EQ(withRestore, 7);
    EXPECT_EQ(withCommands, 6);
}

// Samples rules whose values are easy to get wrong: expansions, combined process groups, command
// identifiers and texts with special characters.
TEST(DeveloperCatalogTest, SelectedFixedRules) {
    const Rule& derived = ruleWithID("xcode.derived-data");
    EXPECT_EQ(derived.path, "Library/Developer/Xcode/DerivedData");
    EXPECT_EQ(derived.tool, DeveloperTool::xcode);
    // With this expansion the rule stands for each folder directly inside DerivedData and not for
    // DerivedData itself; the lookup test below shows the effect.
    EXPECT_EQ(derived.expansion, Expansion::children());
    EXPECT_TRUE(derived.generatedOutput);
    EXPECT_EQ(derived.processes, names(DeveloperCatalog::xcodeProcesses));
    EXPECT_EQ(derived.bundleIDs, std::set<std::string>{"com.apple.dt.Xcode"});
    EXPECT_EQ(derived.restore, "Build the project in Xcode.");

    const Rule& devices = ruleWithID("simulators.devices");
    EXPECT_EQ(devices.kind, Kind::managed);
    // A managed rule is not cleaned directly, but it can still name commands of the tool that owns
    // the storage.
    EXPECT_EQ(devices.commandIDs, std::vector<std::string>{"simctl.delete-unavailable"});

    const Rule& brew = ruleWithID("homebrew.downloads");
    EXPECT_EQ(brew.kind, Kind::downloads);
    EXPECT_EQ(brew.commandIDs, std::vector<std::string>{"brew.cleanup"});
    EXPECT_EQ(brew.processes, (std::set<std::string>{"brew", "ruby", "curl"}));

    // The order of command identifiers is part of the check, as they are kept in a list and not in
    // a set.
    EXPECT_EQ(ruleWithID("docker.desktop").commandIDs, (std::vector<std::string>{"docker.prune", "docker.prune-all"}));
    EXPECT_EQ(ruleWithID("orbstack.data").commandIDs, std::vector<std::string>{"docker.prune"});
    EXPECT_EQ(ruleWithID("orbstack.data").path, "Library/Group Containers/HUCAB7H5Z3.dev.orbstack/data");

    const Rule& studio = ruleWithID("android.studio-caches");
    EXPECT_EQ(studio.expansion, Expansion::childrenWithPrefix("AndroidStudio"));
    // Equality has to take the prefix text into account and not only the kind of expansion.
    EXPECT_NE(studio.expansion, Expansion::childrenWithPrefix("Android"));
    EXPECT_EQ(ruleWithID("simulators.previews").processes,
              united({names(DeveloperCatalog::xcodeProcesses), names(DeveloperCatalog::simulatorProcesses)}));
    EXPECT_EQ(ruleWithID("maven.repository").kind, Kind::review);
    // Shared groups are extended per rule: Maven storage depends on the Gradle processes and on
    // mvn as well.
    EXPECT_EQ(ruleWithID("maven.repository").processes, united({names(DeveloperCatalog::gradleProcesses), {"mvn"}}));
    EXPECT_EQ(ruleWithID("cypress.binaries").processes, united({names(DeveloperCatalog::nodeProcesses), {"Cypress"}}));
    EXPECT_EQ(ruleWithID("xcode.archives").guidance, "Open Xcode \u203A Window \u203A Organizer to review archives. "
                                                     "Keep any build you distributed, with its dSYMs.");
    EXPECT_EQ(ruleWithID("playwright.browsers").restore, "Run npx playwright install.");

    // Rules that share texts keep their own identifiers and paths.
    for (auto [a, b] : {std::pair{"uv.cache", "uv.cache-xdg"},
                        {"gem.specs", "gem.specs-xdg"},
                        {"composer.cache", "composer.cache-legacy"},
                        {"nuget.http-cache", "nuget.v3-cache"}}) {
        // Paired rules describe the same storage at two places, so the person sees the same
        // wording, while the differing paths keep both places covered.
        EXPECT_EQ(ruleWithID(a).title, ruleWithID(b).title);
        EXPECT_EQ(ruleWithID(a).consequence, ruleWithID(b).consequence);
        EXPECT_NE(ruleWithID(a).path, ruleWithID(b).path);
    }
}

// Five editors with six rules each give the 30 expected identifiers, grouped by editor and in the
// same order within each group. The loop checks what they have in common, and the samples after it
// check how names, paths and texts are put together.
TEST(DeveloperCatalogTest, EditorRules) {
    const auto& rules = DeveloperCatalog::locations();
    const std::vector<std::string> expected = {"editor.code.cache",
                                               "editor.code.code-cache",
                                               "editor.code.gpucache",
                                               "editor.code.cacheddata",
                                               "editor.code.vsix",
                                               "editor.code.logs",
                                               "editor.code-insiders.cache",
                                               "editor.code-insiders.code-cache",
                                               "editor.code-insiders.gpucache",
                                               "editor.code-insiders.cacheddata",
                                               "editor.code-insiders.vsix",
                                               "editor.code-insiders.logs",
                                               "editor.cursor.cache",
                                               "editor.cursor.code-cache",
                                               "editor.cursor.gpucache",
                                               "editor.cursor.cacheddata",
                                               "editor.cursor.vsix",
                                               "editor.cursor.logs",
                                               "editor.windsurf.cache",
                                               "editor.windsurf.code-cache",
                                               "editor.windsurf.gpucache",
                                               "editor.windsurf.cacheddata",
                                               "editor.windsurf.vsix",
                                               "editor.windsurf.logs",
                                               "editor.vscodium.cache",
                                               "editor.vscodium.code-cache",
                                               "editor.vscodium.gpucache",
                                               "editor.vscodium.cacheddata",
                                               "editor.vscodium.vsix",
                                               "editor.vscodium.logs"};
    for (size_t i = 0; i < expected.size(); ++i) {
        // The editor rules start right after the 83 others, so i = 0 is editor.code.cache at index
        // 83 and i = 29 is editor.vscodium.logs at index 112.
        const Rule& rule = rules[83 + i];
        EXPECT_EQ(rule.id, expected[i]);
        EXPECT_EQ(rule.tool, DeveloperTool::editors);
        EXPECT_EQ(rule.expansion, Expansion::none());
        // Editors are tied to a rule by a single bundle identifier and not by process names, which
        // is why the process query further down finds nothing for them.
        EXPECT_TRUE(rule.processes.empty());
        EXPECT_FALSE(rule.generatedOutput || rule.restore || rule.guidance || !rule.commandIDs.empty());
        EXPECT_EQ(rule.bundleIDs.size(), 1u);
    }

    const Rule& insidersCode = ruleWithID("editor.code-insiders.code-cache");
    // Three spellings of one editor meet in this rule: code-insiders in the identifier, Code -
    // Insiders in the folder and VS Code Insiders in the texts. None can be derived from another
    // by a simple change of case.
    EXPECT_EQ(insidersCode.path, "Library/Application Support/Code - Insiders/Code Cache");
    EXPECT_EQ(insidersCode.title, "VS Code Insiders code cache");
    EXPECT_EQ(insidersCode.kind, Kind::rebuilds);
    EXPECT_EQ(insidersCode.bundleIDs, std::set<std::string>{"com.microsoft.VSCodeInsiders"});
    EXPECT_EQ(insidersCode.consequence,
              "VS Code Insiders rebuilds this cache. Settings, extensions and open work are not affected.");

    const Rule& compiled = ruleWithID("editor.code.cacheddata");
    // The title says compiled code cache to keep CachedData apart from the Code Cache folder,
    // whose title ends in code cache.
    EXPECT_EQ(compiled.title, "VS Code compiled code cache");
    EXPECT_EQ(compiled.path, "Library/Application Support/Code/CachedData");

    const Rule& vsix = ruleWithID("editor.cursor.vsix");
    EXPECT_EQ(vsix.path, "Library/Application Support/Cursor/CachedExtensionVSIXs");
    EXPECT_EQ(vsix.title, "Cursor extension downloads");
    // The kind follows the contents and not the editor: extension installers are downloads,
    // session logs are logs and the code cache rebuilds.
    EXPECT_EQ(vsix.kind, Kind::downloads);
    EXPECT_EQ(vsix.consequence, "Downloaded extension installers. Installed extensions are not affected.");
    EXPECT_EQ(vsix.bundleIDs, std::set<std::string>{"com.todesktop.230313mzl4w4u92"});

    const Rule& logs = ruleWithID("editor.vscodium.logs");
    EXPECT_EQ(logs.path, "Library/Application Support/VSCodium/logs");
    EXPECT_EQ(logs.title, "VSCodium logs");
    EXPECT_EQ(logs.kind, Kind::logs);
    EXPECT_EQ(logs.consequence, "Old session logs are no longer available for troubleshooting.");
}

// Looks up the single rule that stands for a folder. The match is exact: a plain rule matches its
// own path, an expanding rule matches only folders one level below its path, and managed rules are
// left out.
TEST(DeveloperCatalogTest, LocationRuleLookup) {
    struct Case {
        std::string path;
        std::optional<std::string> id;
    };
    // Added in front of the relative paths below; home.path itself is used without the slash, as
    // in the case for the home folder.
    const std::string h = home.path + "/";
    // For DerivedData the four cases cover each depth: the folder itself gives nothing, App-abc
    // below it gives the rule with or without a trailing slash, and Build one level deeper gives
    // nothing again. Under Google, AndroidStudio2024.1 passes the prefix test, while the
    // lower-case spelling and Chrome do not.
    const std::vector<Case> cases = {
        {h + "Library/Developer/Xcode/DerivedData/App-abc", "xcode.derived-data"},
        {h + "Library/Developer/Xcode/DerivedData/App-abc/", "xcode.derived-data"},
        {h + "Library/Developer/Xcode/DerivedData", std::nullopt},  // the folder of a children rule is none
        {h + "Library/Developer/Xcode/DerivedData/App-abc/Build", std::nullopt},
        {h + "Library/Caches/com.apple.dt.Xcode", "xcode.cache"},
        {h + "Library/Caches/com.apple.dt.Xcode/", "xcode.cache"},
        // Case is kept: another spelling is another folder here.
        {h + "library/caches/COM.APPLE.DT.XCODE", std::nullopt},
        {h + "Library/Caches/Google/AndroidStudio2024.1", "android.studio-caches"},
        {h + "Library/Caches/Google/androidstudio2024.1", std::nullopt},
        {h + "Library/Caches/Google/Chrome", std::nullopt},
        {h + "Library/Developer/Xcode/Archives", std::nullopt},  // managed
        {h + "go/pkg/mod", std::nullopt},  // managed
        {h + ".gradle/wrapper/dists/gradle-8.5-bin", "gradle.wrapper"},
        {h + ".m2/repository", "maven.repository"},
        {h + "Library/Application Support/Code - Insiders/GPUCache", "editor.code-insiders.gpucache"},
        {h + "Library/Caches/JetBrains/IntelliJIdea2024.1", "jetbrains.caches"},
        {h + "Documents", std::nullopt},
        {home.path, std::nullopt},
        {"/", std::nullopt},
        {"/Users/other/Library/Caches/com.apple.dt.Xcode", std::nullopt},
    };
    for (const Case& c : cases) {
        auto rule = DeveloperCatalog::locationRule(FileURL(c.path, true), home);
        // Compares identifiers and not whole rules, so a failure prints short text, and an absent
        // rule becomes an empty optional.
        EXPECT_EQ(rule ? std::optional(rule->id) : std::nullopt, c.id) << c.path;
    }
    // A home given with a trailing slash names the same folders.
    auto rule = DeveloperCatalog::locationRule(FileURL(h + "Library/Caches/pip"), FileURL(h, true));
    // Stops the test when no rule was found, since the next line reads through the result.
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->id, "pip.cache");
}

// The same accented name can be stored as one character or as a letter followed by a combining
// accent. In UTF-8 the é takes two bytes in the first form and three in the second, so a plain
// byte comparison would miss the match. The home folder and the path use different forms on
// purpose.
TEST(DeveloperCatalogTest, LocationRuleComparesComposedForms) {
    const FileURL accentedHome("/Users/Jos\u00e9", true);  // precomposed
    auto rule = DeveloperCatalog::locationRule(FileURL("/Users/Jose\u0301/Library/Caches/pip"), accentedHome);
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->id, "pip.cache");
}

// Collects the process names tied to a path. Rules at or below the path contribute, and so does a
// rule whose folder contains it, because either way the path shares storage with that rule.
TEST(DeveloperCatalogTest, RequiredProcesses) {
    using namespace DeveloperCatalog;
    const std::string h = home.path + "/";
    // Paths are given without the directory flag here, and the answer does not depend on anything
    // existing on disk.
    auto required = [&](const std::string& path) { return requiredProcesses(FileURL(path), home); };

    // Library/Developer lies above both Xcode and simulator locations, so both groups must appear.
    // Only membership is checked, since other rules below the folder may add names.
    const auto developer = required(h + "Library/Developer");
    for (const auto& group : {names(xcodeProcesses), names(simulatorProcesses)})
        for (const auto& name : group) EXPECT_TRUE(developer.contains(name)) << name;
    EXPECT_FALSE(developer.contains("node"));

    // A folder inside the Gradle caches gives the same names as the caches folder itself.
    EXPECT_EQ(required(h + ".gradle/caches/modules-2"), names(gradleProcesses));
    EXPECT_EQ(required(h + ".gradle/caches"), names(gradleProcesses));
    EXPECT_TRUE(required(h + "Documents").empty());
    EXPECT_TRUE(required(h + "Library/Application Support/Code").empty());  // editor rules name no processes
    EXPECT_EQ(required(h + "Library/Caches/Homebrew"), (std::set<std::string>{"brew", "ruby", "curl"}));
    // Here the path is a package folder within the Homebrew logs, and the set differs from that of
    // the download cache: only ruby is named, without brew and curl.
    EXPECT_EQ(required(h + "Library/Logs/Homebrew/wget"), std::set<std::string>{"ruby"});

    // Everything under Library: the union of every rule there, and nothing from rules outside it.
    std::set<std::string> underLibrary;
    for (const Rule& rule : locations())
        if (rule.path.starts_with("Library/")) underLibrary.insert(rule.processes.begin(), rule.processes.end());
    // The expected set is built from the catalogue itself, so it follows later changes to the
    // process names without an edit here.
    EXPECT_EQ(required(h + "Library"), underLibrary);
    EXPECT_FALSE(required(h + "Library").contains("cargo"));

    // The home folder and the root hold every rule.
    std::set<std::string> all;
    for (const Rule& rule : locations()) all.insert(rule.processes.begin(), rule.processes.end());
    EXPECT_EQ(required(home.path), all);
    // The root lies above the home folder, so it must give the same full set as the home folder.
    EXPECT_EQ(required("/"), all);
    EXPECT_TRUE(required(h + "Lib").empty());  // a prefix of a name is not a folder above it
}

}  // namespace
}  // namespace sorvel
