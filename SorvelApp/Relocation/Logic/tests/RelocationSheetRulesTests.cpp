/*
 * Checks the wording and state of the sheets around a move: the confirmation beforehand, then the
 * task sheet while it runs and after it ends. The confirmation rules get plain items and a drive,
 * while the task rules read one RelocationTask whose fields decide the view, texts and buttons. A
 * task counts as running until it is finished; after that its outcomes, its direction and the step
 * in `after` choose the view. Some tests change one task step by step, so their checks depend on
 * the lines before them.
 */
#include "SorvelApp/Relocation/Logic/RelocationSheetRules.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace relocation_sheet_rules_tests {

namespace Confirm = RelocationConfirmRules;
namespace Task = RelocationTaskRules;
using After = RelocationTask::After;
using Stage = RelocationProgress::Stage;

// Builds expected sizes with the shared formatter, so a check fails over a wrong number and not
// over how sizes are written.
std::string bytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// Each call draws a new random id. Two calls with the same name therefore give different items,
// and a test that looks items up by id must keep the object it made.
RelocationMovedItem moved(std::string name, RelocationKind kind = RelocationKind::app, std::int64_t size = 1000) {
    return {Uuid::random(), name, kind, size, FileURL("/home/u/Applications/" + name), "T7"};
}

// The names are copied out before the outcomes are moved into the task; the other way round the
// loop would run over a moved-from vector. The direction keeps its default, which is a move to the
// drive, and `kinds` stays empty.
RelocationTask finishedMove(std::vector<RelocationTask::ItemOutcome> outcomes, After after = {}) {
    RelocationTask task;
    task.drive = "T7";
    for (const auto& outcome : outcomes) task.names.push_back(outcome.name);
    task.outcomes = std::move(outcomes);
    task.finished = true;
    task.after = after;
    return task;
}

RelocationTask::ItemOutcome movedOutcome(const RelocationMovedItem& item) {
    return {item.name, RelocationTask::Moved{item}};
}

TEST(RelocationConfirmRules, OneItemAndSeveral) {
    constexpr std::int64_t mb = 1'000'000;
    const RelocationConfirmDrive t7{"T7", 1000 * mb, 4000 * mb};
    // 1000 MB free less 300 MB leaves 700 MB, so 4000 - 700 = 3300 MB of the drive would be used.
    auto one = Confirm::texts({{"/A/Editor.app", "Editor", RelocationKind::app, 300 * mb, {"a", "b"}}}, t7);
    EXPECT_EQ(one.title, "Move Editor to T7?");
    EXPECT_FALSE(one.showsList);
    EXPECT_EQ(one.steps[0].detail, "The original stays put.");
    EXPECT_EQ(one.steps[1].title, "Open Editor and make sure it works.");
    EXPECT_EQ(one.steps[1].detail, "It runs from the drive now.");
    EXPECT_EQ(one.steps[2].detail, "You can move it back any time.");
    EXPECT_EQ(one.gainCaption, "once you confirm it works");
    EXPECT_EQ(one.freeAfter, bytes(700 * mb) + " free");
    EXPECT_DOUBLE_EQ(one.usedFraction, 3300.0 / 4000.0);

    // The kind changes the wording of the steps: a folder is said to live on the drive, an app to
    // run from it.
    const auto folder = Confirm::texts({{"/h/Movies", "Movies", RelocationKind::folder, 0, {}}}, t7);
    EXPECT_EQ(folder.steps[1].title, "Open Movies and check your files.");
    EXPECT_EQ(folder.steps[1].detail, "It lives on the drive now.");

    // Six items of 400 MB need 2400 MB where 1000 MB are free. The list would be 8 + 6 * 40 = 248
    // high and is cut to 170; four items, at 168, still fit below the limit.
    std::vector<RelocationConfirmItem> many(6, {"/h/x", "x", RelocationKind::folder, 400 * mb, {}});
    const auto several = Confirm::texts(many, t7);
    EXPECT_EQ(several.title, "Move 6 items to T7?");
    EXPECT_TRUE(several.showsList);
    EXPECT_EQ(several.listHeight, 170) << "8 + 40 per item, at most 170";
    EXPECT_EQ(several.freeAfter, bytes(0) + " free") << "more than the drive holds leaves 0, not less";
    EXPECT_DOUBLE_EQ(several.usedFraction, 1);
    // The plain difference would be 64,100,000 bytes. The sheet shows 0 and a full meter instead,
    // in line with the move bar, which calls the same two sizes short of space.
    const auto refused = Confirm::texts({{"/h/Holiday", "Holiday", RelocationKind::folder, 290 * mb, {}}},
                                        {"T7", 354'100'000, 4000 * mb});
    EXPECT_EQ(refused.freeAfter, bytes(0) + " free") << "the move would be refused for its safety margin";
    EXPECT_DOUBLE_EQ(refused.usedFraction, 1);
    EXPECT_EQ(several.steps[1].title, "Open each one and make sure it works.");
    EXPECT_EQ(several.steps[2].detail, "You can move them back any time.");

    // A default drive has no name and no size, so the title falls back to "the drive". A total of
    // 0 must give an empty meter, unlike a drive without enough room, which gives a full one.
    const auto none = Confirm::texts({}, RelocationConfirmDrive{});
    EXPECT_EQ(none.subject, "0 items");
    EXPECT_EQ(none.title, "Move 0 items to the drive?");
    EXPECT_EQ(none.listHeight, 8);
    EXPECT_DOUBLE_EQ(none.usedFraction, 0) << "no drive: an empty meter";
    EXPECT_EQ(Confirm::moveHelp(false), "Tick the box above first.");
    EXPECT_EQ(Confirm::moveHelp(true), "");
}

// One task is carried through the whole test. Settings such as the index, stage and direction stay
// in force until a later line replaces them.
TEST(RelocationTaskRules, RunningMove) {
    RelocationTask task;
    task.drive = "T7";
    task.names = {"A", "B", "C"};
    task.kinds = {RelocationKind::app, RelocationKind::folder, RelocationKind::app};
    // The index counts from 0, so 1 selects B and is shown as "2 of 3".
    task.index = 1;
    EXPECT_EQ(Task::eyebrowTitle(task), "Moving to \u201CT7\u201D \u00B7 2 of 3");
    auto heading = Task::heading(task);
    EXPECT_EQ(heading.view, Task::View::running);
    EXPECT_EQ(heading.title, "Moving B\u2026");
    EXPECT_EQ(heading.detail,
              "You can keep working. Leave B as it is and the drive plugged in. The original stays on this Mac.");

    task.index = 7;  // past the end: the last name, the counter unclamped
    EXPECT_EQ(Task::currentName(task), "C");
    EXPECT_EQ(Task::eyebrowTitle(task), "Moving to \u201CT7\u201D \u00B7 8 of 3");
    // With no names left there is no last one to fall back on. The current name is then empty and
    // the title keeps just its fixed words.
    task.names.clear();
    task.kinds.clear();
    EXPECT_EQ(Task::heading(task).title, "Moving \u2026");

    // The index is still 7, so the single name A is found through the fallback to the last one.
    // The checks below rely on that.
    task.names = {"A"};
    // 1 of 4 billion bytes gives the 25 percent in the accessible value.
    task.progress = {Stage::copying, 1'000'000'000, 4'000'000'000, {}};
    auto progress = Task::progress(task);
    EXPECT_EQ(progress.headline, "Copying");
    EXPECT_EQ(progress.accessibleValue, bytes(1'000'000'000) + " of " + bytes(4'000'000'000) + ", 25 percent");
    // Every byte counted while the step still runs (the copy being written out, the last checks): never a full bar
    // beside a spinning step, also when more bytes were counted than expected.
    for (const auto& [done, total] : {std::pair{4, 4}, std::pair{5, 4}}) {
        task.progress = {Stage::verifying, done, total, {}};
        progress = Task::progress(task);
        EXPECT_FALSE(progress.fraction) << done;
        EXPECT_EQ(progress.accessibleValue, progress.detail) << done;
    }
    // With a total of 0 there is nothing to divide by, so no fraction is given and the accessible
    // value falls back to the detail text.
    task.progress = {Stage::checking, 0, 0, {}};
    progress = Task::progress(task);
    EXPECT_FALSE(progress.fraction);
    EXPECT_EQ(progress.accessibleValue, "Checking A and T7");
    task.progress.stage = Stage::switching;
    EXPECT_EQ(Task::progress(task).detail, "Almost there");

    EXPECT_EQ(Task::stopButton(task)[0], "Stop and keep the original");
    // Once the task can't be cancelled, the second text explains why it can't be stopped.
    task.cancellable = false;
    EXPECT_EQ(Task::stopButton(task)[1], "Switching over. This takes a moment and can\u2019t be stopped part-way.");
    // Turns the same task into a move back. The stage is still switching, which is why its detail
    // reads the same in both directions, while the eyebrow drops the counter and the drive.
    task.kind = RelocationTask::Kind::moveBack;
    task.cancellable = true;
    EXPECT_EQ(Task::eyebrowTitle(task), "Moving back to this Mac");
    EXPECT_EQ(Task::heading(task).title, "Bringing A back\u2026");
    EXPECT_EQ(Task::progress(task).detail, "Almost there");
    task.progress = {Stage::returning, 3, 4, {}};
    EXPECT_EQ(Task::progress(task).headline, "Copying back");
    EXPECT_DOUBLE_EQ(*Task::progress(task).fraction, 0.75);
    // 3 of 4 bytes gave 0.75. At 4 of 4 the fraction disappears, by the same rule as for verifying
    // above.
    task.progress.bytesDone = 4;
    EXPECT_FALSE(Task::progress(task).fraction) << "the copy home written out while step 1 still runs";
}

TEST(RelocationTaskRules, FinishedViews) {
    using Failed = RelocationTask::Failed;
    using Cancelled = RelocationTask::Cancelled;
    const auto editor = moved("Editor");
    // The expected title and detail are empty for the freed, checkOne and checkList views. Their
    // texts come from separate functions, tested in CheckAndFree.
    struct Case {
        RelocationTask task;
        std::string eyebrow;
        Task::View view;
        std::string title;
        std::string detail;
    };
    // Takes the task by value, so the caller's task stays a move to the drive and can be used for
    // both directions.
    auto back = [](RelocationTask task) {
        task.kind = RelocationTask::Kind::moveBack;
        return task;
    };
    // A single item that did not move is named, with different words for a failure and a stop by
    // the user; two failures get a general text. When something moved, `after` decides between
    // freed, busy and undone. With `after` at its default, one moved item alone leads to checkOne,
    // and one beside a failure leads to checkList.
    const std::vector<Case> cases = {
        {finishedMove({{"A", Cancelled{}}}), "Move stopped", Task::View::nothingMoved, "A stays on this Mac",
         "You stopped the move. Nothing changed on this Mac."},
        {finishedMove({{"A", Failed{"No room."}}}), "Move stopped", Task::View::nothingMoved, "A wasn\u2019t moved",
         "No room. The original is still on this Mac."},
        {back(finishedMove({{"A", Failed{"No room."}}})), "Moving back to this Mac", Task::View::nothingMoved,
         "A wasn\u2019t moved back", "No room."},
        {back(finishedMove({{"A", Cancelled{}}})), "Moving back to this Mac", Task::View::nothingMoved, "A stays on T7",
         "You stopped moving it back. The copy on the drive is unchanged."},
        {finishedMove({{"A", Failed{"x"}}, {"B", Failed{"y"}}}), "Move stopped", Task::View::nothingMoved,
         "Nothing was moved", "Every original is still on this Mac."},
        {back(finishedMove({movedOutcome(editor)})), "Moving back to this Mac", Task::View::backOnMac,
         "Editor is back on this Mac",
         "It was copied back, checked and put in its usual place. The copy on T7 stays in Moved items until you "
         "remove it."},
        {finishedMove({movedOutcome(editor)}, After::freed(5)), "All done", Task::View::freed, "", ""},
        {finishedMove({movedOutcome(editor)}, After::of(After::Kind::freeing)), "Freeing space", Task::View::busy,
         "Freeing " + bytes(1000) + "\u2026", "Removing the original from this Mac. The copy on T7 stays."},
        {finishedMove({movedOutcome(editor)}, After::of(After::Kind::undoing)), "Undo the move", Task::View::busy,
         "Putting Editor back\u2026", "Removing the link and returning the original to its usual place."},
        {finishedMove({movedOutcome(editor)}, After::of(After::Kind::undone)), "Undo the move", Task::View::backOnMac,
         "Editor is back on this Mac",
         "It\u2019s in its usual place again. The copy on T7 stays in Moved items until you remove it."},
        {finishedMove({movedOutcome(editor)}), "Moving to \u201CT7\u201D", Task::View::checkOne, "", ""},
        {finishedMove({movedOutcome(editor), {"B", Failed{"x"}}}), "Moving to \u201CT7\u201D", Task::View::checkList,
         "", ""},
    };
    for (const auto& c : cases) {
        const auto heading = Task::heading(c.task);
        EXPECT_EQ(Task::eyebrowTitle(c.task), c.eyebrow) << c.title;
        EXPECT_EQ(heading.view, c.view) << c.title;
        EXPECT_EQ(heading.title, c.title);
        EXPECT_EQ(heading.detail, c.detail);
        // Closed by Escape or the window manager only where no work runs behind it.
        EXPECT_EQ(Task::dismissable(c.task), c.view != Task::View::busy) << c.title;
    }
    EXPECT_FALSE(Task::dismissable(RelocationTask{})) << "a running task";
    // The hint about fixing things appears when a move to the drive failed for all items, but not
    // for the same outcomes on the way back. With false as the second argument a row gives the
    // bare reason.
    const auto allFailed = finishedMove({{"A", Failed{"x"}}, {"B", Failed{"y"}}, {"C", Failed{"z"}}});
    EXPECT_TRUE(Task::showsFixHint(allFailed));
    EXPECT_EQ(Task::outcomeRows(allFailed, false)[1].detail, "y");
    EXPECT_FALSE(Task::showsFixHint(back(allFailed)));
    // Two moved items change "original" to "originals" in the detail.
    const auto two =
        finishedMove({movedOutcome(editor), movedOutcome(moved("Paint"))}, After::of(After::Kind::freeing));
    EXPECT_EQ(Task::heading(two).detail, "Removing the originals from this Mac. The copy on T7 stays.");
}

TEST(RelocationTaskRules, CheckAndFree) {
    const auto longName = moved("A Very Long Application Name");
    auto one = Task::checkOne(longName, false);
    EXPECT_EQ(one.openTitle, "Open A Very Long Application Name and try it");
    EXPECT_EQ(one.openDetail, "It opens from Applications as usual, running from the drive.");
    EXPECT_EQ(one.freeHelp, "Open A Very Long Application Name first.");
    // The help text explains a button that can't be used yet, so it is empty once the item has
    // been opened.
    EXPECT_EQ(Task::checkOne(longName, true).freeHelp, "");
    EXPECT_EQ(Task::openHelp(longName),
              "Opens A Very Long Application Name from Applications, the way you normally would.");
    EXPECT_EQ(Task::openAccessibleName(longName, true), "Open A Very Long Application Name again");

    const auto a = moved("A", RelocationKind::app, 100);
    const auto c = moved("C", RelocationKind::folder, 300);
    // B failed between two moved items. It counts in "2 of 3" but adds nothing to the space to
    // free, which is 100 + 300 = 400.
    auto task = finishedMove({movedOutcome(a), {"B", RelocationTask::Failed{"Disk full."}}, movedOutcome(c)});
    auto list = Task::checkList(task);
    EXPECT_EQ(list.title, "2 of 3 items are on T7");
    EXPECT_EQ(list.freeButton, "They work \u2014 free " + bytes(400));
    EXPECT_EQ(list.freeHelp, "Open each moved item first.");
    // C keeps number 3, its place among all outcomes, although it is only the second item that
    // moved. With true as the second argument the reason gets "Not moved." in front.
    const auto rows = Task::outcomeRows(task, true);
    EXPECT_EQ(rows[0].number, 1);
    EXPECT_EQ(rows[1].marker, Task::OutcomeRow::Marker::problem);
    EXPECT_EQ(rows[1].detail, "Not moved. Disk full.");
    EXPECT_EQ(rows[2].number, 3);

    // Freeing needs both moved items in `opened` and in this set. B is in neither and does not
    // hold it up, since its original was never replaced.
    const std::set<Uuid> ready = {a.id, c.id};
    EXPECT_FALSE(Task::freeEnabled(task, ready, false)) << "nothing opened yet";
    task.opened = {a.id, c.id};
    EXPECT_TRUE(Task::freeEnabled(task, ready, false));
    EXPECT_EQ(Task::checkList(task).freeHelp, "");
    // Both sets are complete here, so the flag alone turns the button off. In the next check it is
    // C, missing from the ready set.
    EXPECT_FALSE(Task::freeEnabled(task, ready, true));
    EXPECT_FALSE(Task::freeEnabled(task, {a.id}, false));
    // Names the item that is missing from the ready set, here C. A notice already on the task
    // takes precedence over this text, and there is none when all the items passed in are ready.
    EXPECT_EQ(Task::cannotFreeNotice(task, task.movedItems(), {a.id}),
              "Sorvel can\u2019t free space for C right now. Moved items shows what changed.");
    task.notice = "The drive went away.";
    EXPECT_EQ(Task::cannotFreeNotice(task, task.movedItems(), {a.id}), "The drive went away.");
    EXPECT_FALSE(Task::cannotFreeNotice(finishedMove({movedOutcome(a)}), {a}, ready));
    task.notice.reset();
    // Opened and ready are both still complete, so only the freeing already under way disables the
    // button. This keeps it from being started twice.
    task.after = After::of(After::Kind::freeing);
    EXPECT_FALSE(Task::freeEnabled(task, ready, false));

    // The confirmation covers the two moved items and leaves out B, whose original must stay
    // because no copy of it reached the drive.
    const auto several = Task::freeConfirmation(task);
    EXPECT_EQ(several.dialog.title, "Remove the originals of 2 items from this Mac?");
    EXPECT_EQ(several.dialog.action, "Remove originals");
    EXPECT_EQ(several.items.size(), 2u);
    const auto single = Task::freeConfirmation(finishedMove({movedOutcome(a)}));
    EXPECT_EQ(single.dialog.title, "Remove the original of \u201CA\u201D from this Mac?");
    EXPECT_EQ(single.dialog.action, "Remove original");

    // The amount shown is the one stored by After::freed, 4242, and not A's size of 100.
    auto freed = Task::freedTexts(finishedMove({movedOutcome(a)}, After::freed(4242)));
    EXPECT_EQ(freed[0], bytes(4242) + " freed on this Mac");
    EXPECT_EQ(freed[1],
              "A now lives on T7 and still opens from Applications. Keep the drive connected when you need it.");
    // Several items are not named, and "Applications" gives way to "their usual places", since C
    // is a folder.
    freed = Task::freedTexts(finishedMove({movedOutcome(a), movedOutcome(c)}, After::freed(1)));
    EXPECT_EQ(freed[1], "They now live on T7 and still open from their usual places. Keep the drive connected when you "
                        "need them.");
}

}  // namespace relocation_sheet_rules_tests
}  // namespace sorvel
