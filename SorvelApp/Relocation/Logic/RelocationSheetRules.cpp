/*
 * Turns a planned move, or the current state of a move or move-back task, into the finished
 * English strings, flags and fractions that the confirmation and task sheets show. The
 * confirmation half works from the chosen items and the drive. In the task half, heading picks the
 * view, and the other functions supply the texts and rows that go with it. They tell the direction
 * by the task's kind, its phase by finished and after.kind, and results by its outcomes. Nothing
 * is kept between calls, so a changed task needs its texts built again. An empty help string means
 * that nothing holds the button back.
 */
#include "SorvelApp/Relocation/Logic/RelocationSheetRules.h"

#include "platform/SharedFormatters.h"

#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"

#include <algorithm>
#include <numeric>

namespace sorvel {

namespace Wording = RelocationWording;

namespace {

// Adds up the sizes recorded in the items, without measuring anything on disk. The int64 start
// value matters: std::accumulate sums in the type of that argument, so a plain 0 would narrow
// large totals to int.
std::int64_t movedBytes(const std::vector<RelocationMovedItem>& items) {
    return std::accumulate(items.begin(), items.end(), std::int64_t{0},
                           [](std::int64_t sum, const auto& item) { return sum + item.bytes; });
}

}  // namespace

namespace RelocationConfirmRules {

// Builds every text of the confirmation in one go. Exactly one item is addressed by name and as
// "it"; any other count becomes "3 items" and "they". Only the single case may read items.front().
Texts texts(const std::vector<RelocationConfirmItem>& items, const RelocationConfirmDrive& drive) {
    const bool one = items.size() == 1;
    Texts texts;
    texts.subject = one ? items.front().name : groupedNumber(items.size()) + " items";
    texts.title = "Move " + texts.subject + " to " + drive.name + "?";
    texts.detail = one ? "It keeps opening from the same place on your Mac. Nothing is removed from this Mac until you "
                         "say it works."
                       : "They keep opening from the same place on your Mac. Nothing is removed from this Mac until "
                         "you say they work.";
    texts.showsList = !one;
    // Each row adds 40 to a base of 8, and the cap is reached at the fifth row: two items give 88,
    // four give 168, and five would give 208 but stay at 170.
    texts.listHeight = std::min(8.0 + 40.0 * static_cast<double>(items.size()), 170.0);
    std::int64_t sum = 0;
    // One entry per item, duplicates included: the RelocationFlow texts use the length of this
    // list to choose between singular and plural wording, so it must not be reduced to distinct
    // kinds.
    std::vector<RelocationKind> kinds;
    for (const auto& item : items) {
        sum += item.bytes;
        kinds.push_back(item.kind);
    }
    // A move the engine would refuse for space leaves nothing free, whatever the plain difference says.
    const std::int64_t freeAfter = Relocation::hasRoom(drive.available, sum) ? drive.available - sum : 0;
    texts.gain = "+" + Wording::bytes(sum);
    texts.gainCaption = one ? "once you confirm it works" : "once you confirm they work";
    texts.driveAfterLabel = drive.name + " after the move";
    texts.freeAfter = Wording::bytes(freeAfter) + " free";
    // The share of the drive in use once the move is done. With a total of 1000, 400 available and
    // 100 to move, 300 stay free and the result is 0.7. A move without room has freeAfter 0 and so
    // shows a full drive. A total of zero or less would make the division meaningless and gives 0,
    // and the clamp covers a drive that reports more available than its total.
    texts.usedFraction =
        drive.total <= 0
            ? 0
            : std::clamp(static_cast<double>(drive.total - freeAfter) / static_cast<double>(drive.total), 0.0, 1.0);
    // Several items never count as an app here, even if each one is. The step texts below test for
    // the plural first, so the empty name is never put into a sentence.
    const bool app = one && items.front().kind == RelocationKind::app;
    const std::string name = one ? items.front().name : std::string();
    texts.steps = {{
        {"Copy and check every file.", one ? "The original stays put." : "The originals stay put."},
        {!one  ? "Open each one and make sure it works."
         : app ? "Open " + name + " and make sure it works."
               : "Open " + name + " and check your files.",
         !one  ? "They live on the drive now."
         : app ? "It runs from the drive now."
               : "It lives on the drive now."},
        {"Free the space, or undo.", std::string("You can move ") + (one ? "it" : "them") + " back any time."},
    }};
    // The subject is the item's name for a single item. For two or more, both functions use their
    // own plural wording and ignore it.
    texts.unplugged = RelocationFlow::unpluggedWarnings(kinds, texts.subject, drive.name);
    texts.acknowledgement = RelocationFlow::acknowledgement(kinds, texts.subject);
    texts.moveTitle = "Move to " + drive.name;
    return texts;
}

std::string moveHelp(bool acknowledged) { return acknowledged ? "" : "Tick the box above first."; }

}  // namespace RelocationConfirmRules

namespace RelocationTaskRules {

namespace {

using AfterKind = RelocationTask::After::Kind;
bool back(const RelocationTask& task) { return task.kind == RelocationTask::Kind::moveBack; }

// The kind of the item being worked on, with the index held to the last entry: three kinds and an
// index of 3 give the third. The empty check has to come first, because size() - 1 on an empty
// vector wraps round to a huge number.
std::optional<RelocationKind> currentKind(const RelocationTask& task) {
    if (task.kinds.empty()) return std::nullopt;
    return task.kinds[std::min(task.kinds.size() - 1, task.index)];
}

// Explains a finished task that moved nothing. A lone outcome gets its own name and reason;
// several outcomes share a general sentence, since their reasons may differ and appear in the
// outcome rows. A move and a move back need different assurances: the first is about the original
// on this Mac, the second about the copy on the drive.
Heading nothingMoved(const RelocationTask& task) {
    const auto* single = task.outcomes.size() == 1 ? &task.outcomes.front() : nullptr;
    if (single) {
        if (const auto* failed = std::get_if<RelocationTask::Failed>(&single->outcome)) {
            if (back(task)) return {View::nothingMoved, single->name + " wasn\u2019t moved back", failed->reason};
            // The reason is followed directly by another sentence, so it has to be a complete
            // sentence with its own full stop.
            return {View::nothingMoved, single->name + " wasn\u2019t moved",
                    failed->reason + " The original is still on this Mac."};
        }
        if (std::holds_alternative<RelocationTask::Cancelled>(single->outcome)) {
            if (back(task))
                return {View::nothingMoved, single->name + " stays on " + task.drive,
                        "You stopped moving it back. The copy on the drive is unchanged."};
            return {View::nothingMoved, single->name + " stays on this Mac",
                    "You stopped the move. Nothing changed on this Mac."};
        }
    }
    if (back(task)) return {View::nothingMoved, "Nothing was moved", "The copy on " + task.drive + " is unchanged."};
    return {View::nothingMoved, "Nothing was moved", "Every original is still on this Mac."};
}

}  // namespace

// Uses the same limit as currentKind, so the name and kind of the current item stay in step when
// the index has run past the last one. Without names the result is empty.
std::string currentName(const RelocationTask& task) {
    if (task.names.empty()) return {};
    return task.names[std::min(task.names.size() - 1, task.index)];
}

// Finished alone isn't enough, because freeing and undoing are work that takes place after the
// move itself has finished.
bool dismissable(const RelocationTask& task) {
    return task.finished && task.after.kind != AfterKind::freeing && task.after.kind != AfterKind::undoing;
}

// The checks run from the broadest to the narrowest. A move back has one title throughout, and a
// finished move without moved items reads as stopped before after.kind is looked at. Only a move
// that is running or waiting to be checked gets past the switch to the title with the drive's
// name.
std::string eyebrowTitle(const RelocationTask& task) {
    if (back(task)) return "Moving back to this Mac";
    if (task.finished && task.movedItems().empty()) return "Move stopped";
    switch (task.after.kind) {
    case AfterKind::freed: return "All done";
    case AfterKind::undoing:
    case AfterKind::undone: return "Undo the move";
    case AfterKind::freeing: return "Freeing space";
    case AfterKind::check: break;
    }
    std::string title = "Moving to " + Wording::quoted(task.drive);
    // The index counts from 0 and the reader from 1, so index 0 of three names shows "1 of 3". The
    // count goes away once the move has finished, and a single item never has one.
    if (!task.finished && task.names.size() > 1)
        title += " \u00B7 " + groupedNumber(task.index + 1) + " of " + groupedNumber(task.names.size());
    return title;
}

// The order of the checks carries the logic: a running task comes first, since its outcomes aren't
// complete, then a task without moved items, then a move back, and only then the phases that
// follow a move.
Heading heading(const RelocationTask& task) {
    const std::string name = currentName(task);
    if (!task.finished) {
        if (back(task))
            return {View::running, "Bringing " + name + " back\u2026",
                    "Keep " + task.drive + " plugged in. The copy on the drive stays until you remove it."};
        // currentKind may be empty; the comparison is then false and the item is described as
        // something other than an app, which needn't be closed.
        const bool app = currentKind(task) == RelocationKind::app;
        return {View::running, "Moving " + name + "\u2026",
                "You can keep working. Leave " + name + (app ? " closed" : " as it is") +
                    " and the drive plugged in. The original stays on this Mac."};
    }
    const auto moved = task.movedItems();
    // Has to stay ahead of moved.front() below, which is undefined on an empty vector.
    if (moved.empty()) return nothingMoved(task);
    const std::string first = moved.front().name;
    // A move back ends here, so the after phases in the switch below apply to moves alone.
    if (back(task))
        return {View::backOnMac, first + " is back on this Mac",
                "It was copied back, checked and put in its usual place. The copy on " + task.drive +
                    " stays in Moved items until you remove it."};
    switch (task.after.kind) {
    case AfterKind::freed: return {View::freed, {}, {}};
    case AfterKind::freeing:
        return {View::busy, "Freeing " + Wording::bytes(movedBytes(moved)) + "\u2026",
                std::string("Removing the original") + (moved.size() > 1 ? "s" : "") + " from this Mac. The copy on " +
                    task.drive + " stays."};
    case AfterKind::undoing:
        return {View::busy, "Putting " + first + " back\u2026",
                "Removing the link and returning the original to its usual place."};
    case AfterKind::undone:
        return {View::backOnMac, first + " is back on this Mac",
                "It\u2019s in its usual place again. The copy on " + task.drive +
                    " stays in Moved items until you remove it."};
    case AfterKind::check: break;
    }
    // Chosen by the number of outcomes, not of moved items. With one item moved and one failed the
    // list is shown, so the failure still has a row; the single view has room for the moved item
    // only.
    return {task.outcomes.size() == 1 ? View::checkOne : View::checkList, {}, {}};
}

// Maps the engine's stage to a headline, a detail and a bar. Checking and switching have no
// fraction and so show an indeterminate bar, while the copying and verifying stages show bytes
// done of the total.
Progress progress(const RelocationTask& task) {
    using Stage = RelocationProgress::Stage;
    const auto& p = task.progress;
    const std::string sizeText = Wording::bytes(p.bytesDone) + " of " + Wording::bytes(p.bytesTotal);
    Progress result;
    switch (p.stage) {
    case Stage::checking:
        result = {"Getting ready",
                  back(task) ? "Checking the copy on " + task.drive
                             : "Checking " + currentName(task) + " and " + task.drive,
                  std::nullopt,
                  {}};
        break;
    case Stage::copying:
    // Copying and returning share one case: the wording follows the task's kind, not which of the
    // two stages is reported.
    case Stage::returning: result = {back(task) ? "Copying back" : "Copying", sizeText, p.fraction(), {}}; break;
    case Stage::verifying: result = {"Checking", sizeText, p.fraction(), {}}; break;
    case Stage::switching: result = {"Finishing", "Almost there", std::nullopt, {}}; break;
    }
    // Every byte counted while the step still runs (the copy written out to the disk, the last checks): a full bar
    // beside a spinning step would look stuck, so the bar shows work going on instead.
    if (result.fraction && p.bytesTotal > 0 && p.bytesDone >= p.bytesTotal) result.fraction = std::nullopt;
    // Must follow the reset above, so that a bar turned indeterminate isn't read out as 100
    // percent. The cast cuts decimals off: 0.999 is read as 99 percent.
    result.accessibleValue =
        result.fraction ? result.detail + ", " + std::to_string(static_cast<int>(*result.fraction * 100)) + " percent"
                        : result.detail;
    return result;
}

// The title depends on the direction alone and stays the same when stopping is no longer possible;
// only the help changes, to say why.
std::array<std::string, 2> stopButton(const RelocationTask& task) {
    std::string title = back(task) ? "Stop and keep it on the drive" : "Stop and keep the original";
    if (!task.cancellable) return {title, "Switching over. This takes a moment and can\u2019t be stopped part-way."};
    return {title, back(task) ? "Stops and removes the partial copy on this Mac. The copy on the drive is unchanged."
                              : "Stops and removes Sorvel\u2019s partial copy. Nothing changes on this Mac."};
}

// Makes one row per outcome, in the task's order. The position advances for failed and stopped
// items too, so moved, failed, moved gives the numbers 1 and 3, and the failed row keeps 0.
std::vector<OutcomeRow> outcomeRows(const RelocationTask& task, bool checking) {
    std::vector<OutcomeRow> rows;
    int position = 0;
    for (const auto& outcome : task.outcomes) {
        ++position;
        OutcomeRow row;
        row.title = outcome.name;
        if (const auto* moved = std::get_if<RelocationTask::Moved>(&outcome.outcome)) {
            row.marker = OutcomeRow::Marker::moved;
            row.number = position;
            row.item = moved->item;
            row.title = moved->item.name;
            row.detail = Wording::bytes(moved->item.bytes) + " copied and checked";
        } else if (const auto* failed = std::get_if<RelocationTask::Failed>(&outcome.outcome)) {
            row.marker = OutcomeRow::Marker::problem;
            // In the check list a failed row stands among moved ones and has to say that it wasn't
            // moved; in the nothing-moved view the heading has already said so.
            row.detail = checking ? "Not moved. " + failed->reason : failed->reason;
        } else {
            // Neither moved nor failed means stopped, which is the marker a new row starts with.
            row.detail = "Stopped. Nothing changed on this Mac.";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A stopped item doesn't count, because the person chose that and there is nothing to fix.
bool showsFixHint(const RelocationTask& task) {
    return !back(task) && std::any_of(task.outcomes.begin(), task.outcomes.end(), [](const auto& outcome) {
        return std::holds_alternative<RelocationTask::Failed>(outcome.outcome);
    });
}

// The folder that holds the item in its usual place on this Mac, not on the drive: a source of
// /Applications/Example.app gives "Applications".
std::string homeFolderName(const RelocationMovedItem& item) {
    return item.source.deletingLastPathComponent().lastPathComponent();
}

std::string openHelp(const RelocationMovedItem& item) {
    if (item.kind == RelocationKind::app)
        return "Opens " + item.name + " from " + homeFolderName(item) + ", the way you normally would.";
    return "Shows " + item.name + " in Finder from its usual place.";
}

std::string openAccessibleName(const RelocationMovedItem& item, bool opened) {
    return "Open " + item.name + (opened ? " again" : "");
}

// The fields are set with designated initializers, which C++ accepts only in the order of
// declaration, so reordering CheckOne means reordering them here as well.
CheckOne checkOne(const RelocationMovedItem& item, bool opened) {
    const bool app = item.kind == RelocationKind::app;
    const std::string size = Wording::bytes(item.bytes);
    return {
        .title = item.name + " is on " + item.drive,
        .copied = "Copied and checked " + size,
        .openTitle = "Open " + item.name + (app ? " and try it" : " and check your files"),
        .openDetail = "It opens from " + homeFolderName(item) +
                      (app ? " as usual, running from the drive." : " as before, with its files on the drive."),
        .freeTitle = "Free " + size + " on this Mac",
        .freeButton = "It works \u2014 free " + size,
        .freeHelp = opened ? "" : "Open " + item.name + " first.",
        .footnote = "Decide later keeps both copies. " + item.name + " stays in Moved items with a reminder.",
    };
}

// The title names both numbers only when some items weren't moved: three of three reads "3 items",
// two of three "2 of 3 items". The bytes to free and the need to open things concern the moved
// items alone.
CheckList checkList(const RelocationTask& task) {
    const auto moved = task.movedItems();
    const auto total = groupedNumber(task.outcomes.size());
    const bool allOpened =
        std::all_of(moved.begin(), moved.end(), [&](const auto& item) { return task.opened.contains(item.id); });
    return {
        .title = (moved.size() == task.outcomes.size() ? total : groupedNumber(moved.size()) + " of " + total) +
                 " items are on " + task.drive,
        .freeButton = "They work \u2014 free " + Wording::bytes(movedBytes(moved)),
        .freeHelp = allOpened ? "" : "Open each moved item first.",
    };
}

// The task's own notice wins over a general one. Otherwise the first item whose id isn't in the
// ready set is named, and later ones come up only when that one is ready.
std::optional<std::string> cannotFreeNotice(const RelocationTask& task, const std::vector<RelocationMovedItem>& items,
                                            const std::set<Uuid>& ready) {
    if (task.notice) return task.notice;
    for (const auto& item : items)
        if (!ready.contains(item.id))
            return "Sorvel can\u2019t free space for " + item.name + " right now. Moved items shows what changed.";
    return std::nullopt;
}

// The button needs more than an empty notice: canFreeOriginals also demands a finished move in its
// check phase with each moved item opened.
bool freeEnabled(const RelocationTask& task, const std::set<Uuid>& ready, bool busy) {
    return !busy && task.canFreeOriginals(ready);
}

// Builds the last question before a permanent removal. The sizes are those recorded for the moved
// items, hence "About", and the paths listed are the items' usual places on this Mac.
FreeConfirmation freeConfirmation(const RelocationTask& task) {
    const auto moved = task.movedItems();
    const bool one = moved.size() == 1;
    FreeConfirmation confirmation;
    confirmation.dialog = {
        .title = one ? "Remove the original of " + Wording::quoted(moved.front().name) + " from this Mac?"
                     : "Remove the originals of " + groupedNumber(moved.size()) + " items from this Mac?",
        .summary = "About " + Wording::bytes(movedBytes(moved)) + " of originals",
        .message = "Sorvel will recheck the copies on " + Wording::quoted(task.drive) +
                   " before permanently removing the originals. They won't go to Trash, and removal cannot be "
                   "undone. Keep the drive connected to use the moved items. You can copy them back to this Mac "
                   "later. Shared blocks and snapshots may still occupy space.",
        .item = std::nullopt,
        .action = one ? "Remove original" : "Remove originals",
        .destructive = true,
    };
    for (const auto& item : moved) confirmation.items.emplace_back(item.name, item.source.path);
    return confirmation;
}

// The title takes the amount recorded in the task after freeing, not the sum of item sizes used in
// the confirmation, so the two figures may differ.
std::array<std::string, 2> freedTexts(const RelocationTask& task) {
    const auto moved = task.movedItems();
    std::string detail =
        moved.size() == 1 ? moved.front().name + " now lives on " + task.drive + " and still opens from " +
                                homeFolderName(moved.front()) + ". Keep the drive connected when you need it."
                          : "They now live on " + task.drive +
                                " and still open from their usual places. Keep the drive connected when you need them.";
    return {Wording::bytes(task.after.freedBytes) + " freed on this Mac", std::move(detail)};
}

}  // namespace RelocationTaskRules

}  // namespace sorvel
