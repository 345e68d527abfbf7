/*
 * Works out the texts and switches of the move screen from the drives, the candidate items and the
 * current selection: the drive's lines, the split list with each item's detail, the message for an
 * empty list, and the bar with the move button. The functions keep no state and touch no disk, so
 * the same input gives the same result. A drive's blockedReason, where present, replaces its usual
 * figures, and an item without a measured size is treated as still being worked out.
 */
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"

#include "platform/SharedFormatters.h"

#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"

#include <algorithm>

namespace sorvel::RelocationScreenRules {

namespace Wording = RelocationWording;

namespace {

bool isAvailable(const RelocationItem& item, const std::optional<RelocationDrive>& drive) {
    // A blocked or running item is unavailable whatever the drive. The drive matters only for
    // apps, and with none selected an app stays available.
    if (item.candidate.blockedReason || item.running) return false;
    return !(item.candidate.kind == RelocationKind::app && drive && !drive->acceptsApps());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so the loop below would not end.
    if (from.empty()) return text;
    // The search goes on after the inserted text, so a replacement that contains `from` isn't
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string formatPillText(const RelocationDrive& drive) {
    return drive.acceptsApps() ? drive.formatName : drive.formatName + " \u00B7 folders only";
}

double usedFraction(const RelocationDrive& drive) {
    // Guards the division when no total is known. A total of 1000 with 250 available gives 0.75.
    if (drive.total <= 0) return 0;
    return static_cast<double>(drive.total - drive.available) / static_cast<double>(drive.total);
}

std::string driveSpaceLine(const RelocationDrive& drive) {
    return Wording::bytes(drive.available) + " free of " + Wording::bytes(drive.total);
}

std::string noDriveLine(const std::vector<RelocationDrive>& drives) {
    // Only the first drive's reason is shown. The check for an empty list has to come first, as
    // front() on an empty vector is undefined.
    if (!drives.empty() && drives.front().blockedReason)
        return Wording::quoted(drives.front().name) + ": " + *drives.front().blockedReason;
    return "Plug in an SSD formatted as APFS or Mac OS Extended (apps and folders) or exFAT (folders only).";
}

std::string driveMenuTitle(const std::optional<RelocationDrive>& selected) {
    return selected ? "Change drive" : "Drives";
}

std::string driveMenuRowTitle(const RelocationDrive& drive) {
    if (drive.blockedReason) return drive.name + " \u2014 " + *drive.blockedReason;
    return drive.name + " \u2014 " + Wording::bytes(drive.available) + " free, " + drive.formatName;
}

CandidateSplit splitCandidates(const std::vector<RelocationItem>& visible,
                               const std::optional<RelocationDrive>& selectedDrive) {
    CandidateSplit split;
    for (const auto& item : visible)
        (isAvailable(item, selectedDrive) ? split.available : split.unavailable).push_back(item);
    // Largest first; a missing size counts as -1 and so sorts below a real 0. Sizes 5, none, 9, 0
    // become 9, 5, 0, none. The sort is stable, so equal sizes keep their incoming order, as do
    // the unavailable items.
    std::stable_sort(split.available.begin(), split.available.end(),
                     [](const auto& a, const auto& b) { return a.bytes.value_or(-1) > b.bytes.value_or(-1); });
    return split;
}

EmptyState candidateEmptyState(RelocationCandidates::Tab tab, bool loading, const std::string& search) {
    const bool apps = tab == RelocationCandidates::Tab::apps;
    // The order of the checks matters: until loading ends, neither a search nor an empty tab may
    // claim that nothing was found.
    if (loading) return {apps ? "Finding your apps\u2026" : "Looking for large folders\u2026", true, false};
    if (!search.empty()) return {"Nothing matches " + Wording::quoted(search) + ".", false, false};
    if (apps) return {"No apps found.", false, false};
    return {"No large folders found in Downloads, Movies, Documents or Desktop.", false, true};
}

std::string searchPlaceholder(RelocationCandidates::Tab tab) {
    return tab == RelocationCandidates::Tab::folders ? "Search folders" : "Search apps";
}

// The line shows one thing, by rank: the reason, the first warning, then "Ready to move" for an
// app or the parent folder for the rest. The tooltip gathers the reason and every warning.
DetailLine candidateDetail(const RelocationItem& item, const std::optional<std::string>& reason,
                           const std::string& home) {
    const auto& warnings = item.candidate.warnings;
    std::string tooltip = reason.value_or("");
    // The line break goes in only after existing text: reason "A" with warnings "B" and "C" gives
    // three lines, and without a reason the tooltip starts at "B".
    for (const auto& warning : warnings) tooltip += (tooltip.empty() ? "" : "\n") + warning;
    if (reason) return {*reason, false, tooltip};
    if (!warnings.empty()) return {warnings.front(), true, tooltip};
    if (item.candidate.kind == RelocationKind::app) return {"Ready to move", false, tooltip};
    // With home "/Users/me", a folder at "/Users/me/Movies/Trips" shows "~/Movies".
    return {replaceAll(item.url.deletingLastPathComponent().path, home, "~"), false, tooltip};
}

std::string candidateSize(const RelocationItem& item, bool hasReason) {
    if (item.bytes) return Wording::bytes(*item.bytes);
    // The ellipsis stands for a size still to come; an item that has a reason shows nothing
    // instead.
    return hasReason ? "" : "\u2026";
}

std::string unavailableHeader(std::size_t count) { return "Can't be moved (" + groupedNumber(count) + ")"; }

std::string moveButtonTitle(const RelocationDrive& drive, std::size_t items) {
    // Stays empty for no items, so the title reads "Move to" and the drive; one item gives "Move 1
    // item to".
    std::string count;
    if (items == 1)
        count = "1 item ";
    else if (items > 1)
        count = groupedNumber(items) + " items ";
    return "Move " + count + "to " + Wording::quoted(drive.name);
}

std::string quitNotSent(const RelocationItem& app) {
    return Wording::quoted(app.candidate.name) +
           " can't be asked to quit: Sorvel found no window or quit action to ask. Quit it yourself, then move it.";
}

MoveBar moveBar(const std::vector<RelocationItem>& items, std::int64_t selectedBytes,
                const std::optional<RelocationDrive>& drive, bool busy, bool corrupt, bool hasTask) {
    MoveBar bar;
    bar.hasSelection = !items.empty();
    if (bar.hasSelection) {
        bar.summary = groupedNumber(items.size()) + " selected \u00B7 " + Wording::bytes(selectedBytes);
        if (drive) {
            // The engine's own rule, so that no figure is shown for a move it would refuse.
            bar.shortOfSpace = !Relocation::hasRoom(drive->available, selectedBytes);
            bar.spaceNote = bar.shortOfSpace ? "Not enough space on " + Wording::quoted(drive->name)
                                             : Wording::bytes(drive->available - selectedBytes) + " left on " +
                                                   Wording::quoted(drive->name) + " after";
        }
    } else {
        bar.summary = "Select apps or folders to move.";
    }
    bar.spinner = busy && !hasTask;
    bar.buttonTitle = drive ? moveButtonTitle(*drive, items.size()) : "Connect a drive to move";
    // An item without a size can't be weighed against the free space, so a single one keeps the
    // button disabled.
    const bool unmeasured = std::any_of(items.begin(), items.end(), [](const auto& item) { return !item.bytes; });
    bar.buttonEnabled = bar.hasSelection && drive && !busy && !corrupt && !unmeasured;
    return bar;
}

}  // namespace sorvel::RelocationScreenRules
