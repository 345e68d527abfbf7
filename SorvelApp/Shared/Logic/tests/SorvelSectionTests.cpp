/*
 * Pins down the text forms of sections and item menu actions. Sections are read in two ways:
 * fromRawValue takes the exact value only, while fromNotificationObject ignores case and also
 * takes titles and a few aliases. Tables drive the checks, so a new section needs its row at the
 * same position as in allCases.
 */
#include "SorvelApp/Shared/Logic/ItemMenuAction.h"
#include "SorvelApp/Shared/Logic/SorvelSection.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using S = SorvelSection;

TEST(SorvelSection, ValuesTitlesAndSymbols) {
    struct Row {
        S section;
        const char* value;
        const char* title;
        const char* symbol;
    };
    // Rows stand in the order of allCases, because the loop below compares the two by index.
    const Row rows[] = {
        {S::overview, "overview", "Home", "square.grid.2x2"},
        {S::explore, "explore", "Files", "square.split.2x2"},
        {S::applications, "applications", "Apps", "square.grid.3x3"},
        {S::duplicates, "duplicates", "Duplicates", "doc.on.doc"},
        {S::developer, "developer", "Developer", "chevron.left.forwardslash.chevron.right"},
        {S::ssd, "ssd", "Move to SSD", "externaldrive"},
        {S::activity, "activity", "Activity", "waveform.path.ecg"},
        {S::history, "history", "Scan history", "clock.arrow.circlepath"},
    };
    // An assertion rather than an expectation: with unequal sizes the loop could index past the
    // end of allCases.
    ASSERT_EQ(std::size(rows), SorvelSections::allCases.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(SorvelSections::allCases[i], row.section);
        EXPECT_EQ(SorvelSections::rawValue(row.section), row.value);
        EXPECT_EQ(SorvelSections::title(row.section), row.title);
        EXPECT_EQ(SorvelSections::symbolName(row.section), row.symbol);
        EXPECT_EQ(SorvelSections::fromRawValue(row.value), row.section);
    }
    // Order counts here and differs from allCases: applications comes before explore.
    EXPECT_EQ(SorvelSections::primarySections,
              (std::array<S, 5>{S::overview, S::applications, S::explore, S::duplicates, S::developer}));
    EXPECT_EQ(SorvelSections::toolSections, (std::array<S, 3>{S::ssd, S::activity, S::history}));
    // Building from a value is exact and case-sensitive.
    EXPECT_EQ(SorvelSections::fromRawValue("Overview"), std::nullopt);
    // The title of overview in lower case: refused as a value, though fromNotificationObject
    // accepts it below.
    EXPECT_EQ(SorvelSections::fromRawValue("home"), std::nullopt);
}

TEST(SorvelSection, NavigationObjectsAcceptValuesTitlesAndAliasesInAnyCase) {
    // For developer, "cleanup" and "project build files" are neither value nor title, so they can
    // match only as aliases.
    const std::pair<const char*, S> accepted[] = {
        {"overview", S::overview},
        {"OVERVIEW", S::overview},
        {"Overview", S::overview},
        {"Explore", S::explore},
        {"eXpLoRe", S::explore},
        {"Applications", S::applications},
        {"Duplicates", S::duplicates},
        {"SSD", S::ssd},
        {"History", S::history},
        {"home", S::overview},
        {"HOME", S::overview},
        {"files", S::explore},
        {"Files", S::explore},
        {"apps", S::applications},
        {"move to ssd", S::ssd},
        {"Move To SSD", S::ssd},
        {"scan HISTORY", S::history},
        {"activity", S::activity},
        {"cleanup", S::developer},
        {"CleanUp", S::developer},
        {"project build files", S::developer},
        {"Project Build Files", S::developer},
    };
    for (const auto& [text, section] : accepted) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SorvelSections::fromNotificationObject(text), section);
    }
    // Matching covers the whole text: spaces are neither trimmed nor collapsed, and a part such as
    // "scan" or "project build" is not enough.
    const char* refused[] = {"",     " overview", "overview ",    "settings", "Settings", "move  to ssd",
                             "scan", "homes",     "project build"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SorvelSections::fromNotificationObject(text), std::nullopt);
    }
}

TEST(ItemMenuAction, RawValuesAreCaseSensitive) {
    // Each action must survive the trip to its raw value and back, which also proves that no two
    // share a value.
    for (ItemMenuAction action : ItemMenuActions::allCases) {
        EXPECT_EQ(ItemMenuActions::fromRawValue(ItemMenuActions::rawValue(action)), action);
    }
    for (const char* text : {"Reveal", "Open", "GetInfo", "getinfo", "CopyPath", "Trash", "delete", ""}) {
        EXPECT_EQ(ItemMenuActions::fromRawValue(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace sorvel
