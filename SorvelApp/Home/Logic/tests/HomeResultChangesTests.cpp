/*
 * Checks the verdicts HomeResultChanges gives for a whole list of locations against a second,
 * simpler statement of the same rule. That second statement puts the deleted and the touched paths
 * into two PathMatcher sets and asks about one location at a time. Both sides see the same table
 * of paths, so a case needs no hand-written verdicts, but a mistake shared with PathMatcher would
 * not show.
 */
#include "SorvelApp/Home/Logic/Scan/HomeResultChanges.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"

#include "SorvelScanner/Policy/PathMatcher.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Verdict = HomeResultChanges::Verdict;

// The rule as matchers of every path state it: at or beneath a deleted path leaves; overlapping a deleted or
// touched path changed.
Verdict byMatchers(const std::string& path, const HomeResultChanges& changes) {
    PathMatcher deleted;
    PathMatcher touched;
    for (const auto each : changes.deleted) deleted.insert(each);
    for (const auto each : changes.touched) touched.insert(each);
    // Must come before the overlap test: a path at or beneath a deleted one overlaps it too and
    // would otherwise be called changed.
    if (deleted.contains(path)) return Verdict::leaves;
    if (deleted.overlaps(path) || touched.overlaps(path)) return Verdict::changed;
    return Verdict::stays;
}

TEST(HomeResultChanges, EachLocationLeavesChangesOrStaysAsMatchersOfEveryPathWouldSay) {
    const std::string composed = "/h/Caf\xC3\xA9";  // "Café" composed
    const std::string decomposed = "/h/Cafe\xCC\x81";  // the same name decomposed
    // The rows include one path listed twice, names that merely begin alike (app, app-2, ap), a
    // path in other letter case, a trailing slash, a relative path and the root.
    const std::vector<std::string> rows{
        "/x/Caches",
        "/x/Caches/app",
        "/x/Caches/app/sub",
        "/x/Caches/app-2",
        "/x/Caches/ap",
        "/x/Caches/app/sub",
        "/y",
        "/y/inner",
        "/z",
        "/zz",
        "/X/caches/app",
        composed + "/a",
        decomposed,
        "/t/deep/er/one",
        "/t",
        "/u/v/",
        "relative/path",
        "/",
    };
    struct Case {
        const char* name;
        std::vector<std::string> deleted;
        std::vector<std::string> touched;
    };
    // In the second case app and both rows for app/sub leave and /x/Caches is changed, while app-2
    // and ap stay, because a shared beginning of a name is not containment.
    const std::vector<Case> cases{
        {"nothing", {}, {}},
        {"a folder and what it holds go; its parent changed", {"/x/Caches/app"}, {}},
        {"a failed location changed, with what it holds and what holds it", {}, {"/y"}},
        {"a deleted location not itself listed", {"/x/Caches/app/sub/deeper"}, {"/t/deep"}},
        {"deleted and touched at once", {"/y/inner", "/z"}, {"/x/Caches/ap"}},
        {"composed and decomposed names are one", {composed}, {decomposed + "/b"}},
        {"a trailing slash", {"/u/v"}, {"/x/Caches/app-2/"}},
        {"relative paths", {"relative"}, {}},
        {"the root", {}, {"/"}},
        {"the root deleted", {"/"}, {}},
    };
    std::vector<JunkCandidate> locations;
    for (const auto& row : rows) locations.push_back(home_testing::candidate(row, 1));
    for (const auto& each : cases) {
        HomeResultChanges changes;
        for (const auto& path : each.deleted) changes.deleted.push_back(path);
        for (const auto& path : each.touched) changes.touched.push_back(path);
        const auto verdicts = changes.verdicts(locations);
        // Verdicts are matched to rows by index, so a short answer has to stop the test before the
        // loop reads past its end.
        ASSERT_EQ(verdicts.size(), rows.size()) << each.name;
        for (std::size_t index = 0; index < rows.size(); ++index)
            EXPECT_EQ(verdicts[index], byMatchers(rows[index], changes)) << each.name << ": " << rows[index];
    }
}

}  // namespace
}  // namespace sorvel
