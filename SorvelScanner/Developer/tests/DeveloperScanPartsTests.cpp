/*
 * Checks the building blocks of a developer scan one at a time, without running a scan: names and
 * notes for found folders, the judging of Claude Code versions, the making of junk targets, and
 * the sorting, progress and grouping steps. The location tests for notes and versions build real
 * files in a scratch folder and change them between calls, so their statements depend on order.
 * The remaining tests pass made-up paths and compare returned values. Several cases come in pairs
 * that differ in one detail, which pins the exact border of a rule.
 */
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/Developer/DeveloperScanStages.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

using DeveloperGuards::ClaudeLauncher;
using testing::ScratchFolder;

// A table of rule id, folder name and expected display name. The id picks the naming scheme, and a
// folder name that doesn't fit its scheme comes back unchanged or nearly so, never empty.
TEST(DeveloperLocationHelpersTest, ChildNames) {
    // The suffix must have this full length to count as a hash: "MyApp-" plus 28 characters
    // becomes "MyApp", while "MyApp-short" keeps its ending. "My-App-" plus the hash gives
    // "My-App", so the cut is at the last dash.
    const std::string hash(28, 'q');
    // Browser names split at the first dash that has text before it: "mcp-chrome-1" becomes "Mcp"
    // with build "chrome-1", and "--firefox-" loses its empty pieces and gives "Firefox". With
    // nothing but dashes no name is left, so "---" is returned as it is. JetBrains names are
    // translated when a version follows, which is why "GoLandX" stays raw. A rule without a
    // scheme, such as "npm.cache", passes the name through.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"xcode.derived-data", "MyApp-" + hash, "MyApp"},
        {"xcode.derived-data", "My-App-" + hash, "My-App"},
        {"xcode.derived-data", "MyApp-short", "MyApp-short"},
        {"xcode.derived-data", "ModuleCache.noindex", "Shared module cache"},
        {"gradle.wrapper", "gradle-8.5-bin", "Gradle 8.5"},
        {"gradle.wrapper", "gradle-8.5-all", "Gradle 8.5"},
        {"gradle.wrapper", "custom", "Gradle custom"},
        {"jetbrains.caches", "IntelliJIdea2024.1", "IntelliJ IDEA 2024.1"},
        {"jetbrains.caches", "IdeaIC2023.3", "IntelliJ IDEA Community 2023.3"},
        {"jetbrains.logs", "PyCharmCE2023.2", "PyCharm Community 2023.2"},
        {"jetbrains.logs", "PyCharm2024.1", "PyCharm 2024.1"},
        {"jetbrains.caches", "GoLand", "GoLand"},
        {"jetbrains.caches", "GoLandX", "GoLandX"},
        {"android.studio-caches", "AndroidStudio2024.1", "Android Studio 2024.1"},
        {"playwright.browsers", "chromium-1140", "Chromium \u00B7 build 1140"},
        {"playwright.browsers", "chromium_headless_shell-1140", "Chromium headless shell \u00B7 build 1140"},
        {"playwright.browsers", "webkit", "WebKit"},
        {"playwright.browsers", "mcp-chrome-1", "Mcp \u00B7 build chrome-1"},
        {"playwright.browsers", "--firefox-", "Firefox"},
        {"playwright.browsers", "---", "---"},
        {"puppeteer.browsers", "chrome-headless-shell", "Chrome headless shell"},
        {"puppeteer.browsers", "my_browser", "My browser"},
        {"cypress.binaries", "13.6.0", "Cypress 13.6.0"},
        {"npm.cache", "anything", "anything"},
    };
    for (const auto& [rule, folder, name] : cases) EXPECT_EQ(DeveloperScan::childName(rule, folder), name) << folder;
}

// A note needs a readable property list with a usable workspace path. Each case below spoils one
// condition and expects no note, whereas a well-formed path to a missing project still gets a note
// saying so.
TEST(DeveloperLocationHelpersTest, DerivedDataNotes) {
    ScratchFolder t;
    const std::string project = t.folder("code/App.xcodeproj");
    // Writes the text to the same dd/info.plist on each call and reads the note back, so a case
    // sees just its own content.
    auto note = [&](const std::string& plist) {
        t.file("dd/info.plist", plist);
        return DeveloperScan::childNote("xcode.derived-data", FileURL(t / "dd", true));
    };
    // Wraps a path in the smallest property list that still has a WorkspacePath. The path isn't
    // escaped, so it must not contain XML markup characters.
    auto workspace = [](const std::string& path) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist "
               "version=\"1.0\"><dict><key>WorkspacePath</key><string>" +
               path + "</string></dict></plist>";
    };
    EXPECT_EQ(note(workspace(project)), "For App.xcodeproj.");
    // Nothing is created at this path. The saved name is still shown, with the news that the
    // project has moved or gone.
    EXPECT_EQ(note(workspace(t / "gone/Old.xcworkspace")), "Old.xcworkspace is no longer at its saved location.");
    EXPECT_EQ(note(workspace("relative/App.xcodeproj")), std::nullopt);
    // One slash plus 1,023 letters makes a path of 1,024 bytes, which is already too long.
    EXPECT_EQ(note(workspace("/" + std::string(1023, 'a'))), std::nullopt) << "1,024 bytes";
    // The path is absolute and short enough; the control character in it is what rules it out.
    EXPECT_EQ(note(workspace("/with\ttab/App.xcodeproj")), std::nullopt);
    // This parses as a property list, but its root is an array and so has no key to look up.
    EXPECT_EQ(note("<plist version=\"1.0\"><array/></plist>"), std::nullopt);
    EXPECT_EQ(note("not a property list"), std::nullopt);
    // The list itself is the one that gave a note in the first case. The 2 MiB of trailing blanks
    // push the file past the size that is read.
    EXPECT_EQ(note(workspace(project) + std::string(2 * 1024 * 1024, ' ')), std::nullopt) << "2 MiB";
    EXPECT_EQ(DeveloperScan::childNote("gradle.wrapper", FileURL(t / "dd", true)), std::nullopt);
    // The regular file has to go first, because a link can't be created where a name is already
    // taken.
    std::filesystem::remove(t / "dd/info.plist");
    // The link leads to a list that would give a note if it were a plain file, so the missing note
    // shows that links aren't followed here.
    t.symlink(t.file("real.plist", workspace(project)), "dd/info.plist");
    EXPECT_EQ(DeveloperScan::childNote("xcode.derived-data", FileURL(t / "dd", true)), std::nullopt) << "a link";
}

// Follows one versions folder through the states of its launcher: absent, a plain script, not
// installed, and a link to one version. The steps build on each other and must keep their order.
TEST(DeveloperLocationHelpersTest, ClaudeCodeVersionPlaces) {
    ScratchFolder t;
    const FileURL home(t.path(), true);
    const std::string versions = t.folder(".local/share/claude/versions");
    t.file(".local/share/claude/versions/2.0.13", "old");
    t.file(".local/share/claude/versions/2.0.14", "current");
    // The hidden file, the folder and the link below are decoys. A version is a regular file with
    // a version name, so two places are expected from five entries.
    t.file(".local/share/claude/versions/.DS_Store", "");
    t.folder(".local/share/claude/versions/staging");
    t.symlink(versions + "/2.0.14", ".local/share/claude/versions/latest");
    // Looks at the folder afresh on each call and keys the places by display name, so a step can
    // ask for one version whatever order they were found in.
    auto places = [&](const PathMatcher::PathSet& exclusions = {}) {
        std::map<std::string, DeveloperScan::Located> out;
        for (auto& place : DeveloperScan::claudeVersionPlaces(home, exclusions)) out[place.name] = place;
        return out;
    };

    // Without a launcher link the version in use is unknown: every version stays.
    auto unknown = places();
    ASSERT_EQ(unknown.size(), 2u);
    // A launcher that is a script rather than a link says nothing about the version it starts, so
    // the outcome has to equal that of no launcher.
    t.file(".local/bin/claude", "#!/bin/sh");
    for (const auto& all : {unknown, places()})
        for (const auto& [name, place] : all) {
            EXPECT_EQ(place.kind, DeveloperStorageKind::managed) << name;
            EXPECT_EQ(place.keepReason, "The claude command doesn't point into this folder, so Sorvel can't tell "
                                        "which version you use and keeps them all.");
            EXPECT_TRUE(place.lastChanged);
        }
    // No versions folder means no launcher to protect: a version is simply old.
    const auto status = DirectoryReader::lstatInfo(versions + "/2.0.13");
    // Judges a single version directly, with the launcher state handed in instead of read from
    // disk. That reaches the not-installed case, which the scratch home can't show while its
    // versions folder exists.
    const auto plain =
        DeveloperScan::claudeVersionPlace("2.0.13", *status, FileURL(versions, true), ClaudeLauncher::notInstalled());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, DeveloperStorageKind::oldVersions);
    EXPECT_FALSE(plain->keepReason);
    EXPECT_EQ(plain->name, "Claude Code 2.0.13");
    EXPECT_EQ(plain->url.path, versions + "/2.0.13");

    // The version the launcher runs stays; the other is offered.
    std::filesystem::remove(t / ".local/bin/claude");
    // The relative target counts from the link's own folder:
    // .local/bin/../share/claude/versions/2.0.14 is .local/share/claude/versions/2.0.14, the
    // current version.
    t.symlink("../share/claude/versions/2.0.14", ".local/bin/claude");
    auto active = places();
    EXPECT_EQ(active.at("Claude Code 2.0.14").keepReason, "The claude command runs this version, so it always stays.");
    EXPECT_EQ(active.at("Claude Code 2.0.14").kind, DeveloperStorageKind::managed);
    EXPECT_FALSE(active.at("Claude Code 2.0.13").keepReason);

    // An excluded parent, or a versions folder that is a link, gives nothing.
    EXPECT_TRUE(places({NormalizedPath::normalize(t / ".local")}).empty());
    // The files move away but stay reachable under the old path through the link made next. An
    // empty result therefore comes from the link itself, not from missing files.
    std::filesystem::rename(versions, t / "elsewhere");
    t.symlink(t / "elsewhere", ".local/share/claude/versions");
    EXPECT_TRUE(places().empty());
}

// A junk target can be made from a location rule, an artifact hit, both or neither. The four cases
// show which source fills which field.
TEST(DeveloperFindingBuildersTest, JunkTargets) {
    const FileURL home("/home/u", true);
    // The result of the search is dereferenced unchecked, so the catalog must keep a rule with
    // this id.
    const DeveloperLocationRule npm =
        *std::find_if(DeveloperCatalog::locations().begin(), DeveloperCatalog::locations().end(),
                      [](const auto& rule) { return rule.id == "npm.cache"; });
    const DeveloperArtifactRule modules = DeveloperCatalog::artifacts().front();

    const auto fromRule = DeveloperScan::junkTarget(
        {.url = FileURL("/home/u/.npm/_cacache", true), .rule = npm, .name = "npm cache"}, home);
    EXPECT_EQ(fromRule.category(), JunkCategory::developer);
    EXPECT_EQ(fromRule.owner(), "npm cache");
    EXPECT_EQ(fromRule.processes(), npm.processes);
    EXPECT_EQ(fromRule.evidence(), npm.consequence);
    EXPECT_FALSE(fromRule.guidance());
    EXPECT_TRUE(fromRule.developerLocation);
    EXPECT_FALSE(fromRule.atomic);

    const DeveloperArtifactHit hit{FileURL("/home/u/code/app/node_modules", true), modules,
                                   FileURL("/home/u/code/app")};
    // An artifact hit makes the target atomic, which a location rule alone doesn't.
    const auto fromHit = DeveloperScan::junkTarget({.url = hit.url, .artifact = hit, .name = "node_modules"}, home);
    EXPECT_EQ(fromHit.evidence(), modules.consequence);
    EXPECT_TRUE(fromHit.ownerBundleIDs().empty());
    EXPECT_TRUE(fromHit.developerLocation && fromHit.atomic);

    // With both sources the location rule supplies the evidence text, while the hit still makes
    // the target atomic.
    const auto both = DeveloperScan::junkTarget({.url = hit.url, .rule = npm, .artifact = hit}, home);
    EXPECT_EQ(both.evidence(), npm.consequence);
    EXPECT_TRUE(both.developerLocation && both.atomic);

    // Without a rule or a hit the text and process list stay empty and neither flag is set.
    const auto neither =
        DeveloperScan::junkTarget({.url = FileURL("/home/u/.local/share/claude/versions/1.0", true)}, home);
    EXPECT_EQ(neither.evidence(), "");
    EXPECT_TRUE(neither.processes().empty());
    EXPECT_FALSE(neither.developerLocation || neither.atomic);

    // A cache domain needs a folder below Library/Caches: Yarn has one, the Caches folder itself
    // has none, and neither has a folder named caches elsewhere.
    EXPECT_TRUE(DeveloperScan::junkTarget({.url = FileURL("/home/u/Library/Caches/Yarn", true)}, home).cacheDomain());
    EXPECT_FALSE(DeveloperScan::junkTarget({.url = FileURL("/home/u/Library/Caches", true)}, home).cacheDomain());
    EXPECT_FALSE(DeveloperScan::junkTarget({.url = FileURL("/home/u/.gradle/caches", true)}, home).cacheDomain());
}

TEST(DeveloperFindingBuildersTest, OrdersAndProgress) {
    auto finding = [](std::string path, std::optional<DeveloperTool> tool, std::int64_t bytes) {
        DeveloperFinding f;
        f.url = FileURL(std::move(path));
        f.tool = tool;
        f.bytes = bytes;
        return f;
    };
    // Each entry settles one sorting step. Xcode leads with 1 byte because tool order outranks
    // size, 50 bytes precede 10 within node, /h/a and /h/b tie on size and fall back to path, and
    // the project folder comes last despite its 900 bytes because it has no tool.
    std::vector<DeveloperFinding> findings = {
        finding("/p/app/node_modules", std::nullopt, 900), finding("/h/b", DeveloperTool::node, 10),
        finding("/h/a", DeveloperTool::node, 10),          finding("/h/x", DeveloperTool::xcode, 1),
        finding("/h/big", DeveloperTool::node, 50),
    };
    DeveloperScan::sortFindings(findings, DeveloperScan::declarationToolOrder());
    std::vector<std::string> order;
    for (const auto& f : findings) order.push_back(f.url.path);
    EXPECT_EQ(order, (std::vector<std::string>{"/h/x", "/h/big", "/h/a", "/h/b", "/p/app/node_modules"}));

    std::vector<JunkScanTarget> targets;
    for (const char* path : {"/h/b", "/h/B", "/h/a"})
        targets.emplace_back(FileURL(path), JunkCategory::developer, std::string("owner ") + path,
                             std::set<std::string>{}, std::set<std::string>{}, "", std::nullopt, false);
    DeveloperScan::sortTargets(targets);
    EXPECT_EQ(targets[0].url().path, "/h/B") << "upper case first";
    EXPECT_EQ(targets[2].url().path, "/h/b");

    std::vector<DeveloperScanProgress> reports;
    const DeveloperScan::Progress record = [&](const DeveloperScanProgress& p) { reports.push_back(p); };
    // The completed count doubles as the index of the place to name. After sorting, index 1 is
    // /h/a; index 3 is past the three targets, so that report names no owner. The total of 7 is
    // passed through and needn't equal the number of targets.
    DeveloperScan::measuringProgress(1, targets, 7, record);
    DeveloperScan::measuringProgress(3, targets, 7, record);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (DeveloperScanProgress{DeveloperScanProgress::Stage::measuring, 1, 7, 0, "owner /h/a"}));
    EXPECT_EQ(reports[1], (DeveloperScanProgress{DeveloperScanProgress::Stage::measuring, 3, 7, 0, std::nullopt}));

    const std::vector<DeveloperProject> projects = {
        {FileURL("/p/a"), "a"}, {FileURL("/p/Caf\u00e9"), "Caf\u00e9"}, {FileURL("/p/c"), "c"}};
    EXPECT_TRUE(DeveloperScan::projects(projects, {}).empty());
    // The wanted id spells the accent as a separate mark and the project as one character, yet
    // they match. The result keeps the project's spelling and the order of the project list.
    const auto kept = DeveloperScan::projects(projects, {"/p/c", "/p/Cafe\u0301"});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "Caf\u00e9");
    EXPECT_EQ(kept[1].name, "c");
}

// Measured pieces are handed to the deepest target that contains them, so nested places don't
// count the same bytes twice.
TEST(DeveloperScanMeasuringTest, PiecesBelongToTheInnermostPlace) {
    auto target = [](const char* path) {
        return JunkScanTarget(FileURL(path), JunkCategory::developer, "", {}, {}, "", std::nullopt, false);
    };
    auto piece = [](const std::string& path) {
        JunkCandidate c;
        c.url = FileURL(path);
        return c;
    };
    const std::vector<JunkScanTarget> targets = {target("/Users/a/Library/Caches"), target("/Users/a/Library/Caches/X"),
                                                 target("/Users/a/Caf\u00e9")};
    // X/y lies under both Caches and Caches/X and goes to the latter. CachesOld merely begins with
    // the same letters, and library/caches differs in case, so both are dropped without adding a
    // key.
    const auto parts =
        DeveloperScan::partsByTarget(targets, {piece("/Users/a/Library/Caches/X/y"), piece("/Users/a/Library/Caches/Z"),
                                               piece("/Users/a/Library/CachesOld"), piece("/Users/a/Cafe\u0301/x"),
                                               piece("/Users/a/library/caches/q")});
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts.at("/Users/a/Library/Caches/X").at(0).url.path, "/Users/a/Library/Caches/X/y");
    EXPECT_EQ(parts.at("/Users/a/Library/Caches").size(), 1u) << "CachesOld and another case belong nowhere";
    EXPECT_EQ(parts.at("/Users/a/Caf\u00e9").size(), 1u) << "keyed by the place's own spelling";
    // The root already ends in a slash, so a prefix made by adding another would be "//" and match
    // nothing. This case keeps the root working as a parent.
    EXPECT_EQ(DeveloperScan::partsByTarget({target("/")}, {piece("/any/where")}).at("/").size(), 1u);
}

TEST(DeveloperScanDriverTest, ExplicitKindsOfTheCodeFolders) {
    const FileURL home("/home/u", true);
    using K = ProtectedDataKind;
    // A code folder counts as a protected kind when it lies in, or is, such a folder. A shared
    // beginning (Documentsarchive) or another case (documents) isn't enough, and the home folder
    // gives nothing although it contains them.
    const std::vector<std::pair<std::vector<std::string>, std::set<K>>> cases = {
        {{}, {}},
        {{"/home/u/Documents/code"}, {K::documents}},
        {{"/home/u/Documentsarchive"}, {}},
        {{"/home/u/Desktop", "/home/u/src"}, {K::desktop}},
        {{"/home/u/Library/Group Containers/x.dev/code"}, {K::otherAppData}},
        {{"/home/u/Music/iTunes/Scripts"}, {K::mediaLibrary}},
        {{"/home/u/documents/code"}, {}},
        {{"/home/u"}, {}},
    };
    for (const auto& [roots, kinds] : cases) {
        std::vector<FileURL> urls;
        for (const std::string& root : roots) urls.emplace_back(root, true);
        EXPECT_EQ(DeveloperScan::explicitKinds(home, urls), kinds) << (roots.empty() ? "none" : roots[0]);
    }
}

}  // namespace
}  // namespace sorvel
