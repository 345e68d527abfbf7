/*
 * Runs whole developer scans against homes built on disk and checks the findings, readiness,
 * progress and coverage they return. What is running on the machine is passed in as made-up
 * snapshots, so the results don't depend on the real one. Read-only tests share one fixture home
 * and one finished scan of it, or scan that home again with other inputs. Tests that alter files
 * build a small home of their own, scan it, change it, and then scan or recheck.
 */
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/Developer/tests/DeveloperScanFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace sorvel {
namespace {

using testing::DeveloperScanFixture;
using Readiness = DeveloperFinding::Readiness;

// What one scan returned together with what it reported on the way. The snapshot count tells how
// often the scan asked for the developer processes, which it should do at most once.
struct ScanRun {
    DeveloperScanResult result;
    std::vector<DeveloperScanProgress> progress;
    int snapshots = 0;
};

// Scans the fixture home with its projects folder. The defaults describe a quiet machine: nothing
// is running, and the true in each snapshot says the list is complete, which differs from an empty
// list that couldn't be filled.
ScanRun run(const DeveloperScanFixture& f, RunningProcessSnapshot processes = {{}, true},
            std::set<std::string> runningApps = {}, DeveloperProcessSnapshot developer = {{}, true},
            std::vector<std::string> exclusions = {}) {
    ScanRun out;
    // Progress reports may come from more than one thread, so appending to the vector is guarded.
    std::mutex lock;
    out.result = DeveloperScan::scan(
        f.homeURL(), {f.projects()}, exclusions, runningApps, processes,
        [&] {
            // Counts the request before answering it. The snapshot is fetched through a callback,
            // so a scan that doesn't need it never pays for it.
            ++out.snapshots;
            return developer;
        },
        [&](const DeveloperScanProgress& p) {
            std::lock_guard guard(lock);
            out.progress.push_back(p);
        },
        f.services());
    return out;
}

// One fixture home and one plain scan of it for the tests that only read them: fixtures are slow to remove.
class DeveloperScanTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The fixture must come first, because the plain
    // scan reads it.
    static void SetUpTestSuite() {
        fixture_ = new DeveloperScanFixture;
        plain_ = new ScanRun(run(*fixture_));
    }
    static void TearDownTestSuite() {
        delete plain_;
        delete fixture_;
    }
    // Handed out as const because the tests of this suite share it: a change made by one would
    // alter what the next one sees.
    static const DeveloperScanFixture& fixture() { return *fixture_; }
    static const ScanRun& plain() { return *plain_; }

private:
    // Static members outlive the single test objects, since GoogleTest makes a new object of the
    // class for each test. They are null outside the time between set-up and tear-down.
    static inline DeveloperScanFixture* fixture_ = nullptr;
    static inline ScanRun* plain_ = nullptr;
};

// Indexes findings by path for direct lookup. The map holds pointers into the result, so the
// result must outlive it and its findings must not be changed meanwhile. If two findings had the
// same path, the later one would win.
std::map<std::string, const DeveloperFinding*> byPath(const DeveloperScanResult& result) {
    std::map<std::string, const DeveloperFinding*> found;
    for (const DeveloperFinding& finding : result.findings) found[finding.url.path] = &finding;
    return found;
}

// Every location rule yields its places, each judged by its kind with the rule's own texts.
TEST_F(DeveloperScanTest, EveryLocationRuleOfAFixtureHome) {
    const DeveloperScanFixture& f = fixture();
    const ScanRun& scan = plain();
    const auto found = byPath(scan.result);
    // Adds up the places that the rules should give. Comparing it with the number of tool findings
    // at the end catches extra findings that the lookups by path would miss.
    size_t expected = 0;
    for (const DeveloperLocationRule& rule : DeveloperCatalog::locations()) {
        SCOPED_TRACE(rule.id);
        std::vector<std::pair<std::string, std::string>> places;  // path, name
        // A rule without expansion is itself one place with the rule's title. Other rules give one
        // place per listed child, and an empty name in the fixture's table marks a child that must
        // not become a place. A new expanding rule needs an entry in that table, or at() throws.
        if (rule.expansion.kind == DeveloperLocationRule::Expansion::Kind::none)
            places.push_back({f.home / rule.path, rule.title});
        else
            for (const auto& [child, name] : testing::fixtureChildren().at(rule.id))
                if (!name.empty()) places.push_back({f.home / rule.path + "/" + child, name});
        expected += places.size();
        for (const auto& [path, name] : places) {
            // Has to stop the test here, because the lookup on the next line throws for a path
            // that isn't there.
            ASSERT_TRUE(found.contains(path)) << path;
            const DeveloperFinding& finding = *found.at(path);
            EXPECT_EQ(finding.ruleID, rule.id);
            EXPECT_EQ(finding.name, name);
            EXPECT_EQ(finding.tool, rule.tool);
            EXPECT_EQ(finding.kind, rule.kind);
            EXPECT_EQ(finding.title, rule.title);
            EXPECT_EQ(finding.consequence, rule.consequence);
            EXPECT_EQ(finding.restore, rule.restore);
            EXPECT_EQ(finding.guidance, rule.guidance);
            EXPECT_EQ(finding.commandIDs, rule.commandIDs);
            EXPECT_FALSE(finding.projectID);
            EXPECT_TRUE(finding.lastChanged);
            EXPECT_GT(finding.bytes, 0);
            // Managed places are measured but can't be cleaned, so they carry neither parts nor a
            // candidate for a recheck.
            if (rule.kind == DeveloperStorageKind::managed) {
                EXPECT_EQ(finding.readiness, Readiness::lookOnly());
                EXPECT_TRUE(finding.parts.empty());
                EXPECT_FALSE(finding.recheckCandidate);
                EXPECT_FALSE(finding.canClean());
            } else {
                EXPECT_EQ(finding.readiness, Readiness::ready());
                // The size shown has to be the size of what would be removed, so the finding's
                // bytes are compared with those of its one part.
                ASSERT_EQ(finding.parts.size(), 1u);
                EXPECT_EQ(finding.bytes, finding.parts[0].bytes);
                EXPECT_TRUE(finding.canClean());
                EXPECT_EQ(finding.selectedByDefault(), selectedByDefault(rule.kind));
                // The stored candidate can't be reviewed as it stands: it is blocked until a
                // recheck, and keeps the target with the rule's processes and text so that the
                // recheck needs no new search.
                ASSERT_TRUE(finding.recheckCandidate);
                EXPECT_EQ(finding.recheckCandidate->blockReason, "Explicit recheck required.");
                EXPECT_FALSE(finding.recheckCandidate->canReview);
                EXPECT_EQ(finding.recheckCandidate->bytes, finding.bytes);
                EXPECT_EQ(finding.recheckCandidate->recheckTarget->url(), finding.url);
                EXPECT_EQ(finding.recheckCandidate->recheckTarget->processes(), rule.processes);
                EXPECT_EQ(finding.recheckCandidate->recheckTarget->evidence(), rule.consequence);
            }
        }
    }
    // Hidden entries, loose files and children without the rule's prefix are no places.
    size_t toolFindings = 0;
    // Project findings have no tool and add 0 here, so the sum covers the findings of the location
    // rules alone.
    for (const DeveloperFinding& finding : scan.result.findings) toolFindings += finding.tool.has_value();
    EXPECT_EQ(toolFindings, expected);
    // The note is read from the info.plist inside the folder, which shows that notes reach the
    // finished findings.
    EXPECT_EQ(found.at(f.home / "Library/Developer/Xcode/DerivedData/MyApp-abcdefghijklmnopqrstuvwxyzab")->note,
              "For App.xcodeproj.");
    EXPECT_EQ(scan.result.toolsFound.size(), allDeveloperTools.size());
}

// Every artifact rule, by marker, by a sibling's suffix, or by a cache tag inside.
TEST_F(DeveloperScanTest, EveryArtifactRuleOfAFixtureProjectsFolder) {
    const DeveloperScanFixture& f = fixture();
    const ScanRun& scan = plain();
    const auto found = byPath(scan.result);
    std::set<std::string> projectIDs;
    for (const testing::ArtifactCase& c : testing::artifactCases()) {
        // The table numbers the rules from 1, so rule 1 is artifacts()[0]. Reordering the catalog
        // shifts these numbers.
        const DeveloperArtifactRule& rule = DeveloperCatalog::artifacts()[static_cast<size_t>(c.rule - 1)];
        SCOPED_TRACE(c.project + "/" + c.folder);
        const std::string project = f.home / ("projects/" + c.project);
        const std::string path = project + "/" + c.folder;
        ASSERT_TRUE(found.contains(path));
        const DeveloperFinding& finding = *found.at(path);
        // Artifact rules have no id of their own in this check; it is put together from the
        // ecosystem and the rule's name, not from the folder found.
        EXPECT_EQ(finding.ruleID, "artifact." + std::string(rawValue(rule.ecosystem)) + "." + rule.name);
        EXPECT_FALSE(finding.tool);
        EXPECT_EQ(finding.ecosystem, rule.ecosystem);
        // The project's path serves as its id, which is what links a finding to its entry in the
        // project list.
        EXPECT_EQ(finding.projectID, project);
        EXPECT_EQ(finding.kind, rule.kind);
        EXPECT_EQ(finding.name, c.folder);
        EXPECT_EQ(finding.title, rule.title);
        EXPECT_EQ(finding.consequence, rule.consequence);
        EXPECT_EQ(finding.restore, rule.restore);
        EXPECT_EQ(finding.readiness, Readiness::ready());
        EXPECT_TRUE(finding.canClean());
        EXPECT_FALSE(finding.selectedByDefault()) << "project findings are never preselected";
        ASSERT_EQ(finding.parts.size(), 1u);
        // A build folder goes as a whole or not at all, unlike the places of location rules.
        EXPECT_TRUE(finding.parts[0].recheckTarget->atomic);
        EXPECT_EQ(finding.parts[0].evidence, rule.consequence);
        projectIDs.insert(project);
    }
    // The Python environment is shown, never cleaned.
    const std::string environment = f.home / "projects/py/.venv";
    ASSERT_TRUE(found.contains(environment));
    EXPECT_EQ(found.at(environment)->name, ".venv");
    EXPECT_EQ(found.at(environment)->readiness, Readiness::lookOnly());
    EXPECT_EQ(found.at(environment)->kind, DeveloperStorageKind::managed);
    EXPECT_GT(found.at(environment)->bytes, 0);
    // This project is shown because of its environment, so it belongs in the expected ids too. The
    // set absorbs it if a table row has already added it.
    projectIDs.insert(f.home / "projects/py");

    std::set<std::string> projects;
    for (const DeveloperProject& project : scan.result.projects) projects.insert(project.id());
    // Comparing whole sets works both ways: each project with a finding is listed, and no project
    // is listed without one.
    EXPECT_EQ(projects, projectIDs);
    EXPECT_EQ(scan.result.projectRoots, std::vector<FileURL>{f.projects()});
    ASSERT_EQ(scan.result.coverage.size(), 1u);
    EXPECT_EQ(scan.result.coverage[0].detail, "Searched for project build folders.");
    EXPECT_GT(scan.result.foldersSearched, 36);
}

// Comparing neighbours is enough, because an order that holds for each adjacent pair holds for the
// whole list.
TEST_F(DeveloperScanTest, FindingsAreOrderedByToolThenSizeThenPathWithProjectsLast) {
    const auto& findings = plain().result.findings;
    const auto order = DeveloperScan::declarationToolOrder();
    for (size_t i = 1; i < findings.size(); ++i) {
        const DeveloperFinding& a = findings[i - 1];
        const DeveloperFinding& b = findings[i];
        // Findings without a tool get rank 1000, which must stay above every tool's rank for
        // projects to come last.
        const int pa = a.tool ? order.at(*a.tool) : 1000, pb = b.tool ? order.at(*b.tool) : 1000;
        ASSERT_LE(pa, pb) << a.id() << " before " << b.id();
        // Size is compared within one tool only; a small Xcode folder may well stand before a
        // large one of a later tool.
        if (pa != pb) continue;
        ASSERT_GE(a.bytes, b.bytes) << a.id() << " before " << b.id();
        if (a.bytes == b.bytes) {
            // Strictly less, so two neighbours with the same tool, size and path fail as well: a
            // place must not be reported twice.
            ASSERT_LT(a.url.path, b.url.path);
        }
    }
}

// Block reasons: running tools and open apps make a place wait; a tool at work in a project holds its output.
TEST_F(DeveloperScanTest, ReadinessFollowsWhatRuns) {
    const DeveloperScanFixture& f = fixture();
    const std::string busyProject = f.home / "projects/p1";
    // Three inputs hold different things. The process names hold tool places, the open app's
    // bundle id holds that app's caches, and the developer snapshot, which also gives the folder a
    // program works in, holds the output of that project.
    const ScanRun scan = run(f, {{"node", "xcodebuild", "simctl", "cargo"}, true}, {"com.microsoft.VSCode"},
                             {{{"node", "/usr/bin/node", busyProject}}, true});
    const auto found = byPath(scan.result);
    struct Case {
        std::string path;
        Readiness readiness;
    };
    // With two tools running, the names are joined in alphabetical order and the sentence turns
    // plural. Cursor's cache is ready because the open app is VS Code, and .gradle because none of
    // the four names is one of its processes. Project p2 stays ready although node is running,
    // since that node works in p1.
    const std::vector<Case> cases = {
        {f.home / ".npm/_cacache", Readiness::waiting("node is running. Quit it, then scan again.")},
        {f.home / "Library/Developer/Xcode/UserData/Previews",
         Readiness::waiting("simctl, xcodebuild are running. Quit them, then scan again.")},
        {f.home / ".cargo/registry/cache", Readiness::waiting("cargo is running. Quit it, then scan again.")},
        {f.home / "Library/Application Support/Code/Cache",
         Readiness::waiting("Quit the app that uses it, then scan again.")},
        {f.home / "Library/Application Support/Cursor/Cache", Readiness::ready()},
        {f.home / ".gradle/caches", Readiness::ready()},
        {busyProject + "/node_modules", Readiness::waiting("node is running in this project. Quit it first.")},
        {f.home / "projects/p2/.next", Readiness::ready()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(found.contains(c.path)) << c.path;
        const DeveloperFinding& finding = *found.at(c.path);
        EXPECT_EQ(finding.readiness, c.readiness) << c.path << ": " << finding.readiness.text;
        EXPECT_EQ(finding.canClean(), c.readiness == Readiness::ready()) << c.path;
    }
    EXPECT_EQ(scan.snapshots, 1) << "one developer snapshot for the whole scan";
}

TEST_F(DeveloperScanTest, AnIncompleteProcessViewHoldsEveryProjectFinding) {
    const DeveloperScanFixture& f = fixture();
    // Both lists are empty, but the developer one is marked incomplete. Finding no program then
    // proves nothing, so project findings wait instead of being ready.
    const ScanRun scan = run(f, {{}, true}, {}, {{}, false});
    for (const DeveloperFinding& finding : scan.result.findings) {
        // Location findings don't depend on this snapshot, and look-only ones can't be cleaned
        // anyway, so both are skipped.
        if (!finding.projectID || finding.readiness == Readiness::lookOnly()) continue;
        EXPECT_EQ(finding.readiness,
                  Readiness::waiting("Sorvel couldn't check every running program. Quit programs working in this "
                                     "project, then try again."))
            << finding.id();
    }
}

// A home of a few places, for the tests that change what they scanned.
struct SmallHome {
    // Sets up one place of each sort: a tool cache that can be cleaned, archives that are
    // look-only, and a node_modules folder with the package.json beside it that marks it as build
    // output.
    SmallHome() {
        home.file(".npm/_cacache/data", std::string(5000, 'n'));
        home.file("Library/Developer/Xcode/Archives/App.xcarchive/Info.plist", "archive");
        home.file("projects/p1/package.json", "{}");
        home.file("projects/p1/node_modules/left-pad/index.js", std::string(5000, 'j'));
    }
    // Can be called again after the files have changed, since each call walks the home afresh. No
    // progress callback is passed, so the run's progress list stays empty.
    ScanRun scan(RunningProcessSnapshot processes = {{}, true}, DeveloperProcessSnapshot developer = {{}, true}) const {
        ScanRun out;
        out.result = DeveloperScan::scan(
            homeURL(), {FileURL(home / "projects", true)}, {}, {}, processes,
            [&] {
                ++out.snapshots;
                return developer;
            },
            {}, DeveloperScanFixture::services());
        return out;
    }
    FileURL homeURL() const { return FileURL(home.path(), true); }

    testing::ScratchFolder home;
};

// Takes the version rules through a full scan: the launcher's version is look-only, the other can
// be cleaned until a session runs it.
TEST(DeveloperScanChangesTest, ClaudeCodeVersions) {
    SmallHome f;
    const std::string versions = f.home / ".local/share/claude/versions";
    f.home.file(".local/share/claude/versions/2.0.13", std::string(6000, 'v'));
    f.home.file(".local/share/claude/versions/2.0.14", std::string(6000, 'v'));
    f.home.symlink("../share/claude/versions/2.0.14", ".local/bin/claude");
    // This local run hides the function of the same name above, so the calls below scan the small
    // home and not the shared fixture.
    auto run = [&](DeveloperProcessSnapshot developer = {{}, true}) { return f.scan({{}, true}, developer); };

    // Returns a copy, because the map points into a result that the caller may not keep. A missing
    // version makes at() throw and fails the test.
    auto versionFinding = [&](const DeveloperScanResult& result, const std::string& name) {
        const auto found = byPath(result);
        return *found.at(versions + "/" + name);
    };
    const ScanRun quiet = run();
    const DeveloperFinding current = versionFinding(quiet.result, "2.0.14");
    EXPECT_EQ(current.ruleID, "claude.version");
    EXPECT_EQ(current.tool, DeveloperTool::aiTools);
    EXPECT_EQ(current.title, "Claude Code");
    EXPECT_EQ(current.name, "Claude Code 2.0.14");
    EXPECT_EQ(current.kind, DeveloperStorageKind::managed);
    // For a version that has to stay, the reason for keeping it takes the place of the consequence
    // text, and there is nothing to restore.
    EXPECT_EQ(current.consequence, "The claude command runs this version, so it always stays.");
    EXPECT_FALSE(current.restore);
    EXPECT_EQ(current.readiness, Readiness::lookOnly());
    const DeveloperFinding old = versionFinding(quiet.result, "2.0.13");
    EXPECT_EQ(old.kind, DeveloperStorageKind::oldVersions);
    EXPECT_EQ(old.consequence, "An older Claude Code binary the installer kept. The claude command doesn't use it.");
    EXPECT_EQ(old.restore, "Claude Code's installer can download this version again if you ever need it.");
    EXPECT_EQ(old.readiness, Readiness::ready());

    // A session still running the old version holds it.
    const ScanRun busy = run({{{"2.0.13", versions + "/2.0.13", "/"}}, true});
    EXPECT_EQ(versionFinding(busy.result, "2.0.13").readiness,
              Readiness::waiting("A Claude Code session is still running this version. Quit it first."));
}

// Run as the unprivileged test user, as the application does, so that a closed folder stays closed.
TEST(DeveloperScanChangesTest, ALookOnlySizeWithUnreadableFoldersBelowIsPartial) {
    // Root can read a folder whatever its mode, so the scan has to run under an ordinary user. The
    // home is opened to that user with 0755, and just the one archive is closed with mode 0.
    SmallHome f;
    f.home.file("Library/Developer/Xcode/Archives/Closed.xcarchive/dSYMs/App.dSYM", std::string(5000, 's'));
    ::chmod(f.home.path().c_str(), 0755);
    ::chmod((f.home / "Library/Developer/Xcode/Archives/Closed.xcarchive").c_str(), 0);
    const std::string archives = f.home / "Library/Developer/Xcode/Archives";
    // The scan's outcome leaves the callback as plain text and is compared afterwards, once the
    // archive's mode is restored so that the scratch folder can be removed.
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        std::string lines;
        // The loop is bound to a member of a temporary run, which C++ keeps alive as a whole until
        // the loop ends.
        for (const ScanCoverage& entry : f.scan().result.coverage)
            if (entry.url.path == archives) lines += std::string(rawValue(entry.state)) + ": " + entry.detail;
        return lines;
    });
    ::chmod((f.home / "Library/Developer/Xcode/Archives/Closed.xcarchive").c_str(), 0755);
    // The entries are joined without a separator, so this also demands that the archives folder
    // has one coverage entry and not two.
    EXPECT_EQ(report, "partial: Some folders changed or couldn't be read while Sorvel looked.");
}

// The home has one npm cache, no projects folder and no Claude Code versions. Nothing found can be
// held by a developer process, so the callback must not be called and its answer is irrelevant.
TEST(DeveloperScanChangesTest, NoProcessSnapshotWhenNothingAnswersToRunningPrograms) {
    testing::ScratchFolder home;
    home.file(".npm/_cacache/data", "x");
    int snapshots = 0;
    DeveloperScan::scan(
        FileURL(home.path(), true), {}, {}, {}, RunningProcessSnapshot{{}, true},
        [&] {
            ++snapshots;
            return DeveloperProcessSnapshot{};
        },
        {}, DeveloperScanFixture::services());
    EXPECT_EQ(snapshots, 0);
}

TEST_F(DeveloperScanTest, ProgressRunsThroughTheStagesInOrder) {
    const auto& progress = plain().progress;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (DeveloperScanProgress{DeveloperScanProgress::Stage::locating}));
    const DeveloperScanProgress& last = progress.back();
    EXPECT_EQ(last.stage, DeveloperScanProgress::Stage::finishing);
    // The closing report has to arrive at its total, or a progress bar would stop short of the
    // end.
    EXPECT_EQ(last.completed, last.total);
    // Stages never go back; measuring counts up to its fixed total.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1].stage, progress[i].stage);
    // Minus one means that no measuring report has been seen yet. The first one sets the total,
    // and later ones have to repeat it.
    int total = -1;
    for (const auto& p : progress) {
        if (p.stage != DeveloperScanProgress::Stage::measuring) continue;
        if (total < 0) total = p.total;
        EXPECT_EQ(p.total, total);
        EXPECT_LE(p.completed, p.total);
    }
    // Also catches a scan without measuring reports: the total would still be -1, which a real
    // count can't equal.
    EXPECT_EQ(total, last.total);
}

TEST_F(DeveloperScanTest, ExcludedPlacesAreLeftOut) {
    const DeveloperScanFixture& f = fixture();
    // The three exclusions act at different depths: a parent of a place, one child of an expanded
    // folder, and a whole project. The sibling checks below show that neighbours of the excluded
    // places remain.
    const ScanRun scan = run(
        f, {{}, true}, {}, {{}, true},
        {f.home / ".npm", f.home / "Library/Developer/Xcode/DerivedData/ModuleCache.noindex", f.home / "projects/p2"});
    const auto found = byPath(scan.result);
    EXPECT_FALSE(found.contains(f.home / ".npm/_cacache"));
    EXPECT_FALSE(found.contains(f.home / "Library/Developer/Xcode/DerivedData/ModuleCache.noindex"));
    EXPECT_TRUE(found.contains(f.home / "Library/Developer/Xcode/DerivedData/MyApp-abcdefghijklmnopqrstuvwxyzab"));
    EXPECT_FALSE(found.contains(f.home / "projects/p2/.next"));
    EXPECT_TRUE(found.contains(f.home / "projects/p3/.nuxt"));
}

TEST(DeveloperScanChangesTest, CancelledScanReturnsNothing) {
    SmallHome f;
    std::stop_source stop;
    DeveloperScan::Services services = DeveloperScanFixture::services();
    // The token shares its state with the source, so the stop requested on the next line reaches
    // the services even though they already hold the token.
    services.stop = stop.get_token();
    stop.request_stop();
    // The stop comes before the scan begins. It has to end in an exception, because an empty
    // result would look like a home with nothing to clean.
    EXPECT_THROW(DeveloperScan::scan(f.homeURL(), {FileURL(f.home / "projects", true)}, {}, {},
                                     RunningProcessSnapshot{{}, true}, {}, {}, services),
                 CancellationError);
}

// Rechecks single findings of an earlier scan after the home or the running programs have changed.
// The npm folder grows first and is deleted later, so the steps can't be swapped.
TEST(DeveloperScanChangesTest, RecheckMeasuresOneFindingAgain) {
    SmallHome f;
    const ScanRun scan = f.scan();
    const auto found = byPath(scan.result);
    const DeveloperFinding npm = *found.at(f.home / ".npm/_cacache");
    const DeveloperFinding modules = *found.at(f.home / "projects/p1/node_modules");
    const DeveloperFinding archives = *found.at(f.home / "Library/Developer/Xcode/Archives");
    const auto services = DeveloperScanFixture::services();
    // Only the process inputs vary between the calls. The finding itself carries the target to
    // measure.
    auto recheck = [&](const DeveloperFinding& finding, RunningProcessSnapshot processes = {{}, true},
                       DeveloperProcessSnapshot developer = {{}, true}) {
        return DeveloperScan::recheck(
            finding, f.homeURL(), {}, {}, processes, [=] { return developer; }, services);
    };

    f.home.file(".npm/_cacache/more.bin", std::string(100000, 'm'));
    const auto grown = recheck(npm);
    ASSERT_TRUE(grown);
    EXPECT_GT(grown->bytes, npm.bytes);
    EXPECT_EQ(grown->readiness, Readiness::ready());
    ASSERT_TRUE(grown->recheckCandidate);
    // The candidate keeps the size from the first scan, while the finding's own bytes follow the
    // new measurement.
    EXPECT_EQ(grown->recheckCandidate->bytes, npm.recheckCandidate->bytes) << "the recheck candidate stays as it was";
    EXPECT_EQ(recheck(npm, {{"node"}, true})->readiness,
              Readiness::waiting("node is running. Quit it, then scan again."));

    // A tool at work in the project holds its output even when the parts could go.
    const auto held = recheck(modules, {{}, true}, {{{"node", "/usr/bin/node", f.home / "projects/p1"}}, true});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->readiness, Readiness::waiting("node is running in this project. Quit it first."));

    std::filesystem::remove_all(f.home / ".npm/_cacache");
    // A place that has gone gives an empty result, not a finding of zero bytes and not an
    // exception.
    EXPECT_FALSE(recheck(npm));

    // The archives are look-only and so have no recheck candidate. The second entry is the
    // node_modules finding, which could be rechecked above, with its candidate taken away; that
    // alone makes it fail.
    for (const DeveloperFinding& unrecheckable : {archives, [&] {
                                                      DeveloperFinding copy = modules;
                                                      copy.recheckCandidate.reset();
                                                      return copy;
                                                  }()}) {
        // Caught by hand so that the reason can be compared; EXPECT_THROW would check just the
        // type.
        try {
            recheck(unrecheckable);
            ADD_FAILURE() << "rechecked " << unrecheckable.id();
        } catch (const ReviewFailure& failure) {
            EXPECT_EQ(failure.reason(), "This item requires a new Developer scan.");
        }
    }
}

// The junk scanning's own measuring, the default, measures and rechecks the same places the fixture's does.
TEST(DeveloperScanChangesTest, TheJunkScanningsOwnMeasuringIsTheDefault) {
    SmallHome f;
    DeveloperScan::Services services = DeveloperScanFixture::services();
    // Replaces one service with that of a default-constructed Services and leaves the others as
    // the fixture has them, so a difference would point to the measuring.
    services.junk = DeveloperScan::Services{}.junk;
    // Counts each progress report, whatever its stage, and so merely shows that the callback is
    // used.
    int measured = 0;
    const DeveloperScanResult result = DeveloperScan::scan(
        f.homeURL(), {FileURL(f.home / "projects", true)}, {}, {}, RunningProcessSnapshot{{}, true},
        [] {
            // The list must be marked complete, or the node_modules finding would be waiting
            // instead of ready.
            return DeveloperProcessSnapshot{{}, true};
        },
        [&](const DeveloperScanProgress&) { ++measured; }, services);
    EXPECT_GT(measured, 0);
    const auto found = byPath(result);
    for (const char* path : {".npm/_cacache", "projects/p1/node_modules"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(found.contains(f.home / path));
        const DeveloperFinding& finding = *found.at(f.home / path);
        // A lower bound, because each place holds a file of 5,000 bytes and the space a file takes
        // on disk may be larger.
        EXPECT_GE(finding.bytes, 5000);
        EXPECT_EQ(finding.readiness, Readiness::ready());
        EXPECT_TRUE(finding.canClean());
    }
    const DeveloperFinding npm = *found.at(f.home / ".npm/_cacache");
    f.home.file(".npm/_cacache/more.bin", std::string(100000, 'm'));
    const auto grown = DeveloperScan::recheck(
        npm, f.homeURL(), {}, {}, RunningProcessSnapshot{{}, true},
        [] {
            return DeveloperProcessSnapshot{{}, true};
        },
        services);
    ASSERT_TRUE(grown);
    // The added file has 100,000 bytes, so the new size must exceed the old by at least that much.
    // This proves that the recheck measured the folder again and didn't repeat the stored size.
    EXPECT_GE(grown->bytes, npm.bytes + 100000);
}

}  // namespace
}  // namespace sorvel
