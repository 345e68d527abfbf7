/*
 * Drives one ExploreScreenController through its setters and checks its observable properties, the
 * features it reports to telemetry and the menu actions it hands on. Each test starts without a
 * tree. Calling scan() fills the session's store, and until then the content key is "empty" and
 * actions have no effect. The name filter works inline, so a query counts as soon as setQuery
 * returns, whereas posted notifications wait in the executor until runPending or a similar step
 * runs them. Selection lives in the session's ScanNavigation, which the controller and the tests
 * both use.
 */
#include "SorvelApp/Explore/Logic/ExploreScreenController.h"

#include "SorvelApp/Explore/Logic/NameFilterRunner.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace sorvel {
namespace {

// The screen's controller over a scanned folder of the temporary home: its name filter runs at once, and what it
// hands to the Item menu's actions is recorded.
class ExploreScreenControllerTest : public session_testing::ScannedTreeTest {
protected:
    // The order matters: the filter is built from the session's store, and the screen from the
    // session and the filter. The files are written first so that a later scan finds them.
    void SetUp() override {
        session_testing::writeFile(root + "/docs/notes.txt", 4'000);
        session_testing::writeFile(root + "/photo.jpg", 9'000);
        session = makeSession(false);
        // Both callbacks run their work on the spot and the first ignores its delay, so a test can
        // check the result of a query on the next line without waiting.
        filter.emplace(
            executor,
            NameFilterRunner::Scheduling{[](std::chrono::milliseconds, std::function<void()> work) { work(); },
                                         [](std::function<void()> work) { work(); }},
            session->store, nullptr);
        // `act` just records its arguments, so a test can send even the trash action through it
        // without losing a file.
        screen.emplace(ExploreScreenController::Services{
            .session = *session,
            .navigation = session->navigation,
            .filter = *filter,
            .telemetry = telemetry,
            .defaults = defaults,
            .notifications = notifications,
            .home = FileURL(home.home, true),
            .act = [this](ItemMenuAction action, NodeID id,
                          const FileURL& url) { acted.emplace_back(action, id, url.path); },
        });
    }

    // Takes things down in the reverse order of SetUp, so the screen goes before the filter and
    // session it was given.
    void TearDown() override {
        screen.reset();
        filter.reset();
        session.reset();
    }

    // Declared before `screen`, so it is constructed earlier and destroyed later than the
    // controller that is handed it.
    NotificationCenter notifications{executor};
    std::optional<NameFilterRunner> filter;
    std::optional<ExploreScreenController> screen;
    // One entry for each call of `act`, in call order: the action, the node and the path of the
    // URL passed along.
    std::vector<std::tuple<ItemMenuAction, NodeID, std::string>> acted;
};

TEST_F(ExploreScreenControllerTest, EachChangeOfTheScreensStateIsReportedOnceAndRepeatsAreNot) {
    ExploreScreenController& s = *screen;
    int changes = 0;
    const Subscription mode = s.exploreMode.observeChanges([&](ExploreMode) { ++changes; });
    // These are the values the screen starts with, so setting them again reports no feature and
    // does not wake the mode's observer.
    s.setExploreMode(ExploreMode::treemap);
    s.setSortKey(OutlineSortKey::size);
    s.setShowKinds(false);
    EXPECT_TRUE(featureActions().empty());
    EXPECT_EQ(changes, 0);

    // Five calls give four reports: the repeated list mode is dropped, the sort key reports
    // "sort", and switching the kinds on and off reports "filter" each time. The mode's observer
    // runs once, for the step from treemap to list.
    s.setExploreMode(ExploreMode::list);
    s.setExploreMode(ExploreMode::list);
    s.setSortKey(OutlineSortKey::name);
    s.setShowKinds(true);
    s.setShowKinds(false);
    EXPECT_EQ(featureActions(), (std::vector<std::string>{"filter", "sort", "filter", "filter"}));
    EXPECT_EQ(changes, 1);

    // Get Info and the preview report only their appearing: not a second node while one is up, nor the closing.
    analytics.events.clear();
    // Node 3 opens the panel and reports "inspect", node 4 replaces it silently and nullopt closes
    // it. Opening 3 again reports the second "inspect", and the dismissal leaves the property
    // empty.
    s.setGetInfoNodeID(3);
    s.setGetInfoNodeID(4);
    s.setGetInfoNodeID(std::nullopt);
    s.setGetInfoNodeID(3);
    s.getInfoDismissed();
    // The same pattern for the preview: /a reports, /b replaces it, the dismissal closes it and /a
    // reports again. It is left open, so the URL checked at the end is /a.
    s.setPreviewURL(FileURL("/a"));
    s.setPreviewURL(FileURL("/b"));
    s.previewDismissed();
    s.setPreviewURL(FileURL("/a"));
    EXPECT_EQ(featureActions(), (std::vector<std::string>{"inspect", "inspect", "preview", "preview"}));
    EXPECT_EQ(s.getInfoNodeID.get(), std::nullopt);
    EXPECT_EQ(s.previewURL->value_or(FileURL()).path, "/a");
}

TEST_F(ExploreScreenControllerTest, TheContentKeyFollowsTheTreeTheModeAndTheFilter) {
    ExploreScreenController& s = *screen;
    // The mode is already treemap here, but without a tree it does not count.
    EXPECT_EQ(s.contentKey(), "empty");
    scan();
    EXPECT_EQ(s.contentKey(), "Treemap");
    s.setExploreMode(ExploreMode::age);
    EXPECT_EQ(s.contentKey(), "Age");
    // The result tells whether the query changed, so the same text a second time gives false and
    // the stored query stays.
    EXPECT_TRUE(s.setQuery("notes"));
    EXPECT_FALSE(s.setQuery("notes"));
    EXPECT_EQ(s.query(), "notes");
    // The mode is still age. A query shows the list without overwriting the mode, which is why
    // clearing it brings back "Age" below.
    EXPECT_EQ(s.contentKey(), "List");
    s.setQuery("");
    EXPECT_EQ(s.contentKey(), "Age");
}

TEST_F(ExploreScreenControllerTest, TheTargetIsTheSelectionElseTheFolderShownAndActionsReachOnlyNodesOfTheTree) {
    ExploreScreenController& s = *screen;
    // No tree: nothing to act on.
    s.perform(ItemMenuAction::getInfo);
    s.perform(ItemMenuAction::open);
    // Id 0 is a node once a tree exists, so this shows that a missing tree is noticed before the
    // id is used.
    s.preview(0);
    s.previewTarget();
    EXPECT_EQ(s.getInfoNodeID.get(), std::nullopt);
    EXPECT_EQ(s.previewURL.get(), std::nullopt);
    EXPECT_TRUE(acted.empty());

    scan();
    ScanNavigation& navigation = session->navigation;
    // Nothing is selected after the scan, so the target falls back to the folder the treemap
    // shows.
    EXPECT_EQ(s.targetNodeID(), navigation.treemapRootID.get());
    const NodeID photo = node("photo.jpg");
    navigation.select(photo);
    EXPECT_EQ(s.targetNodeID(), photo);

    // Runs the whole menu against the selected photo. Four actions reach `act` in this order with
    // the node's full path. Get Info is not among them: the screen answers it by setting
    // getInfoNodeID.
    for (const ItemMenuAction action : ItemMenuActions::allCases) s.perform(action);
    const std::string photoPath = root + "/photo.jpg";
    EXPECT_EQ(acted, (std::vector<std::tuple<ItemMenuAction, NodeID, std::string>>{
                         {ItemMenuAction::reveal, photo, photoPath},
                         {ItemMenuAction::open, photo, photoPath},
                         {ItemMenuAction::copyPath, photo, photoPath},
                         {ItemMenuAction::trash, photo, photoPath}}));
    EXPECT_EQ(s.getInfoNodeID.get(), photo);

    // A preview selects its node; an id outside the tree changes nothing.
    const NodeID notes = node("docs/notes.txt");
    s.preview(notes);
    EXPECT_EQ(navigation.selection.get(), notes);
    EXPECT_EQ(s.previewURL->value_or(FileURL()).path, root + "/docs/notes.txt");
    s.previewDismissed();
    // The ids just outside both ends of the valid range: node ids run from 0 to count() - 1, so
    // count() is the first one past the tree. Neither may move the selection or open a preview.
    for (const NodeID outside : {NodeID{-1}, static_cast<NodeID>(session->store.get()->count())}) {
        s.preview(outside);
        EXPECT_EQ(navigation.selection.get(), notes);
        EXPECT_EQ(s.previewURL.get(), std::nullopt);
    }
    // The earlier preview selected the notes file, so the target is now that node and no longer
    // the photo.
    s.showInfoForTarget();
    EXPECT_EQ(s.getInfoNodeID.get(), notes);
}

TEST_F(ExploreScreenControllerTest, GetInfoAndTheItemMenuAreAnsweredOnlyWhileTheScreenIsActive) {
    ExploreScreenController& s = *screen;
    scan();
    const NodeID photo = node("photo.jpg");
    session->navigation.select(photo);
    // Posting only queues the two notifications. runPending delivers them, so the checks after
    // this call see the finished effect.
    const auto post = [&] {
        notifications.post(Notifications::ShowGetInfo{photo});
        notifications.post(Notifications::MenuAction{ItemMenuAction::copyPath});
        executor.runPending();
    };
    // The screen has not been made active yet, so both notifications are delivered but go
    // unanswered, although the photo is selected.
    post();
    EXPECT_EQ(s.getInfoNodeID.get(), std::nullopt);
    EXPECT_TRUE(acted.empty());

    s.setActive(true);
    post();
    EXPECT_EQ(s.getInfoNodeID.get(), photo);
    EXPECT_EQ(acted.size(), 1U);

    s.setActive(false);
    // Clears the panel left open by the active round. Otherwise the old node would still be there
    // and the check for nullopt could not show that the new notification was ignored.
    s.getInfoDismissed();
    post();
    EXPECT_EQ(s.getInfoNodeID.get(), std::nullopt);
    EXPECT_EQ(acted.size(), 1U);
}

TEST_F(ExploreScreenControllerTest, TheEmptyStateScansHomeOrAsksForTheOpenPanelAndColourByKindIsStored) {
    ExploreScreenController& s = *screen;
    int panels = 0;
    const auto observation = notifications.observe<Notifications::RequestOpenPanel>([&](const auto&) { ++panels; });
    s.requestOpenPanel();
    // The request travels as a notification, so the observer's count changes when the queue runs.
    executor.runPending();
    EXPECT_EQ(panels, 1);

    EXPECT_FALSE(s.colorByKind());
    s.setColorByKind(true);
    // Reads the defaults directly, which shows that the choice is stored under the key and not
    // just held by the controller.
    EXPECT_TRUE(defaults.boolForKey(ExploreScreenController::colorByKindKey));
    EXPECT_TRUE(s.colorByKind());

    s.scanHomeFolder();
    // This is the full list of features so far, so neither the open panel request nor the colour
    // setting reported one.
    EXPECT_EQ(featureActions(), std::vector<std::string>{"choose_folder"});
    settle(*session);
    // An assertion that stops the test, because the next line dereferences the store.
    ASSERT_TRUE(session->store.get());
    EXPECT_EQ(session->store.get()->url(session->scanRootID.get()).path, home.home);
}

}  // namespace
}  // namespace sorvel
