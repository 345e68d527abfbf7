/*
 * Feeds hand-made findings and running apps to HomeQuitPrompt and checks how it divides them. A
 * finding is ready now, free because its app is closed, cleanable after a quit, or tied to an app
 * that may not be asked. The second test gives the same kind of prompt the outcome of a wait and
 * checks which findings are still cleaned and which apps are reported as left alone. Findings are
 * compared by the last part of their path, so they need distinct names within a test.
 */
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Names = std::vector<std::string>;

JunkCandidate promptFinding(const std::string& name, std::int64_t bytes, std::set<std::string> appsToQuit = {},
                            std::int64_t shared = 0) {
    JunkCandidate c;
    c.url = FileURL("/home/u/Library/Caches/" + name, true);
    c.bytes = bytes;
    c.sharedBytes = shared;
    // Read before the set is moved from on the next line; after the move its content could not be
    // relied on.
    c.canReview = appsToQuit.empty();
    c.appsToQuit = std::move(appsToQuit);
    return c;
}

// The process identifier is built into the app's path, so a test can state the expected location:
// 30 gives /Applications/30.app.
CleanupRunningApp runningPromptApp(std::int32_t pid, std::string name, std::set<std::string> identifiers,
                                   bool canQuit = true) {
    return {pid, std::move(name), std::move(identifiers), canQuit,
            FileURL("/Applications/" + std::to_string(pid) + ".app", true)};
}

Names candidateNames(const std::vector<JunkCandidate>& candidates) {
    Names result;
    for (const auto& c : candidates) result.push_back(c.url.lastPathComponent());
    return result;
}

// The same for lists of pointers, which must be non-null and point to candidates that are still
// alive.
Names candidateNames(const std::vector<const JunkCandidate*>& candidates) {
    Names result;
    for (const auto* c : candidates) result.push_back(c->url.lastPathComponent());
    return result;
}

TEST(HomeQuitPromptTest, SortsFindingsByWhatMustQuit) {
    JunkCandidate needsTool = promptFinding("tool", 9, {"org.browser"});
    // A tool to close keeps this finding out of the lists checked below, even though its app is
    // running and could be asked.
    needsTool.toolsToClose = {"node"};
    const std::vector<JunkCandidate> candidates{
        promptFinding("now", 10, {}, 4),  // net 6
        promptFinding("browser", 50, {"org.browser"}),
        needsTool,  // left out
        promptFinding("closed", 7, {"org.gone"}),
        promptFinding("both", 30, {"org.browser", "org.helper"}, 40),  // net 0
        promptFinding("editor", 50, {"org.editor"}),
        promptFinding("finder", 5, {"com.apple.finder"}),
        promptFinding("dock", 3, {"com.apple.dock"}),
    };
    // The process identifiers are deliberately out of order: Helper, with 40, stands before
    // Browser, with 30, and both carry org.helper.
    const std::vector<CleanupRunningApp> running{
        runningPromptApp(40, "Helper", {"org.helper"}),
        runningPromptApp(30, "Browser", {"org.browser", "org.helper"}),
        runningPromptApp(20, "Editor", {"org.editor"}),
        runningPromptApp(1, "Finder", {"com.apple.finder"}, false),
        runningPromptApp(2, "Dock", {"com.apple.dock"}, false),
    };
    const HomeQuitPrompt prompt(candidates, running);
    EXPECT_EQ(candidateNames(prompt.ready), (Names{"now"}));
    EXPECT_EQ(candidateNames(prompt.closedItems), (Names{"closed"}));
    // Quit items keep the order of the input. The Finder and Dock findings are missing because
    // their apps may not be asked to quit.
    EXPECT_EQ(candidateNames(prompt.quitItems), (Names{"browser", "both", "editor"}));
    // 6 net bytes from "now" (10 less 4 shared) plus 7 from "closed"; what still needs a quit is
    // not counted.
    EXPECT_EQ(prompt.cleanableBytes(), 13);

    // Equal sizes by name; "both" goes to the lowest process identifier that may be asked.
    ASSERT_EQ(prompt.apps.size(), 2u);
    // Browser holds 50 from its own finding and 0 from "both", where 40 shared bytes exceed the
    // size of 30. Helper is left with no finding and so gets no entry.
    EXPECT_EQ(prompt.apps[0],
              (HomeQuitApp{30, "Browser", FileURL("/Applications/30.app", true), {"org.browser", "org.helper"}, 50}));
    EXPECT_EQ(prompt.apps[1].name, "Editor");
    EXPECT_EQ(prompt.apps[1].bytes, 50);

    // Dock comes first although it holds fewer bytes, has the higher process identifier and stands
    // later in both inputs.
    ASSERT_EQ(prompt.protectedApps.size(), 2u);
    EXPECT_EQ(prompt.protectedApps[0].name, "Dock");
    EXPECT_EQ(prompt.protectedApps[1].name, "Finder");
    EXPECT_EQ(prompt.protectedApps[1].bytes, 5);
    // An app that may not be asked counts as skipped from the start and offers no retry.
    EXPECT_TRUE(prompt.protectedApps[1].skipped);
    EXPECT_FALSE(prompt.protectedApps[1].canRetry);
    // Two prompts made from the same input still get different identifiers.
    EXPECT_NE(prompt.id, HomeQuitPrompt(candidates, running).id);
}

TEST(HomeQuitPromptTest, LeftAloneAfterTheQuitWait) {
    const HomeQuitPrompt prompt({promptFinding("now", 1), promptFinding("closed", 2, {"org.gone"}),
                                 promptFinding("browser", 40, {"org.browser"}),
                                 promptFinding("editor", 30, {"org.editor"}), promptFinding("mail", 20, {"org.mail"})},
                                {runningPromptApp(10, "Browser", {"org.browser"}),
                                 runningPromptApp(11, "Editor", {"org.editor"}),
                                 runningPromptApp(12, "Mail", {"org.mail"})});
    struct Case {
        const char* name;
        // These are app identifiers, while the next set holds process identifiers. An app matched
        // here gives a row whose skipped flag is false; one matched in the next set gives a row
        // with the flag true.
        std::set<std::string> skipped;
        std::set<std::int32_t> open;
        Names cleaned;
        std::vector<std::tuple<std::string, bool, std::int64_t>> rows;  // name, skipped, bytes
    };
    // In the second case org.browser is matched by identifier and process 11 is Editor, so their
    // findings of 40 and 30 bytes leave the cleaned list. Mail is in neither set and is cleaned
    // along with the findings that needed no quit.
    const std::vector<Case> cases{
        {"all quit", {}, {}, {"now", "closed", "browser", "editor", "mail"}, {}},
        {"editor kept open, browser did not quit",
         {"org.browser"},
         {11},
         {"now", "closed", "mail"},
         {{"Browser", false, 40}, {"Editor", true, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [cleaned, rows] = prompt.leftAloneApps(c.skipped, c.open);
        EXPECT_EQ(candidateNames(cleaned), c.cleaned);
        std::vector<std::tuple<std::string, bool, std::int64_t>> seen;
        for (const auto& row : rows) {
            seen.emplace_back(row.name, row.skipped, row.bytes);
            EXPECT_TRUE(row.canRetry);
        }
        EXPECT_EQ(seen, c.rows);
    }
}

}  // namespace
}  // namespace sorvel
