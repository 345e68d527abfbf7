/*
 * Pins down three pieces of relocation logic with plain values and no widgets: the three-step
 * display and wording of a move, the title of the button that opens a moved item, and the
 * condition for freeing the originals. The wording and step checks run tables of cases through
 * static RelocationFlow functions, so a new case is a new row. The last test builds one finished
 * task that may free its originals, then spoils one condition at a time on a copy.
 */
#include "SorvelApp/Relocation/Logic/RelocationTask.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Stage = RelocationProgress::Stage;
using State = RelocationFlow::StepState;

// Several stages share a step: checking and copying both leave the first step at now, because the
// display has three steps while a move passes through four stages. Switching lights the third step
// for both kinds, with the two before it done.
TEST(RelocationFlowTest, StepsFollowTheStage) {
    struct Case {
        RelocationTask::Kind kind;
        Stage stage;
        std::array<State, 3> states;
    };
    const Case cases[] = {
        {RelocationTask::Kind::move, Stage::checking, {State::now, State::todo, State::todo}},
        {RelocationTask::Kind::move, Stage::copying, {State::now, State::todo, State::todo}},
        {RelocationTask::Kind::move, Stage::verifying, {State::done, State::now, State::todo}},
        {RelocationTask::Kind::move, Stage::switching, {State::done, State::done, State::now}},
        {RelocationTask::Kind::moveBack, Stage::returning, {State::now, State::todo, State::todo}},
        {RelocationTask::Kind::moveBack, Stage::switching, {State::done, State::done, State::now}},
    };
    for (const auto& c : cases) {
        const auto steps = RelocationFlow::steps(c.kind, c.stage, "Notes", "Travel");
        // The raw stage value and the step index are streamed into the failure message, since the
        // loop would otherwise not show which row of the table broke.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(steps[i].state, c.states[i]) << rawValue(c.stage) << " " << i;
    }
    // Titles are checked apart from states. The move back is asked for with the copying stage,
    // which belongs to a move, and still has to give move-back titles: the wording follows the
    // kind.
    const auto move = RelocationFlow::steps(RelocationTask::Kind::move, Stage::copying, "Notes", "Travel");
    EXPECT_EQ(move[0].title, "Copying files to Travel");
    EXPECT_EQ(move[1].title, "Checking every copied file");
    EXPECT_EQ(move[2].title, "Leaving a link so Notes opens as before");
    const auto back = RelocationFlow::steps(RelocationTask::Kind::moveBack, Stage::copying, "Notes", "Travel");
    EXPECT_EQ(back[0].title, "Copying Notes back from Travel");
    EXPECT_EQ(back[2].title, "Putting Notes back in its usual place");
}

// The wording depends on how many items there are and on whether an app is among them. One app and
// one folder together get the sentence about moved apps, while two folders get the one about
// links. An empty list of kinds must read exactly like a single folder, so callers get a full
// sentence even then.
TEST(RelocationFlowTest, WarningsAndAcknowledgementByCountAndKind) {
    using K = RelocationKind;
    struct Case {
        std::vector<K> kinds;
        std::string warning;
        std::string acknowledgement;
    };
    const Case cases[] = {
        {{K::folder},
         "While Travel is unplugged, Notes won\u2019t open. Its link on this Mac leads nowhere until you reconnect the "
         "drive.",
         "Apps using Notes are closed, and I have a separate backup of anything important."},
        {{K::app},
         "While Travel is unplugged, Notes won\u2019t open. Sorvel shows a friendly reminder to connect it instead.",
         "Notes is closed, and I have a separate backup of anything important."},
        {{K::app, K::folder},
         "While Travel is unplugged, these items won\u2019t open. Moved apps show a reminder to connect it instead.",
         "Apps that use these items are closed, and I have a separate backup of anything important."},
        {{K::folder, K::folder},
         "While Travel is unplugged, these folders won\u2019t open. Their links on this Mac lead nowhere until you "
         "reconnect it.",
         "Apps that use these items are closed, and I have a separate backup of anything important."},
        {{},
         "While Travel is unplugged, Notes won\u2019t open. Its link on this Mac leads nowhere until you reconnect the "
         "drive.",
         "Apps using Notes are closed, and I have a separate backup of anything important."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RelocationFlow::unpluggedWarnings(c.kinds, "Notes", "Travel"), c.warning);
        EXPECT_EQ(RelocationFlow::acknowledgement(c.kinds, "Notes"), c.acknowledgement);
    }
}

// The item's name goes into the title up to 18 characters; beyond that a generic title by kind
// replaces it. Once the item has been opened, the title no longer carries the name.
TEST(RelocationTaskTest, OpenButtonTitles) {
    RelocationMovedItem item{
        Uuid::random(), "Safari", RelocationKind::app, 0, FileURL("/Applications/Safari.app"), "D"};
    EXPECT_EQ(item.openActionTitle(false), "Open Safari");
    EXPECT_EQ(item.openActionTitle(true), "Open again");
    // Six two-byte letters and twelve plain ones make 18 characters but 24 bytes in UTF-8, so a
    // limit counted in bytes would wrongly drop this name.
    item.name = "\u00C9\u00C9\u00C9\u00C9\u00C9\u00C9abcdefghijkl";  // 18 characters, more bytes
    EXPECT_EQ(item.openActionTitle(false), "Open " + item.name);
    // At 19 characters this is one over the limit, so the title falls back to the kind.
    item.name = "abcdefghijklmnopqrs";
    EXPECT_EQ(item.openActionTitle(false), "Open app");
    item.kind = RelocationKind::folder;
    EXPECT_EQ(item.openActionTitle(false), "Open folder");
}

TEST(RelocationTaskTest, FreeingOriginalsNeedsEveryMovedItemOpenedAndReady) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    RelocationTask task;
    task.finished = true;
    // A failed outcome sits between the two moved ones, so movedItems() has to skip it: B is the
    // third outcome but the second moved item.
    task.outcomes = {{"A", RelocationTask::Moved{{a, "A", RelocationKind::folder, 1, FileURL("/a"), "D"}}},
                     {"X", RelocationTask::Failed{"no"}},
                     {"B", RelocationTask::Moved{{b, "B", RelocationKind::folder, 2, FileURL("/b"), "D"}}}};
    task.opened = {a, b};
    ASSERT_EQ(task.movedItems().size(), 2u);
    EXPECT_EQ(task.movedItems()[1].id, b);
    EXPECT_TRUE(task.canFreeOriginals({a, b}));
    // Both items were opened, yet b is absent from the ready set passed in, and that alone must
    // refuse.
    EXPECT_FALSE(task.canFreeOriginals({a})) << "one record no longer ready";

    struct Case {
        const char* why;
        std::function<void(RelocationTask&)> change;
    };
    const Case refusals[] = {
        {"still running", [](RelocationTask& t) { t.finished = false; }},
        {"a move back", [](RelocationTask& t) { t.kind = RelocationTask::Kind::moveBack; }},
        {"one not opened", [&](RelocationTask& t) { t.opened.erase(b); }},
        {"nothing moved",
         [](RelocationTask& t) {
             // The opened set still holds both ids here, so the refusal has to come from there
             // being no moved item; a bare "all moved items were opened" check would pass on an
             // empty list.
             t.outcomes = {{"X", RelocationTask::Cancelled{}}};
         }},
        {"freeing",
         [](RelocationTask& t) { t.after = RelocationTask::After::of(RelocationTask::After::Kind::freeing); }},
        {"undone", [](RelocationTask& t) { t.after = RelocationTask::After::of(RelocationTask::After::Kind::undone); }},
    };
    for (const auto& refusal : refusals) {
        // Each case changes a fresh copy, so a refusal can be put down to that one change and not
        // to an earlier row.
        RelocationTask changed = task;
        refusal.change(changed);
        EXPECT_FALSE(changed.canFreeOriginals({a, b})) << refusal.why;
    }
}

}  // namespace
}  // namespace sorvel
