/*
 * Answers questions about a task's results and words the parts of a move that depend on its
 * direction and on the kinds of items. movedItems filters the outcomes, and canFreeOriginals
 * builds on it to decide whether the originals may go. The RelocationFlow functions work from
 * plain arguments and hold no state.
 */
#include "RelocationTask.h"

#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel {

// An opened item gets the short title whatever its kind or name length.
std::string RelocationMovedItem::openActionTitle(bool opened) const {
    if (opened) return "Open again";
    if (kind != RelocationKind::app) return "Open folder";
    // Counted as a reader sees characters: a name of 18 still fits.
    if (UnicodeText::lastCharacters(name, 18) != name) return "Open app";
    return "Open " + name;
}

// Copies the moved items in the order of the outcomes and leaves out failed and stopped ones, so
// the result may be empty and callers must check before using front().
std::vector<RelocationMovedItem> RelocationTask::movedItems() const {
    std::vector<RelocationMovedItem> items;
    for (const auto& ended : outcomes)
        if (const auto* moved = std::get_if<Moved>(&ended.outcome)) items.push_back(moved->item);
    return items;
}

// Guards the removal of originals. Each moved item has to be both opened by the person and in the
// caller's ready set; one missing id blocks them all.
bool RelocationTask::canFreeOriginals(const std::set<Uuid>& ready) const {
    if (kind != Kind::move || !finished || after.kind != After::Kind::check) return false;
    const auto items = movedItems();
    // std::all_of is true for an empty range, so without the empty check a move that moved nothing
    // would pass.
    return !items.empty() && std::all_of(items.begin(), items.end(), [&](const RelocationMovedItem& item) {
        return opened.count(item.id) != 0 && ready.count(item.id) != 0;
    });
}

namespace RelocationFlow {

std::array<Step, 3> steps(RelocationTask::Kind kind, RelocationProgress::Stage stage, const std::string& name,
                          const std::string& drive) {
    using Stage = RelocationProgress::Stage;
    const bool move = kind == RelocationTask::Kind::move;
    const std::array<std::string, 3> titles{
        move ? "Copying files to " + drive : "Copying " + name + " back from " + drive,
        "Checking every copied file",
        move ? "Leaving a link so " + name + " opens as before" : "Putting " + name + " back in its usual place",
    };
    const std::size_t current = stage == Stage::verifying ? 1 : stage == Stage::switching ? 2 : 0;
    std::array<Step, 3> list;
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i] = {titles[i], i < current ? StepState::done : i == current ? StepState::now : StepState::todo};
    return list;
}

// One app among several items is enough for the app wording, so a mix of apps and folders mentions
// the reminder. The name is used only for fewer than two kinds.
std::string unpluggedWarnings(const std::vector<RelocationKind>& kinds, const std::string& name,
                              const std::string& drive) {
    const bool apps = std::find(kinds.begin(), kinds.end(), RelocationKind::app) != kinds.end();
    const std::string start = "While " + drive + " is unplugged, ";
    if (kinds.size() >= 2)
        return start + (apps ? "these items won\u2019t open. Moved apps show a reminder to connect it instead."
                             : "these folders won\u2019t open. Their links on this Mac lead nowhere until you "
                               "reconnect it.");
    return start + name +
           (apps ? " won\u2019t open. Sorvel shows a friendly reminder to connect it instead."
                 : " won\u2019t open. Its link on this Mac leads nowhere until you reconnect the drive.");
}

// A single app must itself be closed; for a folder or several items it is the apps using them.
std::string acknowledgement(const std::vector<RelocationKind>& kinds, const std::string& name) {
    const std::string backup = " are closed, and I have a separate backup of anything important.";
    if (kinds.size() >= 2) return "Apps that use these items" + backup;
    if (kinds.size() == 1 && kinds.front() == RelocationKind::app)
        return name + " is closed, and I have a separate backup of anything important.";
    return "Apps using " + name + backup;
}

}  // namespace RelocationFlow

}  // namespace sorvel
