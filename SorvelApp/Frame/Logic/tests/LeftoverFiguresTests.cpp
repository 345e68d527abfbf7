// The leftovers of removed apps as Home's card, Apps' header, the leftovers screen's groups and a tick count them:
// one figure, with a protected location listed but never counted as available.
#include "SorvelApp/Applications/Logic/ApplicationsListing.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeRemovedAppCards.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Uninstall/Logic/LeftoversPresentation.h"
#include "platform/MainThreadExecutor.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace sorvel {
namespace {

AppLeftover goneAppLeftover(const std::string& id, const std::string& location, const std::string& name) {
    FileIdentity identity;
    identity.mode = S_IFDIR | 0755;
    return {FileURL("/home/u/Library/" + location + "/" + name, true), id, location, identity};
}

struct LeftoverFixture {
    QueuedExecutor executor;
    AppLeftoversController controller{FileURL("/home/u", true), {}, executor, [] {
                                          AppLeftoversController::Environment environment;
                                          environment.background = [](std::function<void()>) {};
                                          environment.runningOwners = [] { return std::set<std::string>{}; };
                                          return environment;
                                      }()};
    // One app leaves a cache and preferences (ready) and 6 MB of app data that Home's Full scan listed (protected);
    // another leaves a cache alone.
    const AppLeftover cache = goneAppLeftover("com.gone", "Caches", "com.gone");
    const AppLeftover preferences = goneAppLeftover("com.gone", "Preferences", "com.gone.plist");
    const AppLeftover appData = goneAppLeftover("com.gone", "Application Support", "com.gone");
    const AppLeftover otherCache = goneAppLeftover("org.other", "Caches", "org.other");

    LeftoverFixture() {
        controller.items.set({cache, preferences, appData, otherCache});
        controller.sizes.set({{cache.url.path, 4096},
                              {preferences.url.path, 4096},
                              {appData.url.path, 6'000'000},
                              {otherCache.url.path, 12'288}});
        controller.checked.set(true);
        const std::string protectedPath = appData.url.path;
        controller.isProtected = [protectedPath](const FileURL& url) { return url.path == protectedPath; };
    }

    HomeCategoryCard homeCard() const {
        HomeFacts facts = home_testing::detailsFacts({});
        facts.leftovers = HomeLeftoverFacts::of(controller, HomeLeftoverFacts::outside(controller, std::nullopt));
        const HomePresenter presenter(facts);
        return HomeRemovedAppCards(presenter).leftoversCard();
    }
};

TEST(LeftoverFigures, EveryScreenCountsTheAvailableLeftoversAloneAndATickSelectsWhatItsGroupShows) {
    LeftoverFixture fixture;
    AppLeftoversController& controller = fixture.controller;
    constexpr std::int64_t gone = 4096 + 4096, other = 12'288, available = gone + other;

    const HomeCategoryCard card = fixture.homeCard();
    EXPECT_EQ(card.size, homeBytes(available));
    EXPECT_EQ(card.sizeDetail, "2 removed apps");
    EXPECT_EQ(ApplicationsListing::leftoversSummary(controller).text, "2 removed apps · " + byteCountText(available));

    const LeftoversPresentation shown = LeftoversPresentation::make(controller, false);
    ASSERT_EQ(shown.groups.size(), 2u);
    const LeftoverGroupPresentation& group = shown.groups[0];
    ASSERT_EQ(group.id, "com.gone");  // still ordered by everything it holds
    EXPECT_EQ(group.size, byteCountText(gone));
    EXPECT_EQ(group.subtitle, "No current owner found · 3 locations");
    EXPECT_EQ(shown.groups[1].size, byteCountText(other));
    EXPECT_TRUE(shown.summary.value_or("").starts_with("2 app groups · " + byteCountText(available) + " available"))
        << shown.summary.value_or("");

    // The protected location is listed, says why, keeps its own size and cannot be ticked.
    ASSERT_EQ(group.rows.size(), 3u);
    const LeftoverRowPresentation& protectedRow = group.rows[2];
    EXPECT_EQ(protectedRow.path, fixture.appData.url.path);
    EXPECT_EQ(protectedRow.note, std::optional<std::string>(LeftoversPresentation::protectedNote));
    EXPECT_EQ(protectedRow.size, byteCountText(6'000'000));
    EXPECT_FALSE(protectedRow.enabled);

    // Ticking the group selects exactly the figure its row shows; selecting all, exactly the header's.
    controller.select(LeftoversPresentation::toggledGroup({}, group.readyPaths, true));
    EXPECT_EQ(controller.totalBytes(controller.selectedItems()), gone);
    EXPECT_EQ(LeftoversPresentation::make(controller, false).deleteBarText, "2 selected · " + byteCountText(gone));
    controller.select(LeftoversPresentation::toggledSelectAll({}, shown.readyPaths, false));
    EXPECT_EQ(controller.totalBytes(controller.selectedItems()), available);
    EXPECT_EQ(fixture.homeCard().checkBox.value().label, homeBytes(available) + " selected");

    // Once Home's Full scan no longer lists it, the same location counts everywhere alike.
    controller.isProtected = [](const FileURL&) { return false; };
    const std::int64_t all = available + 6'000'000;
    EXPECT_EQ(fixture.homeCard().size, homeBytes(all));
    EXPECT_EQ(ApplicationsListing::leftoversSummary(controller).text, "2 removed apps · " + byteCountText(all));
    EXPECT_EQ(LeftoversPresentation::make(controller, false).groups[0].size, byteCountText(gone + 6'000'000));
}

}  // namespace
}  // namespace sorvel
