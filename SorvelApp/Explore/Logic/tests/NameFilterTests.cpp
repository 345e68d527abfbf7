/*
 * Checks name filtering in three layers: matching one name, collecting the matching nodes of a
 * tree with their ancestors, and running that sweep while the user types. In the runner tests a
 * query first waits on a timer, then the sweep runs, then its result passes through the queued
 * executor. The fixture holds the timers and the queue, so a test can stop between any two stages
 * and change the text or the tree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "SorvelApp/Explore/Logic/ExploreNameFilter.h"
#include "SorvelApp/Explore/Logic/NameFilterRunner.h"
#include "SorvelApp/Explore/Logic/NameMatcher.h"
#include "SorvelApp/Explore/Logic/tests/ExploreTestTree.h"
#include "platform/MainThreadExecutor.h"

namespace sorvel {
namespace {

TEST(NameMatcher, IgnoresCaseAndAccentsAndSpellings) {
    struct Case {
        const char* query;
        const char* name;
        bool matches;
    };
    // A query may match anywhere in a name. Matching straße with STRASSE takes full case folding,
    // which turns ß into two letters; lowercasing alone would not do it. The query in the last row
    // is the replacement character U+FFFD in UTF-8, so it finds the name's invalid byte.
    const Case cases[] = {
        {"resume", "Résumé.pdf", true},
        {"PHOTO", "photos", true},
        {"Résumé", "RESUME.txt", true},
        {"e\xCC\x81t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true},  // decomposed query, precomposed name
        {" ", "two words", true},
        {" ", "oneword", false},
        {"report", "rep", false},
        {"straße", "STRASSE", true},
        {"x", "\xFF\xFE", false},  // invalid bytes read as replacement characters
        {"\xEF\xBF\xBD", "a\xFF", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameMatcher(c.query).matches(c.name), c.matches) << c.query << " in " << c.name;
}

TEST(ExploreNameFilter, KeepsMatchesWithEveryAncestor) {
    test::TreeBuilder tree("/Users/me/Stuff");
    tree.folder("docs");
    tree.folder("docs/old");
    tree.file("docs/old/Résumé.pdf", 10);
    tree.file("docs/notes.txt", 5);
    tree.folder("music");
    tree.file("music/song.mp3", 7);
    const auto store = tree.finish();

    // Ancestors are included so that a tree view can reach the match. Siblings such as
    // docs/notes.txt and the whole music folder stay out.
    const NodeIDSet deep = ExploreNameFilter::matchingNodeIDs(*store, "resume");
    EXPECT_EQ(deep.sortedIDs(),
              (std::vector<NodeID>{0, tree.id("docs"), tree.id("docs/old"), tree.id("docs/old/Résumé.pdf")}));

    // The root's name is the scanned folder's path.
    EXPECT_EQ(ExploreNameFilter::matchingNodeIDs(*store, "users/ME").sortedIDs(), std::vector<NodeID>{0});

    const NodeIDSet none = ExploreNameFilter::matchingNodeIDs(*store, "zzz");
    EXPECT_TRUE(none.empty());
}

// Timers the test fires by hand; the sweep runs at once, its continuation through the queue.
struct ManualScheduling {
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
    int sweeps = 0;
    // Both callbacks capture this object, so it has to stay in place and outlive the runner made
    // from it.
    NameFilterRunner::Scheduling scheduling() {
        return {[this](std::chrono::milliseconds delay, std::function<void()> work) {
                    timers.emplace_back(delay, std::move(work));
                },
                [this](std::function<void()> work) {
                    ++sweeps;
                    work();
                }};
    }
    void fireTimers() {
        // Work that sets a new timer while running adds it to the emptied list, to be fired by the
        // next call. Timers are never cancelled here: a superseded one fires too, and the runner
        // has to ignore it.
        auto due = std::move(timers);
        timers.clear();
        for (auto& [delay, work] : due) work();
    }
};

class NameFilterRunnerTest : public ::testing::Test {
protected:
    NameFilterRunnerTest() {
        test::TreeBuilder tree;
        tree.file("photos.jpg", 3);
        tree.file("notes.txt", 4);
        store = tree.finish();
    }
    // The runner is returned without being moved, as it is constructed directly in the caller's
    // variable. It uses the fixture's members and has to be destroyed before them, which a local
    // variable in a test ensures.
    NameFilterRunner makeRunner() {
        return NameFilterRunner(executor, timers.scheduling(), store,
                                [this](std::int64_t count) { reported.push_back(count); });
    }
    void settle() {
        // One stage sets off the next: a timer starts a sweep, the sweep queues its result, and
        // handling that may set another timer. Several rounds let the chain run out.
        for (int i = 0; i < 4; ++i) {
            executor.runPending();
            timers.fireTimers();
        }
        executor.runPending();
    }

    QueuedExecutor executor;
    ManualScheduling timers;
    Published<std::shared_ptr<NodeStore>> store;
    std::vector<std::int64_t> reported;
};

TEST_F(NameFilterRunnerTest, SweepsOnlyTheLastTextAfterThePauseAndReportsOnce) {
    auto runner = makeRunner();
    runner.setQuery("pho");
    runner.setQuery("photo");
    EXPECT_EQ(timers.timers.size(), 2u);
    EXPECT_EQ(timers.timers[0].first, NameFilterRunner::typingPause);
    EXPECT_EQ(*runner.visibleIDs, nullptr);  // unchanged while typing
    settle();
    // Both timers fired, yet one sweep ran: the timer left from "pho" did nothing.
    EXPECT_EQ(timers.sweeps, 1);
    ASSERT_NE(*runner.visibleIDs, nullptr);
    // Id 0 is the root and 1 is photos.jpg, the first file added.
    EXPECT_EQ(runner.visibleIDs.get()->sortedIDs(), (std::vector<NodeID>{0, 1}));
    EXPECT_EQ(reported, std::vector<std::int64_t>{2});  // the root counts too

    runner.setQuery("nothing here");
    settle();
    ASSERT_NE(*runner.visibleIDs, nullptr);
    // An empty set hides everything, whereas a null pointer means that no filter applies.
    EXPECT_TRUE(runner.visibleIDs.get()->empty());  // empty, not absent

    runner.setQuery("");
    EXPECT_EQ(*runner.visibleIDs, nullptr);  // at once, no pause
    EXPECT_TRUE(timers.timers.empty());
}

TEST_F(NameFilterRunnerTest, DropsResultsForAReplacedTreeOrAChangedText) {
    auto runner = makeRunner();
    runner.setQuery("notes");
    timers.fireTimers();  // the sweep ran; its result waits in the queue
    // A rescan replaces the tree before the result lands.
    test::TreeBuilder other;
    other.folder("a");
    other.file("a/notes.md", 1);
    auto newStore = other.finish();
    // Assigning the published store is enough to start a new sweep for the text already set; the
    // test does not call setQuery again.
    store = newStore;
    EXPECT_EQ(*runner.visibleIDs, nullptr);
    settle();
    ASSERT_NE(*runner.visibleIDs, nullptr);
    // In the new tree these are the root, a and a/notes.md. The old tree's answer would have been
    // 0 and 2, so a stale result would show.
    EXPECT_EQ(runner.visibleIDs.get()->sortedIDs(), (std::vector<NodeID>{0, 1, 2}));

    // The text changes between the sweep and the report: nothing is reported for the old text.
    reported.clear();
    runner.setQuery("a");
    timers.fireTimers();
    executor.runPending();
    runner.setQuery("ab");
    settle();
    // The one report belongs to "ab". A second entry would mean that the count for "a" was still
    // sent after the text had changed.
    EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
}  // namespace sorvel
