// The first-run guide's findings and Home's figures for one Full scan of a fixture home: every row the guide shows
// is a figure Home shows under the same title, and what Home says it found nothing of, the guide does not report.
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingFindings.h"
#include "SorvelScanner/Storage/DeepStorageScan.h"
#include "platform/SharedFormatters.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace sorvel {
namespace {

// Home's figure under each title the guide can use, and the titles Home says it found nothing of.
struct HomeFigures {
    std::map<std::string, std::string> found;
    std::set<std::string> nothing;
};

HomeFigures homeFigures(const JunkScanResult& result) {
    HomeFigures figures;
    const auto rows = HomeKinds::categorySummaries(result);
    const std::int64_t largest = HomeKinds::maxBytes(rows);
    for (const auto& [kind, row] : rows) {
        const HomeKindEntry entry = HomeKinds::entry(kind, row, std::nullopt, largest);
        const std::string& title = HomeKinds::info(kind).title;
        if (entry.hasFound)
            figures.found[title] = entry.foundText;
        else
            figures.nothing.insert(title);
    }
    HomeFacts facts;
    facts.result = result;
    const HomePresenter presenter(facts);
    for (const HomeCategoryCard& card : HomeCardsText(presenter).categoryCards()) {
        if (card.title != "Developer storage" && card.title != "App data to manage") continue;
        if (card.sizeDetail && card.size != homeBytes(0))
            figures.found[card.title] = card.size;
        else
            figures.nothing.insert(card.title);
    }
    return figures;
}

JunkScanResult fullScan(const testing::ScratchFolder& home) {
    return DeepStorageScan::scan(FileURL(home.path(), true), ApplicationInventoryResult{}, {}, {}, DeepScanOptions{},
                                 {});
}

void expectGuideReadsHome(const JunkScanResult& result) {
    const SorvelOnboardingFindings findings = SorvelOnboardingFindings::make(result, {});
    const HomeFigures home = homeFigures(result);
    std::int64_t sum = 0;
    for (const auto& row : findings.rows) {
        SCOPED_TRACE(row.title);
        sum += row.bytes;
        EXPECT_EQ(home.nothing.count(row.title), 0u) << "Home found nothing here";
        const auto shown = home.found.find(row.title);
        ASSERT_NE(shown, home.found.end()) << "Home shows no such figure";
        // Home's kind rows and cards format with the same byte counter; its cards with `homeBytes`.
        EXPECT_TRUE(shown->second == sharedByteCountFormatter().string(row.bytes) ||
                    shown->second == homeBytes(row.bytes))
            << shown->second;
    }
    for (const auto& shown : home.found) {
        const bool listed =
            std::any_of(findings.rows.begin(), findings.rows.end(),
                        [&](const SorvelOnboardingFindings::Row& row) { return row.title == shown.first; });
        EXPECT_TRUE(listed) << shown.first << " " << shown.second << " is on Home but not in the guide";
    }
    EXPECT_EQ(findings.total, sum);
}

TEST(OnboardingFindingsMatchHome, AnEmptyHomeIsTidyInBothAndAFullOneShowsHomesFigures) {
    // What Sorvel itself leaves in a new account before its first scan: its own folders and settings.
    testing::ScratchFolder empty;
    empty.folder("Library/Application Support/Sorvel");
    empty.file("Library/Preferences/local.sorvel.app.plist", "<plist/>");
    const JunkScanResult emptyResult = fullScan(empty);
    expectGuideReadsHome(emptyResult);
    const SorvelOnboardingFindings nothing = SorvelOnboardingFindings::make(emptyResult, {});
    EXPECT_EQ(nothing.total, 0);
    EXPECT_TRUE(nothing.rows.empty());
    // Home's hero says the same as the guide's tidy page.
    HomeFacts facts;
    facts.result = emptyResult;
    const HomePresenter presenter(facts);
    EXPECT_EQ(HomeHeroText(presenter).heroSubtitle(), "No temporary files were found in the places Sorvel checked.");

    // Caches and logs with files in them, a cache folder holding nothing, build output and app data.
    testing::ScratchFolder full;
    full.file("Library/Caches/com.example.viewer/Cache.db", std::string(40'000, 'c'));
    full.file("Library/Caches/com.example.viewer/fsCachedData/1", std::string(9'000, 'd'));
    full.folder("Library/Caches/com.example.empty");
    full.file("Library/Logs/com.example.viewer/viewer.log", std::string(12'000, 'l'));
    full.file("Library/Developer/Xcode/DerivedData/App-abc/Build/Products/app.o", std::string(30'000, 'o'));
    full.file("Library/Application Support/com.example.models/model.bin", std::string(200'000, 'm'));
    const JunkScanResult fullResult = fullScan(full);
    expectGuideReadsHome(fullResult);
    EXPECT_GT(SorvelOnboardingFindings::make(fullResult, {}).total, 0);
}

}  // namespace
}  // namespace sorvel
