/*
 * Checks how a developer finding gets its readiness from its parts, what can then be removed or
 * preselected, and how it changes after a cleanup. Small builders make parts that are removable,
 * held back or waiting for a tool, and finding() passes them through DeveloperScan::readiness as
 * it assembles the finding. Most tests run a table of named cases, with SCOPED_TRACE putting the
 * case name into a failure. The expected texts are compared word for word, so a change of wording
 * in the scanner has to be made here too. The last test covers the scan's progress stages and the
 * tools listed in its result.
 */
#include "SorvelScanner/Developer/DeveloperFinding.h"
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/Developer/DeveloperScanProgress.h"
#include "SorvelScanner/Developer/DeveloperScanResult.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using Readiness = DeveloperFinding::Readiness;
using Parts = std::vector<JunkCandidate>;

const std::string base = "/home/u/.gradle/caches";
const std::string nothingText = "Nothing here can be removed right now.";
const std::string mustStay = "Some files here must stay.";
const std::string quitApp = "Quit the app that uses it, then scan again.";
const std::string changed = "This location changed. Review it again before cleanup.";

// A part below the finding's folder, removable unless changed afterwards.
JunkCandidate part(const std::string& name, std::int64_t bytes = 100) {
    // An empty name puts the part at the base folder itself, which the cleanup test uses for its
    // recheck candidate.
    JunkCandidate c;
    c.url = FileURL(name.empty() ? base : base + "/" + name, true);
    c.bytes = bytes;
    c.evidence = "Gradle build cache";
    c.canReview = true;
    return c;
}

// Takes the part by value, so a case can alter its own copy inside a table initialiser without
// touching another case.
JunkCandidate with(JunkCandidate c, const std::function<void(JunkCandidate&)>& change) {
    change(c);
    return c;
}

// Leaving out the reason gives a part that is held back with no text, which is how the cases reach
// the fallback messages.
JunkCandidate held(const std::string& name, std::optional<std::string> reason = std::nullopt) {
    return with(part(name), [&](JunkCandidate& c) {
        c.canReview = false;
        c.blockReason = std::move(reason);
    });
}

// The names go in as a std::set, so they are sorted whatever order a case lists them in; the
// joined messages expected below depend on that.
JunkCandidate tools(const std::string& name, std::set<std::string> names, std::int64_t bytes = 100) {
    return with(part(name, bytes), [&](JunkCandidate& c) {
        c.canReview = false;
        c.toolsToClose = std::move(names);
    });
}

DeveloperFinding finding(Parts parts, DeveloperStorageKind kind = DeveloperStorageKind::rebuilds) {
    DeveloperFinding f;
    f.url = FileURL(base, true);
    f.ruleID = "gradle.caches";
    f.tool = DeveloperTool::android;
    f.kind = kind;
    f.name = "Gradle caches";
    f.parts = std::move(parts);
    // Computed from f.parts because the parameter has already been moved from. The bytes field is
    // not set here, so a test that needs a starting size must assign it.
    f.readiness = DeveloperScan::readiness(f.parts);
    return f;
}

TEST(DeveloperFindingTest, ReadinessFollowsTheParts) {
    struct Case {
        const char* name;
        Parts parts;
        Readiness expected;
    };
    // Two fallback texts are at work: a held-back part without a reason gives mustStay when
    // another part is removable, but nothingText when none is. In the row with a, b and c, the
    // missing reason of a is not replaced by "In use." from c. Empty parts neither count as
    // removable nor hold anything back, yet a part waiting for a tool counts even at 0 bytes.
    const std::vector<Case> cases{
        {"no parts", {}, Readiness::blocked(nothingText)},
        {"only part has no bytes", {part("a", 0)}, Readiness::blocked(nothingText)},
        {"one removable part", {part("a")}, Readiness::ready()},
        {"an empty part is never held back",
         {part("a"), with(held("b", "Locked."), [](JunkCandidate& c) { c.bytes = 0; }), part("c")},
         Readiness::ready()},
        {"held back without a reason", {part("a"), held("b")}, Readiness::partlyReady(mustStay)},
        {"only the first held-back part counts",
         {held("a"), part("b"), held("c", "In use.")},
         Readiness::partlyReady(mustStay)},
        {"partly measured keeps its reason",
         {part("a"), with(part("b"),
                          [](JunkCandidate& c) {
                              // canReview stays true here, so the row shows that a removable part
                              // which was read incompletely still lowers the finding from ready to
                              // partly ready.
                              c.blockReason = "Read in part.";
                              c.scanPartial = true;
                          })},
         Readiness::partlyReady("Read in part.")},
        {"storage details hold back",
         {part("a"), with(part("b"), [](JunkCandidate& c) { c.details = StorageDetails{}; })},
         Readiness::partlyReady(mustStay)},
        {"something to quit wins over a reason before it",
         {held("a", "Locked."), tools("b", {"gradle"})},
         Readiness::waiting("gradle is running. Quit it, then scan again.")},
        {"a waiting part counts whatever its size",
         {held("a", "Locked."), tools("b", {"java"}, 0)},
         Readiness::waiting("java is running. Quit it, then scan again.")},
        {"first reason blocks",
         {part("a", 0), held("b", "First."), held("c", "Second.")},
         Readiness::blocked("First.")},
        {"held back without any reason", {held("a"), held("b")}, Readiness::blocked(nothingText)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeveloperScan::readiness(c.parts), c.expected);
    }
}

TEST(DeveloperFindingTest, ReadinessEqualityComparesTextsOnlyWhereCarried) {
    EXPECT_EQ(Readiness::blocked("a"), Readiness::blocked("a"));
    EXPECT_NE(Readiness::blocked("a"), Readiness::blocked("b"));
    EXPECT_NE(Readiness::blocked("a"), Readiness::waiting("a"));
    // Ready carries no text, so a stray one must not make two ready values differ.
    EXPECT_EQ(Readiness::ready(), (Readiness{Readiness::Case::ready, "ignored"}));
    EXPECT_NE(Readiness::ready(), Readiness::lookOnly());
    // A default-made readiness is blocked, so a finding whose readiness was not set does not count
    // as cleanable.
    EXPECT_EQ(Readiness{}, Readiness::blocked(nothingText));
}

TEST(DeveloperFindingTest, WaitingReasonNamesAtMostThreeTools) {
    struct Case {
        const char* name;
        JunkCandidate part;
        std::string expected;
    };
    // These parts name an app to quit but no tool, so the message comes from the part's own
    // reason, or from the general quitApp text when it has none.
    const auto apps = [](std::optional<std::string> reason) {
        return with(held("a", std::move(reason)), [](JunkCandidate& c) { c.appsToQuit = {"com.example.ide"}; });
    };
    // With four tools the sorted order is Android Studio, Docker, Gradle, Xcode, and the message
    // stops after the third, so Xcode is left out. One name takes "is" and "it", several take
    // "are" and "them".
    const std::vector<Case> cases{
        {"one tool", tools("a", {"Docker"}), "Docker is running. Quit it, then scan again."},
        {"two tools", tools("a", {"java", "gradle"}), "gradle, java are running. Quit them, then scan again."},
        {"four tools", tools("a", {"Xcode", "Gradle", "Docker", "Android Studio"}),
         "Android Studio, Docker, Gradle are running. Quit them, then scan again."},
        {"tools win over a reason", with(tools("a", {"node"}), [](JunkCandidate& c) { c.blockReason = "Locked."; }),
         "node is running. Quit it, then scan again."},
        {"apps with a reason", apps("Quit Studio first."), "Quit Studio first."},
        {"apps without a reason", apps(std::nullopt), quitApp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeveloperScan::waitingReason(c.part), c.expected);
    }
}

TEST(DeveloperFindingTest, CleanableBytesAndPreselection) {
    struct Case {
        const char* name;
        DeveloperFinding finding;
        bool canClean;
        bool selected;
        std::int64_t removableBytes;
        std::size_t removableParts;
    };
    // The change is applied after finding() has worked out the readiness, so a case can force a
    // state its parts would not give, such as ready with nothing removable.
    const auto shaped = [](DeveloperFinding f, const std::function<void(DeveloperFinding&)>& change) {
        change(f);
        return f;
    };
    using Kind = DeveloperStorageKind;
    // Shared bytes are subtracted per part and clamped at both ends: 100 less 150 gives 0, 50 with
    // a shared size of -5 stays 50, and 80 less 30 gives 50, which makes 100. The managed row
    // still reports 100 removable bytes although it cannot be cleaned, so the size alone does not
    // tell whether cleanup is allowed.
    const std::vector<Case> cases{
        {"rebuilds, ready", finding({part("a")}), true, true, 100, 1},
        {"downloads, ready", finding({part("a")}, Kind::downloads), true, true, 100, 1},
        {"logs, ready", finding({part("a")}, Kind::logs), true, true, 100, 1},
        {"dependencies are never preselected", finding({part("a")}, Kind::dependencies), true, false, 100, 1},
        {"review is cleanable, not preselected", finding({part("a")}, Kind::review), true, false, 100, 1},
        {"managed never cleanable", finding({part("a")}, Kind::managed), false, false, 100, 1},
        {"project finding", shaped(finding({part("a")}), [](DeveloperFinding& f) { f.projectID = "/home/u/app"; }),
         true, false, 100, 1},
        {"partly ready", finding({part("a"), held("b")}), true, false, 100, 1},
        {"waiting", finding({tools("a", {"gradle"}), part("b", 0)}), false, false, 0, 0},
        {"blocked", finding({held("a", "Locked.")}), false, false, 0, 0},
        {"look only, whatever its parts",
         shaped(finding({part("a")}), [](DeveloperFinding& f) { f.readiness = Readiness::lookOnly(); }), false, false,
         0, 0},
        {"ready but nothing removable",
         shaped(finding({held("a")}), [](DeveloperFinding& f) { f.readiness = Readiness::ready(); }), false, false, 0,
         0},
        {"shared bytes",
         finding({with(part("a", 100), [](JunkCandidate& c) { c.sharedBytes = 150; }),
                  with(part("b", 50), [](JunkCandidate& c) { c.sharedBytes = -5; }),
                  with(part("c", 80), [](JunkCandidate& c) { c.sharedBytes = 30; })}),
         true, true, 100, 3},
        {"huge sizes saturate", finding({part("a", std::numeric_limits<std::int64_t>::max()), part("b", 10)}), true,
         true, std::numeric_limits<std::int64_t>::max(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.finding.canClean(), c.canClean);
        EXPECT_EQ(c.finding.selectedByDefault(), c.selected);
        EXPECT_EQ(c.finding.removableBytes(), c.removableBytes);
        EXPECT_EQ(c.finding.removableParts().size(), c.removableParts);
    }
}

TEST(DeveloperFindingTest, UpdatingAfterCleanup) {
    struct Kept {
        std::string name;
        bool invalidated;
        bool operator==(const Kept&) const = default;
    };
    struct Expected {
        std::vector<Kept> parts;
        std::int64_t bytes;
        Readiness readiness;
    };
    struct Case {
        const char* name;
        Parts parts;
        std::vector<std::string> deleted, affected;  // below the finding's folder; "" is the folder itself
        // Empty when the finding is expected to disappear, because its folder or every one of its
        // parts was deleted.
        std::optional<Expected> expected;
    };
    const auto two = Parts{part("a", 100), part("b", 40)};
    // Deleted paths take parts out, while affected paths keep them but hold them back until
    // another scan. A part named in both lists is gone, as the "one of two parts deleted" row
    // shows. A match also works through the hierarchy: deleting a parent folder removes the
    // finding, and touching a/deep/file invalidates part a.
    const std::vector<Case> cases{
        {"folder deleted", two, {""}, {""}, std::nullopt},
        {"folder deleted from above", two, {"/home/u/.gradle"}, {}, std::nullopt},
        {"every part deleted", two, {"a", "b"}, {"a", "b"}, std::nullopt},
        {"one of two parts deleted", two, {"a"}, {"a"}, Expected{{{"b", false}}, 40, Readiness::ready()}},
        {"only part touched", {part("a", 100)}, {}, {"a"}, Expected{{{"a", true}}, 100, Readiness::blocked(changed)}},
        {"touched below the part",
         {part("a", 100)},
         {},
         {"a/deep/file"},
         Expected{{{"a", true}}, 100, Readiness::blocked(changed)}},
        {"one touched, one untouched",
         two,
         {},
         {"a"},
         Expected{{{"a", true}, {"b", false}}, 140, Readiness::partlyReady(changed)}},
        {"nothing matches", two, {"c"}, {"c"}, Expected{{{"a", false}, {"b", false}}, 140, Readiness::ready()}},
        {"case is kept", two, {"A"}, {"B"}, Expected{{{"a", false}, {"b", false}}, 140, Readiness::ready()}},
        {"composed and decomposed names match",
         {part("caf\xC3\xA9", 10), part("b", 40)},
         {"cafe\xCC\x81"},
         {},
         Expected{{{"b", false}}, 40, Readiness::ready()}},
    };
    const auto matcher = [](const std::vector<std::string>& names) {
        PathMatcher m;
        // An absolute name is used as it stands, which lets a case point above the finding's
        // folder; an empty one means the folder itself.
        for (const auto& n : names) m.insert(n.starts_with('/') ? n : n.empty() ? base : base + "/" + n);
        return m;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeveloperFinding original = finding(c.parts);
        original.recheckCandidate = part("");
        const auto updated = original.updatingAfterCleanup(matcher(c.deleted), matcher(c.affected));
        // ASSERT rather than EXPECT, because the lines below dereference both optionals. A
        // mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(updated.has_value(), c.expected.has_value());
        if (!updated) continue;
        std::vector<Kept> kept;
        for (const auto& p : updated->parts) {
            // Cuts off the base path and its slash, so each part must lie below the base; a part
            // at the base itself would make substr throw. Treating a part that cannot be reviewed
            // as invalidated works because every case starts with removable parts.
            kept.push_back({p.url.path.substr(base.size() + 1), !p.canReview});
            if (!p.canReview) {
                EXPECT_EQ(p.blockReason, changed);
                EXPECT_TRUE(p.scanPartial);
            }
        }
        EXPECT_EQ(kept, c.expected->parts);
        // finding() left the size unset, so the expected 140 or 40 has to come from adding up the
        // remaining parts.
        EXPECT_EQ(updated->bytes, c.expected->bytes);
        EXPECT_EQ(updated->readiness, c.expected->readiness);
        EXPECT_EQ(updated->id(), original.id());
        EXPECT_TRUE(updated->recheckCandidate.has_value());
    }
}

TEST(DeveloperFindingTest, FindingWithoutPartsTouchedByACleanupIsBlocked) {
    DeveloperFinding empty = finding({});
    empty.bytes = 5000;  // a look-only size stays
    empty.readiness = Readiness::lookOnly();
    // With no parts to mark, the touched folder itself must block the finding. The size is kept at
    // 5000 instead of being recomputed from an empty list, which would give 0.
    const auto updated = empty.updatingAfterCleanup(PathMatcher{"/home/u/other"}, PathMatcher{base});
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->readiness, Readiness::blocked(changed));
    EXPECT_EQ(updated->bytes, 5000);
    EXPECT_TRUE(updated->parts.empty());
}

TEST(DeveloperFindingTest, ProgressStagesAndResultTools) {
    using Stage = DeveloperScanProgress::Stage;
    // Each stage must survive the trip to its text and back; the checks after the loop show that
    // parsing is exact, refusing a different case or a leading space.
    for (Stage stage : {Stage::locating, Stage::projects, Stage::measuring, Stage::finishing})
        EXPECT_EQ(developerScanStage(rawValue(stage)), stage);
    EXPECT_EQ(rawValue(Stage::projects), "projects");
    EXPECT_EQ(developerScanStage("Measuring"), std::nullopt);
    EXPECT_EQ(developerScanStage(" finishing"), std::nullopt);
    EXPECT_EQ(DeveloperScanProgress{Stage::measuring},
              (DeveloperScanProgress{Stage::measuring, 0, 0, 0, std::nullopt}));
    EXPECT_NE(DeveloperScanProgress{Stage::measuring}, (DeveloperScanProgress{Stage::measuring, 0, 0, 0, "Gradle"}));

    DeveloperScanResult result;
    EXPECT_TRUE(result.findings.empty() && result.commands.empty() && result.toolsFound.empty());
    EXPECT_EQ(result.foldersSearched, 0);
    EXPECT_TRUE(result.toolsWithFindings().empty());
    DeveloperFinding project = finding({part("a")});
    project.tool.reset();
    DeveloperFinding node = finding({part("a")});
    node.tool = DeveloperTool::node;
    // Two findings share the android tool and the project finding has none, so four findings give
    // a set of two tools.
    result.findings = {finding({part("a")}), project, node, finding({})};
    EXPECT_EQ(result.toolsWithFindings(), (std::set<DeveloperTool>{DeveloperTool::android, DeveloperTool::node}));
}

}  // namespace
}  // namespace sorvel
