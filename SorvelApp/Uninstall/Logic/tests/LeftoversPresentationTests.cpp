/*
 * Checks the leftovers presentation purely as a function of controller state, with no search run
 * and no window. Each test writes the controller's published values directly, derives a
 * presentation through Model::shown, and compares its strings, flags and order. Expected sizes go
 * through byteCountText, the formatter the presentation itself uses, so the tests don't depend on
 * how a byte count is worded.
 */
#include "SorvelApp/Uninstall/Logic/LeftoversPresentation.h"

#include "platform/MainThreadExecutor.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace sorvel {
namespace {

using Content = LeftoversPresentation::Content;
using Paths = std::set<std::string>;

// Builds a leftover whose URL, identifier, location and file mode agree, without touching the
// disk. For example "org.gone", "Preferences", false gives
// /home/u/Library/Preferences/org.gone.plist as a regular file. The same identifier with two
// locations gives two paths that fall into one group.
AppLeftover appLeftover(const std::string& id, const std::string& location = "Caches", bool folder = true,
                        std::int64_t size = 0) {
    FileIdentity identity;
    identity.mode = folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    identity.size = size;
    const std::string name = folder ? id : id + ".plist";
    return {FileURL("/home/u/Library/" + location + "/" + name, folder), id, location, identity};
}

// A controller that never searches: each case sets its published state directly.
struct Model {
    // Declared before the controller because members are constructed in order and the controller's
    // constructor is handed this executor; it is also destroyed after the controller.
    QueuedExecutor executor;
    AppLeftoversController controller{FileURL("/home/u", true), {}, executor, [] {
                                          AppLeftoversController::Environment environment;
                                          // Drops the work instead of running it, so no background
                                          // result can overwrite the state a test has set.
                                          environment.background = [](std::function<void()>) {};
                                          environment.runningOwners = [] { return Paths{}; };
                                          return environment;
                                      }()};

    // A finished search that found `items`, measured as `sizes` says.
    void checked(std::vector<AppLeftover> items, std::map<std::string, std::int64_t> sizes) {
        // Loading, measuring, the selection, partial and failureReasons stay as they were, so a
        // test can set them separately or call this again with another list.
        controller.items.set(std::move(items));
        controller.sizes.set(std::move(sizes));
        controller.checked.set(true);
    }
    LeftoversPresentation shown(bool busy = false) const { return LeftoversPresentation::make(controller, busy); }
};

// Each row of the table puts a fresh controller into one state and names the content, failure line
// and presence of a summary expected from it.
TEST(LeftoversPresentation, ContentFollowsTheSearch) {
    const auto one = appLeftover("org.gone.one");
    struct Case {
        const char* name;
        std::function<void(AppLeftoversController&)> state;
        Content content;
        std::string failure;
        bool summary;
    };
    const Case cases[] = {
        {"never checked and idle", [](auto&) {}, Content::searching, "", false},
        {"loading over an old list",
         [&](auto& c) {
             c.items.set({one});
             c.checked.set(true);
             c.loading.set(true);
         },
         // The old list's figures are not the new one's: no summary until it is measured.
         Content::searching, "", false},
        {"checked, nothing found", [](auto& c) { c.checked.set(true); }, Content::empty, "", false},
        {"measuring",
         [&](auto& c) {
             // checked stays false here, so this case shows that a running measurement alone is
             // enough to leave the searching state and show the list.
             c.items.set({one});
             c.measuring.set(true);
         },
         Content::groups, "", true},
        {"failed", [](auto& c) { c.searchFailure.set(AppLeftoversController::SearchFailure::failed); },
         Content::searchFailed, LeftoversPresentation::searchFailed, false},
        {"cancelled over an old list",
         [&](auto& c) {
             // With items present the failure doesn't replace the list: the content stays groups
             // and the cancelled line appears as well.
             c.items.set({one});
             c.searchFailure.set(AppLeftoversController::SearchFailure::cancelled);
         },
         Content::groups, LeftoversPresentation::searchCancelled, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new model for each case keeps the flags of one state from leaking into the next.
        Model model;
        entry.state(model.controller);
        const auto shown = model.shown();
        EXPECT_EQ(shown.content, entry.content);
        EXPECT_EQ(shown.searchFailure, entry.failure);
        EXPECT_EQ(shown.summary.has_value(), entry.summary);
        // No select-all button without a list, or while the search spinner shows.
        EXPECT_EQ(shown.selectAllTitle.has_value(), entry.summary && entry.content == Content::groups);
    }
}

// Every table case lists its items in the reverse of the expected order, so input order alone
// can't make it pass.
TEST(LeftoversPresentation, GroupsLargestFirstThenByIdentifier) {
    struct Case {
        const char* name;
        std::vector<AppLeftover> items;
        std::map<std::string, std::int64_t> sizes;
        std::vector<std::string> order;
    };
    const auto small = appLeftover("org.small");
    const auto large = appLeftover("org.large");
    const auto alpha = appLeftover("org.alpha");
    const auto beta = appLeftover("org.beta");
    // Differs from the next identifier only in case. The two must stay separate groups, and with
    // equal sizes the comparison of identifiers decides their order.
    const auto upper = appLeftover("ORG.same");
    const auto lower = appLeftover("org.same");
    // By identifier this would sort before org.small, so the expected second place can only come
    // from its missing size.
    const auto unmeasured = appLeftover("org.aaa.unmeasured");
    const Case cases[] = {
        {"by size",
         {small, large},
         {{small.url.path, 300'000'000}, {large.url.path, 1'200'000'000}},
         {"org.large", "org.small"}},
        {"equal sizes by identifier",
         {beta, alpha},
         {{alpha.url.path, 5}, {beta.url.path, 5}},
         {"org.alpha", "org.beta"}},
        {"upper case first", {lower, upper}, {{lower.url.path, 5}, {upper.url.path, 5}}, {"ORG.same", "org.same"}},
        {"unmeasured counts nothing", {unmeasured, small}, {{small.url.path, 1}}, {"org.small", "org.aaa.unmeasured"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Model model;
        model.checked(entry.items, entry.sizes);
        std::vector<std::string> order;
        for (const auto& group : model.shown().groups) order.push_back(group.id);
        EXPECT_EQ(order, entry.order);
    }

    // One group keeps the finder's order of its leftovers and the plural key.
    Model model;
    const auto cache = appLeftover("org.gone");
    const auto preferences = appLeftover("org.gone", "Preferences", false, 7);
    model.checked({cache, preferences}, {{cache.url.path, 10}, {preferences.url.path, 7}});
    // Copied by value on purpose: at(0) returns a reference into a temporary presentation that is
    // gone after this statement.
    const auto group = model.shown().groups.at(0);
    EXPECT_EQ(group.subtitle, "No current owner found · 2 locations");
    EXPECT_EQ(group.size, byteCountText(17));
    ASSERT_EQ(group.rows.size(), 2u);
    EXPECT_EQ(group.rows[0].path, cache.url.path);
    EXPECT_EQ(LeftoversPresentation::rowCheckLabel(group.rows[1]), "Select org.gone.plist in Preferences");
    // Replaces both the list and the sizes. The group still appears with nothing measured, and its
    // subtitle and the summary turn singular.
    model.checked({cache}, {});
    EXPECT_EQ(model.shown().groups.at(0).subtitle, "No current owner found · 1 location");
    EXPECT_TRUE(model.shown().summary.value_or("").starts_with("1 app group · ")) << model.shown().summary.value_or("");
}

// One model serves all the cases, so each iteration sets both flags and nothing carries over from
// the case before. org.two never gets a size, which is why the settled summary counts only the 3
// bytes of org.one.
TEST(LeftoversPresentation, TheSummaryShowsNoFigureBeforeTheSizesSettle) {
    Model model;
    const auto one = appLeftover("org.one");
    const auto two = appLeftover("org.two");
    model.checked({one, two}, {{one.url.path, 3}});
    const struct {
        bool loading, measuring;
        std::optional<std::string> summary;
    } cases[] = {
        {false, true, "2 app groups · measuring sizes…"},
        {true, false, std::nullopt},  // listing again: the groups may change too
        {false, false,
         "2 app groups · " + byteCountText(3) + " available · 0 selected · " + byteCountText(0) + " selected"},
    };
    for (const auto& entry : cases) {
        model.controller.loading.set(entry.loading);
        model.controller.measuring.set(entry.measuring);
        EXPECT_EQ(model.shown().summary, entry.summary) << entry.loading << entry.measuring;
    }
}

// Three groups with one leftover each, of which only org.ready can be acted on; the other two are
// held back by a partial read and by a failure reason.
TEST(LeftoversPresentation, SelectAllActsOnReadyLeftoversOnly) {
    Model model;
    const auto ready = appLeftover("org.ready");
    const auto partial = appLeftover("org.partial");
    const auto failed = appLeftover("org.failed");
    model.checked({ready, partial, failed}, {{ready.url.path, 3}, {partial.url.path, 2}, {failed.url.path, 1}});
    model.controller.partial.set({partial.url.path});
    model.controller.failureReasons.set({{failed.url.path, "Not deleted: busy."}});
    // The selection starts with a path that is not ready, to show that neither selecting all nor
    // clearing touches it.
    model.controller.selected.set({failed.url.path});

    auto shown = model.shown();
    // The number counts the groups listed, not the ready ones: three groups here, though only one
    // path is ready.
    EXPECT_EQ(shown.selectAllTitle, "Select all 3 apps");
    EXPECT_FALSE(shown.selectAllClears);
    EXPECT_TRUE(shown.selectAllEnabled);
    EXPECT_EQ(shown.readyPaths, Paths{ready.url.path});
    const auto all = LeftoversPresentation::toggledSelectAll(model.controller.selected.get(), shown.readyPaths, false);
    EXPECT_EQ(all, (Paths{ready.url.path, failed.url.path}));
    // Stores the result as the screen would have to, since toggledSelectAll only returns a new
    // set.
    model.controller.selected.set(all);

    shown = model.shown();
    EXPECT_EQ(shown.selectAllTitle, LeftoversPresentation::clearSelection);
    // The partly read and the failed leftover are listed but not available.
    EXPECT_EQ(shown.summary,
              "3 app groups · " + byteCountText(3) + " available · 1 selected · " + byteCountText(3) + " selected");
    // Two paths are selected by now, but the failed one is not counted, so the title says 1.
    EXPECT_EQ(shown.deleteTitle, "Delete 1 permanently");
    EXPECT_TRUE(shown.deleteEnabled);
    // Clearing leaves the selection of what is not ready.
    EXPECT_EQ(LeftoversPresentation::toggledSelectAll(all, shown.readyPaths, true), Paths{failed.url.path});

    Model single;
    single.checked({ready}, {{ready.url.path, 3}});
    EXPECT_EQ(single.shown().selectAllTitle, "Select all 1 app");

    // Locked while the engine runs or sizes still arrive.
    EXPECT_FALSE(model.shown(true).selectAllEnabled);
    // Measuring with checked false is not searching, so the select-all button still exists; only
    // its enabled flag drops, together with delete and check again.
    model.controller.measuring.set(true);
    model.controller.checked.set(false);
    shown = model.shown();
    EXPECT_FALSE(shown.selectAllEnabled);
    EXPECT_FALSE(shown.deleteEnabled);
    EXPECT_FALSE(shown.checkAgainEnabled);
}

// With a list but no selection the delete texts still show a zero count and size, and only the
// enabled flag holds the button back. The last two checks change nothing but the busy flag.
TEST(LeftoversPresentation, NothingSelectedShowsZeroAndCannotDelete) {
    Model model;
    const auto one = appLeftover("org.one");
    model.checked({one}, {{one.url.path, 3}});
    const auto shown = model.shown();
    EXPECT_EQ(shown.deleteBarText, "0 selected · " + byteCountText(0));
    EXPECT_EQ(shown.deleteTitle, "Delete 0 permanently");
    EXPECT_FALSE(shown.deleteEnabled);
    EXPECT_FALSE(shown.showsFailureRow);
    EXPECT_TRUE(shown.checkAgainEnabled);
    EXPECT_FALSE(model.shown(true).checkAgainEnabled);
    EXPECT_TRUE(model.shown(true).showsCleanupProgress);
}

TEST(LeftoversPresentation, GroupBoxTicksWithItsReadyLeftovers) {
    Model model;
    const auto ready = appLeftover("org.mixed", "Caches");
    const auto partial = appLeftover("org.mixed", "Application Support");
    // Selected below but given no size, which is all that sets it apart from the ready leftover
    // and so what makes it not ready.
    const auto lonely = appLeftover("org.unready", "Caches");
    model.checked({ready, partial, lonely}, {{ready.url.path, 4}, {partial.url.path, 4}});
    model.controller.partial.set({partial.url.path});
    model.controller.selected.set({ready.url.path, lonely.url.path});

    const auto groups = model.shown().groups;
    ASSERT_EQ(groups.size(), 2u);
    // org.mixed comes first because org.unready has no measured bytes; the indices used below rely
    // on that order.
    const auto& mixed = groups[0];
    EXPECT_TRUE(mixed.ticked);
    EXPECT_TRUE(mixed.enabled);
    EXPECT_EQ(mixed.readyPaths, Paths{ready.url.path});
    // Rows keep the controller's order, so index 1 is the partly read leftover. It is neither
    // selected nor ready, and the group is ticked all the same because only ready paths count.
    EXPECT_FALSE(mixed.rows[1].ticked);
    EXPECT_FALSE(mixed.rows[1].enabled);
    // Selected but not ready: shown ticked, box off, group never ticked.
    const auto& unready = groups[1];
    EXPECT_FALSE(unready.ticked);
    EXPECT_FALSE(unready.enabled);
    EXPECT_TRUE(unready.rows[0].ticked);
    EXPECT_FALSE(unready.rows[0].enabled);
    EXPECT_EQ(unready.rows[0].size, "…");
    // Unticking the group takes out its own ready path and leaves the other group's selected path
    // in place.
    EXPECT_EQ(LeftoversPresentation::toggledGroup(model.controller.selected.get(), mixed.readyPaths, false),
              Paths{lonely.url.path});
    EXPECT_FALSE(model.shown(true).groups[0].enabled);
}

// Sets overlapping conditions on a single leftover to pin down which note wins, and that a
// protected item's note is not marked as a problem.
TEST(LeftoversPresentation, OneNotePerRowInItsOrder) {
    struct Case {
        const char* name;
        bool reason, partial, isProtected;
        std::optional<std::string> note;
        bool problem;
    };
    const Case cases[] = {
        {"reason over partial", true, true, false, "Not deleted: An app is using it.", true},
        {"partial over protected", false, true, true, LeftoversPresentation::partialNote, true},
        {"protected", false, false, true, LeftoversPresentation::protectedNote, false},
        {"none", false, false, false, std::nullopt, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Model model;
        const auto one = appLeftover("org.one");
        model.checked({one}, {{one.url.path, 3}});
        if (entry.reason) model.controller.failureReasons.set({{one.url.path, "Not deleted: An app is using it."}});
        if (entry.partial) model.controller.partial.set({one.url.path});
        // Copied into a local so that the lambda stored in the controller holds its own value and
        // no reference to the table entry.
        const bool isProtected = entry.isProtected;
        model.controller.isProtected = [isProtected](const FileURL&) { return isProtected; };
        const auto shown = model.shown();
        const auto& row = shown.groups.at(0).rows.at(0);
        EXPECT_EQ(row.note, entry.note);
        EXPECT_EQ(row.noteIsProblem, entry.problem);
        // Any of the three conditions both adds a note and locks the box, so in these cases a row
        // is enabled exactly when it has no note.
        EXPECT_EQ(row.enabled, entry.note == std::nullopt);
        // Only a recorded failure reason raises the screen-wide failure line; a partial read or
        // protection stays a matter of its row.
        EXPECT_EQ(shown.showsFailureRow, entry.reason);
    }
}

}  // namespace
}  // namespace sorvel
