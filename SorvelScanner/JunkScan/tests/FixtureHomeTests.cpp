#include "FixtureHome.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace sorvel {
namespace {

using C = JunkCategory;

constexpr const char* hardLinked = "Hard-linked files are inspection-only; their space is shared.";
constexpr const char* appGroupGuidance =
    "Shared app-group cache. All owning applications and helpers have not been verified; inspect this location before "
    "using the owning applications to manage it.";
constexpr const char* unidentified = " \u2014 owner unidentified";

struct Expected {
    C category;
    std::string owner;
    std::optional<std::string> blockReason;  // none: offered with its manifest
};

// Every candidate the fixture home must give, by path below the home.
std::map<std::string, Expected> expectedCandidates() {
    std::map<std::string, Expected> expected;
    for (const JunkRule& rule : JunkRules::all())
        if (rule.path != "Library/Caches/uv") expected[rule.path] = {rule.category, rule.owner, rule.guidance};
    // The uv cache: split around its shared files, which stay blocked.
    expected["Library/Caches/uv/d0"] = {C::developer, "uv cache", {}};
    expected["Library/Caches/uv/archive-v0/wheel.whl"] = {C::developer, "uv cache", hardLinked};
    expected["Library/Caches/uv/wheels-v1/wheel.whl"] = {C::developer, "uv cache", hardLinked};

    const std::string chrome = "Library/Application Support/Google/Chrome/";
    for (const char* profile :
         {"Default/Cache", "Default/Code Cache", "Default/GPUCache", "Default/ShaderCache", "Default/GrShaderCache",
          "Profile 1/Cache", "Profile 12/GPUCache", "Guest Profile/Code Cache"})
        expected[chrome + profile] = {C::browser, "Google Chrome", {}};
    expected["Library/Application Support/com.operasoftware.Opera/Cache"] = {C::browser, "Opera", {}};
    expected["Library/Application Support/com.operasoftware.Opera/Default/GPUCache"] = {C::browser, "Opera", {}};

    for (const char* electron : {"Chatter Desktop/Cache", "Chatter/Code Cache", "com.example.chatter/GPUCache"})
        expected[std::string("Library/Application Support/") + electron] = {C::applications, "Chatter Desktop", {}};

    expected["Library/Caches/com.example.tool"] = {C::applications, "Example Tool", {}};
    expected["Library/Caches/org.unknown.thing"] = {
        C::applications, std::string("org.unknown.thing") + unidentified, {}};
    expected["Library/Caches/com.google.Chrome"] = {C::browser, "Google Chrome", {}};
    expected["Library/Caches/Google/Updater"] = {C::applications, std::string("Updater") + unidentified, {}};
    expected["Library/Caches/Homebrew/api"] = {C::applications, std::string("api") + unidentified, {}};
    expected["Library/Caches/stray.db"] = {C::applications, std::string("stray.db") + unidentified, {}};

    expected["Library/Logs/com.example.tool/session.log"] = {C::user, "Example Tool", {}};
    expected["Library/Logs/com.example.tool/old/2023-01.LOG"] = {C::user, "Example Tool", {}};
    expected["Library/Logs/Chatter.log"] = {C::user, "Chatter Desktop", {}};
    expected["Library/Logs/Bulk/run-0.log"] = {C::user, std::string("run-0.log") + unidentified, {}};
    expected["Library/Logs/DiagnosticReports/Chatter-2024.ips"] = {
        C::system, std::string("Chatter-2024.ips") + unidentified, {}};
    expected["Library/Logs/DiagnosticReports/Retired/Old-2023.crash"] = {
        C::system, std::string("Old-2023.crash") + unidentified, {}};

    expected["Library/Containers/com.example.sandboxed/Data/Library/Caches/Images"] = {
        C::applications, "Sandboxed", {}};
    expected["Library/Containers/com.example.sandboxed/Data/Library/Caches/blob.bin"] = {
        C::applications, "Sandboxed", {}};
    expected["Library/Containers/com.apple.Safari/Data/Library/Caches/Other"] = {
        C::applications, std::string("Other") + unidentified, {}};
    expected["Library/Group Containers/group.com.example.shared/Library/Caches/Shared"] = {
        C::applications, std::string("Shared") + unidentified, appGroupGuidance};

    expected["Library/Developer/Xcode/DerivedData/MyApp-abcdefghij"] = {C::developer, "Xcode build output", {}};
    expected["Library/Developer/Xcode/DerivedData/ModuleCache.noindex"] = {C::developer, "Xcode build output", {}};
    return expected;
}

JunkScanRequest requestFor(const testing::FixtureHome& fixture,
                           std::set<JunkCategory> categories = testing::allJunkCategories()) {
    JunkScanRequest request = testing::scanRequest(fixture, std::move(categories));
    request.includeSystemLocations = true;
    return request;
}

TEST(FixtureHomeTest, EveryRuleAndRoadGivesItsCandidates) {
    testing::ScratchTree tree;
    const testing::FixtureHome fixture(tree.root(), 1);
    const JunkScanResult result = JunkScan::scan(requestFor(fixture), {});
    const std::string base = fixture.home().path + "/";

    const std::map<std::string, Expected> expected = expectedCandidates();
    std::set<std::string> found;
    for (const JunkCandidate& candidate : result.candidates) {
        const std::string relative = candidate.url.path.substr(base.size());
        SCOPED_TRACE(relative);
        found.insert(relative);
        const auto want = expected.find(relative);
        if (want == expected.end()) {
            ADD_FAILURE() << "not expected";
            continue;
        }
        EXPECT_EQ(candidate.category, want->second.category);
        EXPECT_EQ(candidate.owner, want->second.owner);
        EXPECT_EQ(candidate.blockReason, want->second.blockReason);
        EXPECT_EQ(candidate.canReview, !want->second.blockReason);
        EXPECT_EQ(candidate.reviewedItem.has_value(), candidate.canReview);
        EXPECT_EQ(candidate.recognizedJunk, candidate.canReview);
        if (candidate.blockReason != hardLinked) {
            EXPECT_GT(candidate.bytes, 0);
        }
        EXPECT_TRUE(candidate.scanVolumeID.has_value());
        if (const auto rule = JunkRules::exact(relative)) {
            EXPECT_EQ(candidate.evidence, "Documented default location. " + rule->effect);
        }
    }
    for (const auto& [path, want] : expected) EXPECT_TRUE(found.contains(path)) << "missing " << path;

    // The uv cache's shared file counts once, under whichever of its names the walk met first.
    int64_t wheelBytes = 0;
    for (const JunkCandidate& candidate : result.candidates)
        if (candidate.blockReason == hardLinked) wheelBytes += candidate.bytes;
    EXPECT_EQ(wheelBytes,
              testing::leadingNumber(testing::commandOutput(
                  "du -sB1 " + testing::shellQuoted(fixture.path("Library/Caches/uv/wheels-v1/wheel.whl")))));

    // What was not offered, and why.
    std::set<std::pair<std::string, std::string>> coverage;
    for (const ScanCoverage& entry : result.coverage)
        coverage.emplace(entry.url.path.starts_with(base) ? entry.url.path.substr(base.size()) : entry.url.path,
                         std::string(rawValue(entry.state)) + ": " + entry.detail);
    const std::string notFollowed = "unsupported: Linked, special or cloud-placeholder location was not followed.";
    const std::string kept = "unsupported: Unrecognized file in a log directory was preserved.";
    for (const auto& entry : std::vector<std::pair<std::string, std::string>>{
             {fixture.root() + "/Applications/Linked.app/Contents/Frameworks/Electron Framework.framework",
              notFollowed},
             {"Library/Caches/linked", notFollowed},
             {"Library/Logs/app.log.1", kept},
             {"Library/Logs/com.example.tool/notes.txt", kept},
             {"Library/Logs/DiagnosticReports/readme.txt", kept},
             {fixture.home().path,
              "unsupported: Global and Darwin cache discovery is disabled for a fixture or custom home."},
             {"Library/Caches",
              "measured: Cleanup locations enumerated; their contents require separate measurement and validation."},
             {"Library/Caches/uv",
              "measured: Measured; blocked contents are retained separately from eligible siblings."},
             {"Library/Caches/com.example.tool", "measured: Junk location measured."},
             {"Library/Caches/stray.db", "measured: File measured."},
         })
        EXPECT_TRUE(coverage.contains(entry)) << entry.first << " | " << entry.second;
    for (const auto& [path, entry] : coverage) {
        EXPECT_FALSE(path.find("System Profile") != std::string::npos || path.find("profile 2") != std::string::npos)
            << path;
        EXPECT_EQ(path.find("Retired/nested"), std::string::npos) << path;
    }
    EXPECT_EQ(std::count(result.issues.begin(), result.issues.end(),
                         fixture.path("Library/Caches/linked") + " \u2014 " + notFollowed.substr(13)),
              1);

    // Every counted byte, each object once, as du counts the discovered locations together.
    std::vector<std::string> roots;
    for (const FileURL& root : result.discoveredRoots) roots.push_back(root.path);
    std::string command = "du -sB1 -x -c";
    for (const auto& root : roots) command += " " + testing::shellQuoted(root);
    EXPECT_EQ(result.measuredBytes, testing::leadingNumber(testing::commandOutput(command + " | tail -n 1")));
    int64_t measuredOrPartial = 0;
    for (const ScanCoverage& entry : result.coverage)
        measuredOrPartial += (entry.state == CoverageState::measured || entry.state == CoverageState::partial) &&
                             std::find(roots.begin(), roots.end(), entry.url.path) != roots.end();
    EXPECT_EQ(result.scannedLocations, measuredOrPartial);
    EXPECT_EQ(result.scannedCategories, testing::allJunkCategories());
    EXPECT_GT(result.performance.discoverySeconds, 0);
}

TEST(FixtureHomeTest, CategoriesRunningAppsAndTools) {
    testing::ScratchTree tree;
    const testing::FixtureHome fixture(tree.root(), 1);
    const std::string base = fixture.home().path + "/";
    auto at = [&](const JunkScanResult& result, const std::string& relative) -> const JunkCandidate* {
        for (const JunkCandidate& c : result.candidates)
            if (c.url.path == base + relative) return &c;
        return nullptr;
    };

    JunkScanRequest request = requestFor(fixture, {C::applications, C::developer});
    request.runningBundleIDs = {"com.tinyspeck.slackmacgap"};
    request.runningProcesses = RunningProcessSnapshot{{"node", "zsh"}, true};
    const JunkScanResult result = JunkScan::scan(request, {});
    for (const JunkCandidate& c : result.candidates)
        EXPECT_TRUE(c.category == C::applications || c.category == C::developer) << c.url.path;
    const JunkCandidate* slack = at(result, "Library/Application Support/Slack/Cache");
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->blockReason, "Quit the owning application and rescan before cleanup.");
    EXPECT_EQ(slack->appsToQuit, std::set<std::string>{"com.tinyspeck.slackmacgap"});
    EXPECT_TRUE(slack->isQuitToClean());
    for (const char* npm : {".npm/_cacache", "Library/Caches/Yarn"}) {
        const JunkCandidate* c = at(result, npm);
        ASSERT_TRUE(c) << npm;
        EXPECT_EQ(c->blockReason, "Close build or package tools and rescan before cleanup.");
        EXPECT_EQ(c->toolsToClose, std::set<std::string>{"node"});
        EXPECT_TRUE(c->isCleanupCandidate());
    }
    EXPECT_TRUE(at(result, "Library/Caches/Google/Updater")->canReview);
    // A browser's places stay out when browsers were not asked for, also where another road leads to them.
    EXPECT_EQ(at(result, "Library/Caches/com.google.Chrome"), nullptr);
    EXPECT_EQ(at(result, "Library/Caches/Google/Chrome"), nullptr);
    EXPECT_EQ(result.requestedCategories, (std::set<C>{C::applications, C::developer}));

    request.categories = {C::developer};
    request.runningBundleIDs.clear();
    request.runningProcesses = RunningProcessSnapshot{{}, false};
    const JunkScanResult incomplete = JunkScan::scan(request, {});
    const std::string toolsIncomplete =
        "Running-tool checks are incomplete. Close build and package tools, then rescan.";
    EXPECT_EQ(at(incomplete, "Library/Caches/pip")->blockReason, toolsIncomplete);
    EXPECT_EQ(at(incomplete, "Library/Developer/Xcode/DerivedData/MyApp-abcdefghij")->blockReason, toolsIncomplete);
    EXPECT_EQ(at(incomplete, "Library/Developer/Xcode/Archives")->blockReason,
              JunkRules::exact("Library/Developer/Xcode/Archives")->guidance);
}

}  // namespace
}  // namespace sorvel
