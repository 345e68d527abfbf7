/*
 * Checks the texts and decisions that the relocation screen shows, with no screen, drive or disk
 * involved. Small builders make drives and candidate items from literal values. The tests pass
 * these to the rule functions and compare the returned strings, fractions and flags. Nothing is
 * shared between tests, so they can run in any order. They follow the screen from the drive area
 * through the candidate list and its empty states to the bar that starts a move.
 */
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace relocation_screen_rules_tests {

namespace Rules = RelocationScreenRules;
using Tab = RelocationCandidates::Tab;

// Expected sizes go through the shared formatter too, so the tests pin which number is shown and
// not how the formatter words it.
std::string bytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// The name fills two fields and ends the mount path, so it is copied and not moved. With the
// defaults a drive has 100 of 400 bytes free and no blocked reason. A drive without a format, like
// the network one below, passes nullopt and says why in `blocked`.
RelocationDrive drive(std::string name, std::optional<RelocationFormat> format, std::string formatName,
                      std::int64_t available = 100, std::int64_t total = 400, std::optional<std::string> blocked = {}) {
    return {name, FileURL("/media/" + name), name, format, std::move(formatName), available, total, std::move(blocked)};
}

// A size of nullopt stands for an item that is not measured yet, which the rules treat differently
// from a size of 0. The candidate's name is the last part of the path, so an app keeps its ".app"
// ending in the expected names.
RelocationItem item(std::string path, RelocationKind kind, std::optional<std::int64_t> size,
                    std::optional<std::string> blocked = {}, bool running = false,
                    std::vector<std::string> warnings = {}) {
    RelocationCandidate candidate;
    candidate.kind = kind;
    candidate.name = FileURL(path).lastPathComponent();
    candidate.blockedReason = std::move(blocked);
    candidate.warnings = std::move(warnings);
    return {FileURL(path), candidate, size, running};
}

TEST(RelocationScreenRules, DriveArea) {
    const auto apfs = drive("T7", RelocationFormat::apfs, "APFS", 100, 400);
    const auto exfat = drive("Stick", RelocationFormat::exfat, "exFAT");
    const auto network =
        drive("NAS", std::nullopt, "nfs", 0, 0, "Network drives aren't supported. Connect the drive directly.");
    EXPECT_EQ(Rules::formatPillText(apfs), "APFS");
    EXPECT_EQ(Rules::formatPillText(exfat), "exFAT \u00B7 folders only");
    // Used space is the total less what is available: (400 - 100) / 400 = 0.75.
    EXPECT_DOUBLE_EQ(Rules::usedFraction(apfs), 0.75);
    EXPECT_DOUBLE_EQ(Rules::usedFraction(network), 0) << "a total of 0 divides nothing";
    EXPECT_EQ(Rules::driveSpaceLine(apfs), bytes(100) + " free of " + bytes(400));
    EXPECT_EQ(Rules::noDriveLine({}),
              "Plug in an SSD formatted as APFS or Mac OS Extended (apps and folders) or exFAT (folders only).");
    // The blocked drive is named with its reason even though a usable drive is in the same list.
    // The general advice above is for an empty list.
    EXPECT_EQ(Rules::noDriveLine({network, apfs}),
              "\u201CNAS\u201D: Network drives aren't supported. Connect the drive directly.");
    EXPECT_EQ(Rules::driveMenuTitle(std::nullopt), "Drives");
    EXPECT_EQ(Rules::driveMenuTitle(apfs), "Change drive");
    EXPECT_EQ(Rules::driveMenuRowTitle(apfs), "T7 \u2014 " + bytes(100) + " free, APFS");
    EXPECT_EQ(Rules::driveMenuRowTitle(network),
              "NAS \u2014 Network drives aren't supported. Connect the drive directly.");
}

TEST(RelocationScreenRules, CandidatesSplitAndSort) {
    const auto exfat = drive("Stick", RelocationFormat::exfat, "exFAT");
    // The input is deliberately out of order. It holds two items of equal size, two without a
    // size, one running app and one folder with a blocked reason, so sorting and splitting are
    // both put to work.
    const std::vector<RelocationItem> visible = {
        item("/Applications/Small.app", RelocationKind::app, 10),
        item("/home/u/Unmeasured", RelocationKind::folder, std::nullopt),
        item("/home/u/Big", RelocationKind::folder, 500),
        item("/Applications/Busy.app", RelocationKind::app, 50, std::nullopt, true),
        item("/home/u/Same", RelocationKind::folder, 10),
        item("/home/u/Blocked", RelocationKind::folder, std::nullopt, "Inside the system."),
    };
    auto names = [](const std::vector<RelocationItem>& items) {
        std::vector<std::string> result;
        for (const auto& i : items) result.push_back(i.candidate.name);
        return result;
    };
    // Larger items come first and unmeasured ones last. Small.app and Same both have 10 and stay
    // in input order, which is not alphabetical. Busy.app is unavailable because it runs, Blocked
    // because it carries a reason.
    auto split = Rules::splitCandidates(visible, std::nullopt);
    EXPECT_EQ(names(split.available), (std::vector<std::string>{"Big", "Small.app", "Same", "Unmeasured"}));
    EXPECT_EQ(names(split.unavailable), (std::vector<std::string>{"Busy.app", "Blocked"}));
    split = Rules::splitCandidates(visible, exfat);
    EXPECT_EQ(names(split.available), (std::vector<std::string>{"Big", "Same", "Unmeasured"}))
        << "a drive that takes no apps makes every app unavailable";
    EXPECT_EQ(Rules::unavailableHeader(1), "Can't be moved (1)");
}

TEST(RelocationScreenRules, CandidateEmptyStatesAndRows) {
    struct Case {
        Tab tab;
        bool loading;
        std::string search;
        std::string text;
        bool chooser;
    };
    // Loading wins over a search text, as the first row shows with "x". A search of two spaces
    // still counts as a search and is quoted untrimmed. The chooser is offered in the last row
    // alone, where folders are neither loading nor searched.
    const std::vector<Case> cases = {
        {Tab::apps, true, "x", "Finding your apps\u2026", false},
        {Tab::folders, true, "", "Looking for large folders\u2026", false},
        {Tab::apps, false, "  ", "Nothing matches \u201C  \u201D.", false},
        {Tab::apps, false, "", "No apps found.", false},
        {Tab::folders, false, "", "No large folders found in Downloads, Movies, Documents or Desktop.", true},
    };
    for (const auto& c : cases) {
        const auto state = Rules::candidateEmptyState(c.tab, c.loading, c.search);
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.loading, c.loading);
        EXPECT_EQ(state.offersChooser, c.chooser) << c.text;
    }
    EXPECT_EQ(Rules::searchPlaceholder(Tab::folders), "Search folders");

    // A folder's detail is the directory it lies in, with the home directory shortened to "~":
    // /home/u/a/b gives "~/a". An app without warnings gets a fixed text instead of its location.
    const auto folder = item("/home/u/Projects", RelocationKind::folder, std::nullopt);
    EXPECT_EQ(Rules::candidateDetail(folder, std::nullopt, "/home/u").text, "~");
    EXPECT_EQ(Rules::candidateDetail(item("/home/u/a/b", RelocationKind::folder, 1), std::nullopt, "/home/u").text,
              "~/a");
    EXPECT_EQ(Rules::candidateDetail(item("/A/X.app", RelocationKind::app, 1), std::nullopt, "/home/u").text,
              "Ready to move");
    const auto warned = item("/A/W.app", RelocationKind::app, 1, std::nullopt, false, {"Updates itself.", "Big."});
    const auto warning = Rules::candidateDetail(warned, std::nullopt, "/home/u");
    EXPECT_EQ(warning.text, "Updates itself.");
    EXPECT_TRUE(warning.warning);
    // A refusal takes the place of the warning as the visible text and clears the warning flag.
    // The warnings are not lost: the tooltip lists the refusal first, then both of them.
    const auto refused = Rules::candidateDetail(warned, std::string("It is open."), "/home/u");
    EXPECT_EQ(refused.text, "It is open.");
    EXPECT_FALSE(refused.warning);
    EXPECT_EQ(refused.tooltip, "It is open.\nUpdates itself.\nBig.");
    EXPECT_EQ(Rules::candidateSize(folder, false), "\u2026");
    EXPECT_EQ(Rules::candidateSize(folder, true), "");
}

TEST(RelocationScreenRules, MoveBar) {
    constexpr std::int64_t mb = 1'000'000;
    const auto t7 = drive("T7", RelocationFormat::apfs, "APFS", 1000 * mb, 4000 * mb);
    const std::vector<RelocationItem> two = {item("/h/a", RelocationKind::folder, 40 * mb),
                                             item("/h/b", RelocationKind::folder, 20 * mb)};
    // 40 MB and 20 MB are selected, so 1000 - 60 = 940 MB remain on the drive.
    auto bar = Rules::moveBar(two, 60 * mb, t7, false, false, false);
    EXPECT_EQ(bar.summary, "2 selected \u00B7 " + bytes(60 * mb));
    EXPECT_EQ(bar.spaceNote, bytes(940 * mb) + " left on \u201CT7\u201D after");
    EXPECT_EQ(bar.buttonTitle, "Move 2 items to \u201CT7\u201D");
    EXPECT_TRUE(bar.buttonEnabled);

    // The note follows the engine's room rule (the item plus a safety margin), not the plain difference.
    const struct {
        std::int64_t available, selected;
        bool short_;
    } cases[] = {{1000 * mb, 1000 * mb, true},
                 {354'100'000, 290 * mb, true},
                 {67'100'000, 3 * mb, true},
                 {(std::int64_t{64} << 20) + 1001, 1000, false}};
    // The first row leaves 0 bytes and the next two leave 64,100,000 each, which all count as
    // short. The last leaves 67,108,865, one byte more than 64 MiB, and passes. A plain comparison
    // of sizes would let the first three through.
    for (const auto& each : cases) {
        const auto one = drive("T7", RelocationFormat::apfs, "APFS", each.available, 4000 * mb);
        bar = Rules::moveBar({item("/h/a", RelocationKind::folder, each.selected)}, each.selected, one, false, false,
                             false);
        EXPECT_EQ(bar.shortOfSpace, each.short_) << each.available;
        EXPECT_EQ(bar.spaceNote, each.short_ ? "Not enough space on \u201CT7\u201D"
                                             : bytes(each.available - each.selected) + " left on \u201CT7\u201D after");
        EXPECT_TRUE(bar.buttonEnabled) << "a shortfall only changes the note";
    }

    EXPECT_EQ(Rules::moveButtonTitle(t7, 1), "Move 1 item to \u201CT7\u201D");
    EXPECT_EQ(Rules::moveButtonTitle(t7, 0), "Move to \u201CT7\u201D");

    bar = Rules::moveBar({}, 0, std::nullopt, false, false, false);
    EXPECT_EQ(bar.summary, "Select apps or folders to move.");
    EXPECT_EQ(bar.buttonTitle, "Connect a drive to move");
    EXPECT_FALSE(bar.spaceNote);
    EXPECT_FALSE(bar.buttonEnabled);

    // From here each call changes one thing that turns the button off: no drive, the second flag,
    // an item still unmeasured, or the first flag. An unmeasured item blocks the move even with
    // plenty of room.
    EXPECT_FALSE(Rules::moveBar(two, 60, std::nullopt, false, false, false).buttonEnabled);
    EXPECT_FALSE(Rules::moveBar(two, 60, t7, false, true, false).buttonEnabled);
    const std::vector<RelocationItem> measuring = {item("/h/a", RelocationKind::folder, std::nullopt)};
    EXPECT_FALSE(Rules::moveBar(measuring, 0, t7, false, false, false).buttonEnabled);
    bar = Rules::moveBar(two, 60, t7, true, false, false);
    EXPECT_TRUE(bar.spinner);
    EXPECT_FALSE(bar.buttonEnabled);
    // The third flag hides the spinner although the first is still set.
    EXPECT_FALSE(Rules::moveBar(two, 60, t7, true, false, true).spinner) << "the task sheet shows the work";
}

}  // namespace relocation_screen_rules_tests
}  // namespace sorvel
