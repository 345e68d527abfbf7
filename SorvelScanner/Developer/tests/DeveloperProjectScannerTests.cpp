/*
 * Runs the project walk over small folder trees made on disk and checks what it reports: the build
 * folders it finds, the project that each belongs to, Python environments, and one coverage entry
 * per remaining root. The scan tests build a tree, walk it once and read everything from that one
 * result. Small helpers reduce results to paths, so that a whole outcome can be compared with a
 * list. Later tests cover the limits on depth and size, cancellation, and folders that can't be
 * read. The suggested roots, from which a scan can start, are tested last.
 */
#include "SorvelScanner/Developer/DeveloperProjectScanner.h"
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>

namespace sorvel {
namespace {

namespace Walk = DeveloperProjectScanner;
using testing::ScratchFolder;

// Keeps the order, so comparisons made through it also check the order of the roots.
std::vector<std::string> paths(const std::vector<FileURL>& urls) {
    std::vector<std::string> out;
    for (const FileURL& url : urls) out.push_back(url.path);
    return out;
}

// Sorted, so tests don't depend on the order in which the walk meets folders. Expected lists must
// therefore be written in byte order.
std::vector<std::string> hitPaths(const Walk::Result& result) {
    std::vector<std::string> out;
    for (const DeveloperArtifactHit& hit : result.artifacts) out.push_back(hit.url.path);
    std::sort(out.begin(), out.end());
    return out;
}

// The pointer leads into the result's own list and is valid only as long as that result; it is
// null when no project has exactly this path.
const DeveloperProject* project(const Walk::Result& result, const std::string& path) {
    for (const DeveloperProject& p : result.projects)
        if (p.url.path == path) return &p;
    return nullptr;
}

// Sets the time of a link itself and not of its target, which the test with a link to a system
// file depends on.
void setModified(const std::string& path, time_t seconds) {
    // Access time first, then modification time; both get the same value.
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::lutimes(path.c_str(), times);
}

// Nine roots shrink to six. The repeated "/code/a", the folder inside it and the second spelling
// of Café go, and the first spelling given is kept. "/code/ab" stays because it only shares
// letters with "/code/a", and "Other" and "other" stay because case matters. A trailing slash is
// left as it was written.
TEST(DeveloperProjectScannerTest, NormalizedRoots) {
    const std::string composed = "/code/Caf\u00e9", decomposed = "/code/Cafe\u0301";
    const std::vector<FileURL> roots = {FileURL("/code/a"),     FileURL("/code/a"),     FileURL("/code/a/inner"),
                                        FileURL("/code/b/"),    FileURL(decomposed),    FileURL(composed),
                                        FileURL("/code/Other"), FileURL("/code/other"), FileURL("/code/ab")};
    EXPECT_EQ(paths(Walk::normalizedRoots(roots)),
              (std::vector<std::string>{"/code/a", "/code/b/", decomposed, "/code/Other", "/code/other", "/code/ab"}));
}

// Six roots lead to four entries, in the order given: the repeated "code" and "code/app" inside it
// are dropped first. The link to "code" keeps an entry of its own because it isn't followed, so it
// is no duplicate.
TEST(DeveloperProjectScannerTest, OneCoverageEntryPerRoot) {
    ScratchFolder t;
    t.file("code/app/package.json", "{}");
    t.file("code/app/node_modules/x/index.js", "x");
    t.symlink(t / "code", "linked");
    const auto result = Walk::scan({FileURL(t / "code"), FileURL(t / "code"), FileURL(t / "code/app"),
                                    FileURL(t / "excluded"), FileURL(t / "missing"), FileURL(t / "linked")},
                                   {t / "excluded"}, {});
    // Must stop the test on a mismatch, since the loop below indexes the coverage by position.
    ASSERT_EQ(result.coverage.size(), 4u);
    // The excluded folder never exists on disk either, yet it is reported as excluded and not as
    // missing: the exclusion is decided first.
    const std::vector<std::pair<CoverageState, std::string>> expected = {
        {CoverageState::measured, "Searched for project build folders."},
        {CoverageState::excluded, "Excluded in Settings."},
        {CoverageState::unavailable, "This folder is missing or is a link Sorvel doesn't follow."},
        {CoverageState::unavailable, "This folder is missing or is a link Sorvel doesn't follow."},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.coverage[i].state, expected[i].first) << i;
        EXPECT_EQ(result.coverage[i].detail, expected[i].second) << i;
    }
    EXPECT_EQ(result.foldersSearched, 2) << "code and code/app; node_modules is a hit, not entered";
    EXPECT_EQ(hitPaths(result), std::vector<std::string>{t / "code/app/node_modules"});
}

TEST(DeveloperProjectScannerTest, ProjectsTheirFindsAndEnvironments) {
    ScratchFolder t;
    // A project, a nested project of its own (.git), and a folder with a marker inside the project.
    t.file("code/app/package.json", "{}");
    t.file("code/app/node_modules/left-pad/index.js", "x");
    // A marker alone doesn't start a nested project: web has no .git, so its .next belongs to app.
    // With its .git, lib below does become a project of its own.
    t.file("code/app/web/package.json", "{}");
    t.file("code/app/web/.next/cache", "x");
    t.folder("code/app/lib/.git");
    t.file("code/app/lib/Cargo.toml", "");
    t.file("code/app/lib/target/debug/app", "x");
    // The pyvenv.cfg file is what makes this an environment, which is reported apart from the
    // build folders and adds Python to app's ecosystems.
    t.file("code/app/.venv/pyvenv.cfg", "home = /usr/bin");
    t.file("code/app/env/lib/python/site.py", "no pyvenv.cfg: an ordinary folder");
    // node_modules without its marker is no find, and is still not entered.
    t.file("code/loose/node_modules/pkg/package.json", "{}");
    // This inner node_modules has a package.json beside it and would be a find if the walk went
    // into the outer one.
    t.file("code/loose/node_modules/pkg/node_modules/dep/index.js", "x");
    // A find in a folder that lies in no project makes that folder its project.
    t.folder("code/solo/App.xcodeproj");
    t.file("code/solo/DerivedData/Build/x", "x");
    t.file("code/hidden/.venv/lib/x", "no pyvenv.cfg: a hidden folder, skipped");

    const auto result = Walk::scan({FileURL(t / "code")}, {}, {});
    // Both .next and .venv are reported although their names start with a dot: known folders are
    // recognised before hidden ones are skipped.
    EXPECT_EQ(hitPaths(result), (std::vector<std::string>{t / "code/app/lib/target", t / "code/app/node_modules",
                                                          t / "code/app/web/.next", t / "code/solo/DerivedData"}));
    // The paths under lib and solo are tested first; what remains, including web/.next, must
    // belong to app.
    for (const DeveloperArtifactHit& hit : result.artifacts) {
        const std::string expected = hit.url.path.starts_with(t / "code/app/lib/") ? t / "code/app/lib"
                                     : hit.url.path.starts_with(t / "code/solo/")  ? t / "code/solo"
                                                                                   : t / "code/app";
        EXPECT_EQ(hit.projectURL.path, expected) << hit.url.path;
    }
    ASSERT_EQ(result.environments.size(), 1u);
    EXPECT_EQ(result.environments[0].url.path, t / "code/app/.venv");
    EXPECT_EQ(result.environments[0].projectURL.path, t / "code/app");

    // These are app, app/lib and solo. The loose folder has no find and doesn't appear.
    ASSERT_EQ(result.projects.size(), 3u);
    EXPECT_EQ(result.projects[0].url.path, t / "code/app");
    EXPECT_EQ(result.projects[0].name, "app");
    // Rust is absent: the Cargo.toml in lib counts for lib only.
    EXPECT_EQ(result.projects[0].ecosystems,
              (std::vector<DeveloperEcosystem>{DeveloperEcosystem::node, DeveloperEcosystem::python}));
    EXPECT_EQ(project(result, t / "code/app/lib")->ecosystems,
              std::vector<DeveloperEcosystem>{DeveloperEcosystem::rust});
    EXPECT_FALSE(project(result, t / "code/solo")->lastChanged) << "no project when its files were listed";
}

// The right answer is 2'000'000, from main.js. The decoys carry later times, so counting even one
// of them by mistake would change the result. The folders themselves were made just now, and their
// own times don't count either.
TEST(DeveloperProjectScannerTest, LastChangedCountsOnlyTheProjectsVisibleFiles) {
    ScratchFolder t;
    setModified(t.file("code/app/package.json", "{}"), 1'000'000);
    setModified(t.file("code/app/src/main.js", "x"), 2'000'000);
    setModified(t.file("code/app/.secret", "hidden files do not count"), 9'000'000);
    setModified(t.file("code/app/.cache/blob", "nor files in hidden folders"), 9'000'000);
    setModified(t.file("code/app/node_modules/x/index.js", "nor files in found folders"), 9'000'000);
    t.symlink("/etc/hostname", "code/app/link");
    setModified(t / "code/app/link", 9'000'000);
    // Makes nested a project of its own, so its newer file must not raise the time of app around
    // it.
    t.folder("code/app/nested/.git");
    setModified(t.file("code/app/nested/newest.txt", "counts for the nested project only"), 8'000'000);
    // Marks nested as a Node project with the oldest time, so that newest.txt decides.
    setModified(t.file("code/app/nested/package.json", "{}"), 0);
    // Gives nested a find. The file keeps its current time, far later than 8'000'000, so it would
    // show at once if found folders were counted.
    t.file("code/app/nested/node_modules/y/index.js", "x");

    const auto result = Walk::scan({FileURL(t / "code")}, {}, {});
    using namespace std::chrono;
    // Stops the test here if a project or its time is missing, before the lines below dereference
    // them.
    ASSERT_TRUE(project(result, t / "code/app") && project(result, t / "code/app")->lastChanged);
    EXPECT_EQ(*project(result, t / "code/app")->lastChanged, system_clock::time_point(seconds(2'000'000)));
    EXPECT_EQ(*project(result, t / "code/app/nested")->lastChanged, system_clock::time_point(seconds(8'000'000)));
}

TEST(DeveloperProjectScannerTest, DepthLimits) {
    ScratchFolder t;
    // Outside projects the walk enters 8 levels below the root: a project at level 8 is seen, at 9 not.
    std::string deep = "code";
    // Gives code/d1/…/d7, seven levels below the root. "seen" is then level 8, the last one
    // entered, while "d8/unseen" is level 9.
    for (int level = 1; level <= 7; ++level) deep += "/d" + std::to_string(level);
    t.file(deep + "/seen/package.json", "{}");
    t.file(deep + "/seen/node_modules/x", "x");
    t.file(deep + "/d8/unseen/package.json", "{}");
    t.file(deep + "/d8/unseen/node_modules/x", "x");
    // Below a project, 5 levels: a find inside level 5 is seen, inside level 6 not, however deep the project.
    std::string inner = deep + "/seen";
    // Counts from the project and not from the root: p5 is 8 + 5 = 13 levels below the root and is
    // still searched.
    for (int level = 1; level <= 5; ++level) inner += "/p" + std::to_string(level);
    t.file(inner + "/Cargo.toml", "");
    t.file(inner + "/target/x", "x");
    // One level too deep. The Cargo.toml in p5 lies inside the project and doesn't start the count
    // again, otherwise this find would be seen.
    t.file(inner + "/p6/Cargo.toml", "");
    t.file(inner + "/p6/target/x", "x");

    const auto result = Walk::scan({FileURL(t / "code")}, {}, {});
    EXPECT_EQ(hitPaths(result), (std::vector<std::string>{t / (deep + "/seen/node_modules"), t / (inner + "/target")}));
}

TEST(DeveloperProjectScannerTest, StopsAVeryLargeRootAndKeepsWhatItFound) {
    ScratchFolder t;
    t.file("code/package.json", "{}");
    t.file("code/node_modules/x", "x");
    // With "code" itself this makes 13 folders to enter, more than the limit of 10 passed below;
    // node_modules is a find and isn't entered.
    for (int i = 0; i < 12; ++i) t.folder("code/z" + std::to_string(i));
    std::vector<DeveloperScanProgress> progress;
    const auto result = Walk::scan(
        {FileURL(t / "code")}, {}, [&](const DeveloperScanProgress& p) { progress.push_back(p); }, nullptr, {}, 10);
    ASSERT_EQ(result.coverage.size(), 1u);
    EXPECT_EQ(result.coverage[0].state, CoverageState::partial);
    EXPECT_EQ(result.coverage[0].detail,
              "Very large folder: Sorvel stopped after 10 folders. Add a more specific folder to look further.");
    // Ten folders were read, and the eleventh was counted when the limit stopped the walk.
    EXPECT_EQ(result.foldersSearched, 11) << "the count includes the folder that was not read";
    // Stopping early loses neither the find nor its project.
    EXPECT_EQ(hitPaths(result), std::vector<std::string>{t / "code/node_modules"});
    ASSERT_EQ(result.projects.size(), 1u);
    ASSERT_FALSE(progress.empty());
    // The first report comes before anything has been counted: all its numbers are 0 and it
    // already names the root.
    EXPECT_EQ(progress[0], (DeveloperScanProgress{DeveloperScanProgress::Stage::projects, 0, 0, 0, "code"}));
}

TEST(DeveloperProjectScannerTest, CancelledWalkReturnsNothing) {
    ScratchFolder t;
    t.folder("code");
    std::stop_source stop;
    // Requested before the scan starts, so the outcome doesn't depend on timing. The walk throws
    // and hands back no partial result.
    stop.request_stop();
    EXPECT_THROW(Walk::scan({FileURL(t / "code")}, {}, {}, nullptr, stop.get_token()), CancellationError);
}

// Run as the unprivileged test user, as the application does, so that a closed folder stays closed.
TEST(DeveloperProjectScannerTest, AnUnreadableFolderMakesItsRootPartial) {
    ScratchFolder t;
    t.file("code/app/package.json", "{}");
    t.file("code/app/node_modules/x", "x");
    // This folder will be closed with mode 0, which shuts out even its owner, though not root.
    t.folder("code/closed/inside");
    for (const char* path : {"code", "code/app", "code/app/node_modules", "code/closed", "code/closed/inside"})
        testing::Unprivileged::handOver(t / path);
    ::chmod(t.path().c_str(), 0755);
    ::chmod((t / "code/closed").c_str(), 0);
    // State, detail and number of finds come back as one string.
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        const auto result = Walk::scan({FileURL(t / "code")}, {}, {});
        return std::string(rawValue(result.coverage.at(0).state)) + " " + result.coverage.at(0).detail + " " +
               std::to_string(result.artifacts.size());
    });
    ::chmod((t / "code/closed").c_str(), 0755);
    // The closing 1 is app's node_modules: a closed folder elsewhere marks the root as partial but
    // doesn't cost the finds.
    EXPECT_EQ(report, "partial Some folders changed or couldn't be read while Sorvel looked. 1");
}

// Five names are offered and three remain. "Code" is a plain file, and "dev" and "repos" are links
// to folders that are already in the list, so suggesting them would search the same place twice.
TEST(DeveloperProjectScannerTest, SuggestedRootsAreTheExistingCodeFoldersOncePerFolder) {
    ScratchFolder t;
    t.folder("Projects");
    t.folder("src");
    t.folder("go/src");
    t.file("Code", "a file, not a folder");
    t.symlink(t / "src", "dev");
    t.symlink(t / "Projects", "repos");
    const auto roots = DeveloperScan::suggestedProjectRoots(FileURL(t.path(), true));
    // The order is not alphabetical: go/src comes after src, and the comparison checks this order
    // too.
    EXPECT_EQ(paths(roots), (std::vector<std::string>{t / "Projects", t / "src", t / "go/src"}));
}

}  // namespace
}  // namespace sorvel
