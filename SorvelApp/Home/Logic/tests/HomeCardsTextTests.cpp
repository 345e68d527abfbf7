// The results page's count line, notes, category cards and coverage texts.
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomeCoverageText.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Scan/HomeCoveragePanelModel.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::detailsFacts;
using HomeState = HomePresentationState;

// The app name lands in bundleID, and the leftovers note counts distinct apps by it: two leftovers
// of com.a and one of com.b read as "3 locations" from "2 removed apps".
AppLeftover removedAppLeftover(const std::string& path, const std::string& app) {
    return AppLeftover{.url = FileURL(path, true), .bundleID = app, .location = "Application Support", .identity = {}};
}

// The item carries no size, so a test that needs an amount sets the byte totals of
// HomeMacWideFacts and HomeCleanupExtras itself.
SystemJunkItem macWideItem(const std::string& path) {
    return SystemJunkItem{.url = FileURL(path, true), .kind = SystemJunk::Kind::cache, .identity = {}, .owner = "x"};
}

// What the clean button deletes, the headline and the count line say alike: leftovers and Mac-wide items count.
TEST(HomeResultsSummary, TheSelectionCountsLeftoversAndMacWideItemsAndTheirNotesFollowTheCount) {
    // One selection and the texts it must give. A note of std::nullopt means that no note may
    // appear at all, which is not the same as an empty one.
    struct Row {
        int junk;
        std::vector<std::pair<std::string, std::string>> leftovers;  // path, app
        int macWide;
        std::string count;
        std::optional<std::string> leftoversNote;
        std::optional<std::string> macWideNote;
    };
    // Both shared endings start in the middle of a sentence: this one closes the sentence after
    // the number of apps, and the next one closes the bracket opened before the number of items.
    const std::string keep = ". If an app you still use relies on them, it may lose its settings.";
    const std::string helper = ") in /Library, deleted by Sorvel's administrator helper. Apple's own caches, logs and "
                               "settings are never included.";
    // The rows go from nothing, through each kind of extra, to a mix with plurals. The last one
    // adds 1 junk location, 3 leftovers and 2 Mac-wide items to reach "6 locations selected".
    const Row rows[] = {
        {0, {}, 0, "0 locations selected", std::nullopt, std::nullopt},
        {0,
         {{"/l/a", "com.a"}},
         0,
         "1 location selected",
         "Includes " + byteCountText(700) + " of leftovers (1 location) from 1 removed app" + keep,
         std::nullopt},
        {1,
         {},
         1,
         "2 locations selected",
         std::nullopt,
         "Includes " + byteCountText(900) + " of Mac-wide caches, logs and leftovers (1 item" + helper},
        {1,
         {{"/l/a", "com.a"}, {"/l/b", "com.a"}, {"/l/c", "com.b"}},
         2,
         "6 locations selected",
         "Includes " + byteCountText(700) + " of leftovers (3 locations) from 2 removed apps" + keep,
         "Includes " + byteCountText(900) + " of Mac-wide caches, logs and leftovers (2 items" + helper},
    };
    for (const Row& row : rows) {
        // The 5000-byte location is found in each row but selected only when junk is 1, so a
        // location that was merely found must not reach the count or the total.
        HomeFacts facts = detailsFacts({candidate("/a", 5000)});
        if (row.junk == 1) facts.screen->selectedCleanup = {"/a"};
        HomeLeftoverFacts leftovers;
        for (const auto& [path, app] : row.leftovers) leftovers.items.push_back(removedAppLeftover(path, app));
        // The amount stays at 700 even when the row has no leftovers. The note must then depend on
        // there being items, not on the bytes; the 900 Mac-wide bytes below test the same.
        leftovers.itemsBytes = 700;
        facts.leftovers = leftovers;
        HomeMacWideFacts macWide;
        for (int i = 0; i < row.macWide; ++i)
            macWide.cleanupItems.push_back(macWideItem("/Library/Caches/" + std::to_string(i)));
        macWide.cleanupBytes = 900;
        facts.macWide = macWide;
        // The lists above feed the notes, while these totals feed the expected sum, so both must
        // describe the same selection. The cast is needed because braces refuse the narrowing from
        // an unsigned size.
        facts.extras = HomeCleanupExtras{.leftoverCount = static_cast<std::int64_t>(row.leftovers.size()),
                                         .leftoverBytes = row.leftovers.empty() ? 0 : 700,
                                         .macWideCount = row.macWide,
                                         .macWideBytes = row.macWide == 0 ? 0 : 900};
        const HomePresenter presenter(facts);
        EXPECT_EQ(HomeCardsText(presenter).selectionCountLine(), row.count);
        // The last row gives 5000 + 700 + 900 = 6600 bytes; the second has no selected junk and
        // gives 700.
        const std::int64_t expected =
            (row.junk == 1 ? 5000 : 0) + facts.extras.leftoverBytes + facts.extras.macWideBytes;
        EXPECT_EQ(HomeCardsText(presenter).selectedBytes(), expected) << row.count;
        EXPECT_EQ(HomeCardsText(presenter).leftoversNote(), row.leftoversNote) << row.count;
        EXPECT_EQ(HomeCardsText(presenter).macWideNote(), row.macWideNote) << row.count;
        // The clean button names the same total the headline shows.
        const auto bar = HomeHeroText(presenter).actionBar();
        // With nothing selected there is no total for a button to name, so the first row skips
        // this check. The assertion must come first because front() on an empty vector is
        // undefined.
        if (expected > 0) {
            ASSERT_FALSE(bar.empty());
            // The expected title comes from the presenter's own function, so this pins the amount
            // on the button and leaves the wording to other tests.
            EXPECT_EQ(bar.front().title, HomePresenter::actionTitle(expected, 0)) << row.count;
        }
    }
}

TEST(HomeResultsSummary, LeftoversOrMacWideItemsAloneStillShowTheResultsPage) {
    // No candidates at all: this is the empty page that each kind of extra must then turn into
    // results by itself.
    HomeFacts facts = detailsFacts({});
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
    // Only the visible list is filled here. The items list, which the count test above fills,
    // keeps its default, so listed leftovers are enough for a results page.
    facts.leftovers = HomeLeftoverFacts{.checked = true, .visible = {removedAppLeftover("/l/a", "com.a")}};
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    EXPECT_EQ(HomePresenter(facts).mainArea(), HomeMainArea::results);

    // The leftovers go first; otherwise they would keep the results page up and the Mac-wide check
    // below would prove nothing.
    facts.leftovers.reset();
    facts.macWide = HomeMacWideFacts{.enabled = true, .checked = true, .items = {macWideItem("/Library/Caches/x")}};
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::results);
    // With the Mac-wide check switched off its items have no card, so they make no results page either.
    facts.macWide->enabled = false;
    EXPECT_EQ(HomePresenter(facts).presentationState(), HomeState::empty);
}

TEST(HomeCards, GroupsAreCheckedByWhatTheScanCovered) {
    HomeFacts facts = detailsFacts({});
    // One scanned category is enough for its whole group to count as checked: browser alone makes
    // the Temporary files card report zero, while the developer card says it was not part of the
    // scan.
    facts.result->scannedCategories = {JunkCategory::browser};
    auto cards = HomeCardsText(HomePresenter(facts)).categoryCards();
    // The tests reach cards by position: 0 is temporary files, 2 large files, 3 duplicates, 4 app
    // data and 5 developer storage. A changed order breaks them, and a shorter list must stop the
    // test here.
    ASSERT_EQ(cards.size(), 6u);
    EXPECT_EQ(cards[0].title, "Temporary files");
    // A checked group with no findings shows a real zero and "0 locations". A group that was not
    // checked must not show a zero, since that would claim a result the scan never had.
    EXPECT_EQ(cards[0].size, byteCountText(0));
    EXPECT_EQ(cards[0].sizeDetail, "0 locations");
    EXPECT_EQ(cards[0].footerText, "Nothing found");
    EXPECT_EQ(cards[4].title, "App data to manage");
    EXPECT_EQ(cards[4].size, "Not checked");
    EXPECT_EQ(cards[4].footerText, "Requires Full scan");
    EXPECT_EQ(cards[4].button.title, "See how");
    EXPECT_EQ(cards[5].footerText, "Not included in this scan");

    // Now the coverage is turned round: developer storage is scanned and the temporary categories
    // are not, and the deep mode is what makes the app data card count as checked.
    facts.result->scannedCategories = {JunkCategory::developer};
    facts.result->mode = JunkScanMode::deep;
    JunkCandidate appData = candidate("/data", 500);
    // Having details, even default ones, is what puts a candidate in the app data group, so its
    // 500 bytes appear on card 4.
    appData.details = StorageDetails{};
    facts.result->candidates = {appData};
    cards = HomeCardsText(HomePresenter(facts)).categoryCards();
    EXPECT_EQ(cards[0].footerText, "Not included in this scan");
    EXPECT_EQ(cards[4].size, byteCountText(500));
    EXPECT_EQ(cards[4].sizeDetail, "1 location");
    EXPECT_EQ(cards[4].footerText, "Review first");
    // App data is for review, so its card has no box that would select the whole group at once.
    EXPECT_FALSE(cards[4].checkBox.has_value());
}

TEST(HomeCards, TheCheckBoxSelectsTheGroupsReadyLocations) {
    // Candidates without a category argument fall under Temporary files here, which gives that
    // card three ready locations and the developer card one.
    HomeFacts facts = detailsFacts(
        {candidate("/t1", 1), candidate("/t2", 2), candidate("/t3", 3), candidate("/dev", 4, JunkCategory::developer)});
    // One location of each group is selected. The label of a card counts its own group, so the
    // first says 1 and not 2.
    facts.screen->selectedCleanup = {"/t1", "/dev"};
    auto cards = HomeCardsText(HomePresenter(facts)).categoryCards();
    ASSERT_TRUE(cards[0].checkBox.has_value());
    EXPECT_EQ(cards[0].checkBox->label, "1 ready selected");
    // The box is checked only when the whole group is selected: 1 of 3 leaves it open, while 1 of
    // 1 checks the developer box below.
    EXPECT_FALSE(cards[0].checkBox->checked);
    // The card names its group; the group's ready paths are read when the box is clicked.
    EXPECT_EQ(cards[0].checkBox->group, HomeCardGroup::temporary);
    // All three paths come back although only /t1 is selected, because a click has to know what it
    // can still add.
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).readyPaths(HomeCardGroup::temporary),
              (std::set<std::string>{"/t1", "/t2", "/t3"}));
    EXPECT_TRUE(cards[5].checkBox->checked);

    // With none of its own locations selected, the label changes from a count to an invitation;
    // the selected developer location does not matter to it.
    facts.screen->selectedCleanup = {"/dev"};
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).categoryCards()[0].checkBox->label, "Select ready files");
    {
        // Grouped as the selection summary's count beside it.
        std::vector<JunkCandidate> many;
        // The number is above a thousand so that digit grouping can show, and the index keeps the
        // paths distinct because the selection is made by path.
        for (int index = 0; index < 1'234; ++index) many.push_back(candidate("/many/" + std::to_string(index), 1));
        HomeFacts large = detailsFacts(many);
        for (const auto& each : many) large.screen->selectedCleanup.insert(each.url.path);
        EXPECT_EQ(HomeCardsText(HomePresenter(large)).categoryCards()[0].checkBox->label,
                  sharedNumberFormatter().stringOrPlainDigits(1'234) + " ready selected");
    }
    // After files have changed, the box is disabled but the card can still be opened for a look. A
    // running scan, set next, also disables the buttons.
    facts.needsRescan = true;
    cards = HomeCardsText(HomePresenter(facts)).categoryCards();
    EXPECT_FALSE(cards[0].checkBox->enabled);
    EXPECT_TRUE(cards[0].button.enabled);
    facts.scanning = true;
    cards = HomeCardsText(HomePresenter(facts)).categoryCards();
    EXPECT_FALSE(cards[0].button.enabled);
    EXPECT_FALSE(cards[5].button.enabled);
}

TEST(HomeCards, ToolCardsSummariseTheLastRun) {
    struct Row {
        std::optional<HomeToolSummary> summary;
        std::string size;
        std::optional<std::string> detail;
        std::string footer;
        std::string button;
    };
    // No summary means the tool has not run, while a summary with zero files means it ran and
    // found none; the size text must tell them apart. The fields are bytes, count and folder, so
    // {9000, 1, "~"} reads "1 file" in "~".
    const Row rows[] = {
        {std::nullopt, "Not checked yet", std::nullopt, "Scan a folder in Files to see them", "Open"},
        {HomeToolSummary{0, 0, "~/Movies"}, "None found", std::nullopt, "In ~/Movies · chosen in its own tool",
         "Pick files"},
        {HomeToolSummary{9000, 1, "~"}, byteCountText(9000), "1 file", "In ~ · chosen in its own tool", "Pick files"},
        {HomeToolSummary{9000, 2, "~"}, byteCountText(9000), "2 files", "In ~ · chosen in its own tool", "Pick files"},
    };
    for (const auto& row : rows) {
        HomeFacts facts = detailsFacts({});
        facts.largeFiles = row.summary;
        const auto card = HomeCardsText(HomePresenter(facts)).categoryCards()[2];
        EXPECT_EQ(card.size, row.size);
        EXPECT_EQ(card.sizeDetail, row.detail);
        EXPECT_EQ(card.footerText, row.footer);
        EXPECT_EQ(card.button.title, row.button);
        EXPECT_EQ(card.button.section, "explore");
    }
    HomeFacts facts = detailsFacts({});
    // Duplicates use the same summary type but count extra copies instead of files.
    facts.duplicates = HomeToolSummary{10, 1, "~"};
    EXPECT_EQ(HomeCardsText(HomePresenter(facts)).categoryCards()[3].sizeDetail, "1 extra copy");
}

TEST(HomeCoverage, ScopeSentencesGroupsAndNotes) {
    HomeFacts facts = detailsFacts({});
    // Without a result there is no mode to read, so the scope falls back to the Quick scan
    // sentence. The facts are built anew afterwards because the next lines write into the result.
    facts.result.reset();
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts with"
    // and leaves the rest of the sentence open.
    EXPECT_EQ(HomeCoverageText(HomePresenter(facts)).coverageScope().rfind("Quick scan looks for", 0), 0u);
    EXPECT_TRUE(HomeCoverageText(HomePresenter(facts)).coverageGroups().empty());
    facts = detailsFacts({});
    facts.result->mode = JunkScanMode::deep;
    EXPECT_EQ(HomeCoverageText(HomePresenter(facts)).coverageScope().rfind("Full scan looks for", 0), 0u);
    // The mode is still deep here, so naming categories takes precedence over the Full scan
    // sentence. The text lists App caches first although this line gives developer first.
    facts.result->scannedCategories = {JunkCategory::developer, JunkCategory::applications};
    EXPECT_EQ(HomeCoverageText(HomePresenter(facts))
                  .coverageScope()
                  .rfind("Category scan: App caches, Developer storage. ", 0),
              0u);
    EXPECT_EQ(HomeCoverageText(HomePresenter(facts)).coverageEmptyText(),
              "No access issues were reported in the checked locations.");

    // The measured places stand on both sides of the partial one, so the groups must be gathered
    // by state and not by neighbouring entries.
    facts.result->coverage = {ScanCoverage(FileURL("/home/ann/Library/Caches"), CoverageState::measured, ""),
                              ScanCoverage(FileURL("/p"), CoverageState::partial, "A file was busy."),
                              ScanCoverage(FileURL("/m"), CoverageState::measured, "")};
    const auto groups = HomeCoverageText(HomePresenter(facts)).coverageGroups();
    // Only states that have entries get a group, so there is no heading for unavailable or
    // excluded places. Partly checked comes before Checked although a measured place was listed
    // first.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].heading, "Partly checked · 1");
    EXPECT_EQ(groups[1].heading, "Checked · 2");
    EXPECT_EQ(groups[1].entries[0].first, "~/Library/Caches");
    EXPECT_FALSE(HomeCoverageText(HomePresenter(facts)).coverageEmptyText().has_value());
    facts.result->coverage.clear();
    // An issue alone, without any coverage entry, is enough to withhold the sentence that says no
    // access issues were reported.
    facts.result->issues = {"note"};
    EXPECT_FALSE(HomeCoverageText(HomePresenter(facts)).coverageEmptyText().has_value());
}

// The count line and the panel give the number of places the scan measured, as the scan counted them; each group of
// the list counts its own entries. Both are grouped.
TEST(HomeCoverage, TheCountOfPlacesCheckedIsTheScansAndEachGroupCountsItsEntries) {
    HomeFacts facts = detailsFacts({});
    // The scan's count is 1,605 while the list below holds 1,230 + 3 = 1,233 entries. The numbers
    // differ on purpose of the check: a text that took the wrong one would fail.
    facts.result->scannedLocations = 1'605;
    // The same place is repeated 1,230 times, and the heading must count them all, so equal
    // entries are not merged.
    facts.result->coverage.assign(1'230, ScanCoverage(FileURL("/m"), CoverageState::measured, ""));
    facts.result->coverage.emplace_back(FileURL("/p"), CoverageState::partial, "A file was busy.");
    facts.result->coverage.emplace_back(FileURL("/u"), CoverageState::unavailable, "Not read.");
    facts.result->coverage.emplace_back(FileURL("/x"), CoverageState::excluded, "Skipped.");
    const HomePresenter presenter(facts);
    const auto groups = HomeCoverageText(presenter).coverageGroups();
    std::vector<std::string> headings;
    for (const auto& group : groups) headings.push_back(group.heading);
    const std::string listed = sharedNumberFormatter().stringOrPlainDigits(1'230);
    EXPECT_EQ(headings, (std::vector<std::string>{"Partly checked · 1", "Unavailable · 1",
                                                  "Excluded from this scan · 1", "Checked · " + listed}));
    const std::string scanned = sharedNumberFormatter().stringOrPlainDigits(1'605);
    EXPECT_EQ(HomeCoverageText(presenter).coverageCountLine()->rfind(scanned + " locations checked · ", 0), 0u);
    EXPECT_EQ(HomeCoveragePanelModel::of(presenter)->count, scanned);
}

}  // namespace
}  // namespace sorvel
