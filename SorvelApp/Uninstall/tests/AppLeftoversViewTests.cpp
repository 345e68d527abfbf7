#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Uninstall/LeftoverGroupView.h"
#include "platform/SharedFormatters.h"

#include "UninstallViewTestSupport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace uninstall_testing;

// Two removed apps: one with a cache folder and its preferences, one with a larger support folder.
void leaveTwoApps(LeftoversHarness& h) {
    h.leave("Caches/org.gone.small/blob", 2000);
    h.leave("Preferences/org.gone.small.plist", 100);
    h.leave("Application Support/net.left.large/data", 90000);
}

// The control with this accessibility label; null when there is none.
template <class Control>
Control* labelled(const std::vector<Control*>& controls, const QString& label) {
    for (Control* control : controls)
        if (control->accessibleName() == label) return control;
    return nullptr;
}

std::vector<std::string> groupOrder(const AppLeftoversView& view) {
    std::vector<std::string> order;
    for (const auto& group : view.shown().groups) order.push_back(group.id);
    return order;
}

TEST(AppLeftoversView, SearchesWhenShownThenListsGroupsLargestFirst) {
    LeftoversHarness h;
    leaveTwoApps(h);
    auto& view = h.makeView({"org.still.used"});
    // Never checked and idle: searching, not "nothing found".
    EXPECT_EQ(view.shown().content, LeftoversPresentation::Content::searching);
    view.show();
    EXPECT_TRUE(h.leftovers->loading.get());
    ASSERT_TRUE(h.settle());
    test::processEvents();
    EXPECT_EQ(groupOrder(view), (std::vector<std::string>{"net.left.large", "org.gone.small"}));
    EXPECT_TRUE(findText(&view, QStringLiteral("No current owner found · 2 locations")));
    EXPECT_EQ(view.selectAllButton()->text(), QStringLiteral("Select all 2 apps"));
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    EXPECT_EQ(view.deleteButton()->text(), QStringLiteral("Delete 0 permanently"));
    // Collapsed until the chevron opens a group; then its rows with their paths and reveal buttons.
    ASSERT_EQ(view.groupViews().size(), 2u);
    EXPECT_TRUE(view.groupViews()[1]->itemBoxes().empty());
    view.groupViews()[1]->chevron()->click();
    EXPECT_EQ(view.expandedGroups(), std::set<std::string>{"org.gone.small"});
    test::processEvents();
    auto* small = view.groupViews()[1];
    ASSERT_EQ(small->itemBoxes().size(), 2u);
    EXPECT_EQ(small->chevron()->accessibleName(), QStringLiteral("Show files from org.gone.small"));
    auto* reveal = labelled(small->revealButtons(), QStringLiteral("Show org.gone.small.plist in Finder"));
    ASSERT_TRUE(reveal);
    reveal->click();
    EXPECT_EQ(h.revealed, std::vector<std::string>{h.path("Preferences/org.gone.small.plist")});

    // A new set of known identifiers checks again; a known owner's data is no leftover.
    view.setKnownIdentifiers({"net.left.large"});
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(groupOrder(view), std::vector<std::string>{"org.gone.small"});
}

TEST(AppLeftoversView, AHiddenListBuildsItsRowsWhenShownNotAtEachStepOfASearch) {
    // A Home scan searches while the Apps screen is hidden: rebuilding every row at each measured folder kept it
    // waiting for minutes over a thousand leftovers. Out of sight nothing is worked out at all, neither for the
    // search nor for a move's progress on another screen.
    LeftoversHarness h;
    for (int i = 0; i < 40; ++i) h.leave("Caches/org.gone" + std::to_string(i) + ".app/blob", 100);
    auto& view = h.makeView();
    h.leftovers->scan({});
    ASSERT_TRUE(h.settle());
    auto token = h.cleanup->beginExternalOperation(std::string("Preparing Move to SSD\u2026"));
    ASSERT_TRUE(token);
    for (int report = 0; report < 50; ++report)
        h.cleanup->updateExternalLabel("Copying \u201CItem " + std::to_string(report) + "\u201D\u2026");
    test::processEvents();
    EXPECT_TRUE(view.shown().groups.empty());
    EXPECT_TRUE(view.groupViews().empty());
    h.cleanup->endExternalOperation(*token);
    view.show();
    test::processEvents();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(view.groupViews().size(), 40u);
    EXPECT_EQ(view.selectAllButton()->text(), QStringLiteral("Select all 40 apps"));
}

TEST(AppLeftoversView, TheSummaryWaitsForTheSizesAndATickBuildsOnlyItsOwnGroupAgain) {
    // Hundreds of removed apps: the header showed interim figures while they were measured, and every change
    // built every group again.
    LeftoversHarness h;
    for (int i = 0; i < 300; ++i) h.leave("Caches/org.gone" + std::to_string(i) + ".app/blob", 100 + 10 * i);
    auto& view = h.makeView();
    view.show();
    h.executor.runOne();  // listed; the sizes are being measured
    ASSERT_TRUE(h.leftovers->measuring.get());
    test::processEvents();
    auto* summary = view.findChild<Text*>(QStringLiteral("leftoversSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(), QStringLiteral("300 app groups · measuring sizes…"));

    ASSERT_TRUE(h.settle());
    // Built a frame's worth at a time, the list fills in over the next turns.
    ASSERT_TRUE(test::waitUntil([&] {
        test::processEvents();
        return view.groupsBuilt();
    }));
    ASSERT_EQ(view.groupViews().size(), 300u);
    EXPECT_EQ(summary->text().toStdString(), "300 app groups · " +
                                                 byteCountText(h.leftovers->availableBytes(h.leftovers->items.get())) +
                                                 " available · 0 selected · " + byteCountText(0) + " selected");
    const std::vector<LeftoverGroupView*> before = view.groupViews();
    before[5]->groupBox()->click();
    test::processEvents();
    const std::vector<LeftoverGroupView*>& after = view.groupViews();
    ASSERT_EQ(after.size(), 300u);
    for (std::size_t index = 0; index < after.size(); ++index)
        EXPECT_EQ(after[index] == before[index], index != 5) << index;
    EXPECT_TRUE(after[5]->groupBox()->checkBox()->isOn());
}

TEST(AppLeftoversView, BoxesWriteTheSelectionAndDeleteHandsItToTheEngine) {
    LeftoversHarness h;
    leaveTwoApps(h);
    auto& view = h.makeView();
    view.show();
    ASSERT_TRUE(h.settle());
    view.toggleExpanded("org.gone.small");
    test::processEvents();

    // The group box ticks its ready leftovers; an item box takes one out; select all takes them all.
    auto* small = view.groupViews()[1];
    small->groupBox()->click();
    test::processEvents();
    EXPECT_EQ(h.leftovers->selected.get(),
              (std::set<std::string>{h.path("Caches/org.gone.small"), h.path("Preferences/org.gone.small.plist")}));
    auto* cache = labelled(view.groupViews()[1]->itemBoxes(), QStringLiteral("Select org.gone.small in Caches"));
    ASSERT_TRUE(cache);
    cache->click();
    test::processEvents();
    EXPECT_EQ(h.leftovers->selected.get(), std::set<std::string>{h.path("Preferences/org.gone.small.plist")});
    EXPECT_FALSE(view.groupViews()[1]->groupBox()->checkBox()->isOn());
    view.selectAllButton()->click();
    test::processEvents();
    EXPECT_EQ(h.leftovers->selected.get().size(), 3u);
    EXPECT_EQ(view.selectAllButton()->text(), QStringLiteral("Clear selection"));
    view.groupViews()[0]->groupBox()->click();  // the large app's data stays
    test::processEvents();
    EXPECT_EQ(view.deleteButton()->text(), QStringLiteral("Delete 2 permanently"));

    view.deleteButton()->click();
    test::processEvents();
    // While the engine runs: its status in place of the delete bar, every box locked.
    EXPECT_TRUE(h.cleanup->busy.get());
    EXPECT_FALSE(view.deleteButton()->isVisibleTo(&view));
    EXPECT_TRUE(findText(&view, QString::fromStdString(h.cleanup->statusText())));
    for (auto* group : view.groupViews()) EXPECT_FALSE(group->groupBox()->isEnabled());
    EXPECT_FALSE(view.selectAllButton()->isEnabled());
    view.deleteSelected();  // a press while busy sends nothing
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.featureActions(), std::vector<std::string>{"applications clean_selection 2"});
    EXPECT_FALSE(h.tree.exists("home/Library/Caches/org.gone.small"));
    EXPECT_FALSE(h.tree.exists("home/Library/Preferences/org.gone.small.plist"));
    EXPECT_TRUE(h.tree.exists("home/Library/Application Support/net.left.large/data"));
    // The controller took the engine's outcome and checked again.
    EXPECT_EQ(groupOrder(view), std::vector<std::string>{"net.left.large"});
    EXPECT_TRUE(h.leftovers->selected.get().empty());
}

TEST(AppLeftoversView, WhatStayedShowsItsReasonUntilCheckAgain) {
    LeftoversHarness h;
    h.leave("Caches/org.gone.app/blob", 10);
    auto& view = h.makeView();
    view.show();
    ASSERT_TRUE(h.settle());
    const std::string path = h.path("Caches/org.gone.app");
    CleanupOutcome outcome;
    outcome.entries = {{FileURL(path, true), CleanupStatus::blocked, "Not deleted: An app is using it.", 0}};
    h.leftovers->apply(outcome);
    view.toggleExpanded("org.gone.app");
    test::processEvents();
    EXPECT_TRUE(findText(&view, QStringLiteral("Some items were not deleted. Expand their rows to see why.")));
    EXPECT_TRUE(findText(&view, QStringLiteral("Not deleted: An app is using it.")));
    EXPECT_FALSE(view.groupViews()[0]->itemBoxes()[0]->isEnabled());
    view.checkAgainButton()->click();
    EXPECT_TRUE(h.leftovers->failureReasons.get().empty());
    EXPECT_TRUE(h.leftovers->loading.get());
    test::processEvents();
    EXPECT_FALSE(view.checkAgainButton()->isEnabled());
    ASSERT_TRUE(h.settle());
    EXPECT_FALSE(findText(&view, QStringLiteral("Some items were not deleted. Expand their rows to see why.")));
    EXPECT_TRUE(view.groupViews()[0]->itemBoxes()[0]->isEnabled());
}

TEST(AppLeftoversView, ALeftoverInASkippedFolderNamesTheSkippedFolderAsItsReason) {
    LeftoversHarness h;
    h.leave("Application Support/com.removed.sketch/data", 20000);
    h.exclusions = {h.path("Application Support")};
    auto& view = h.makeView();
    view.show();
    ASSERT_TRUE(h.settle());
    view.toggleExpanded("com.removed.sketch");
    test::processEvents();
    EXPECT_TRUE(findText(&view, QStringLiteral("This location is excluded in Settings.")));
    EXPECT_FALSE(
        findText(&view, QStringLiteral("Some contents couldn’t be read, so this item is shown for information only.")));
    // Nothing was tried, so nothing is reported as not deleted.
    EXPECT_FALSE(findText(&view, QStringLiteral("Some items were not deleted. Expand their rows to see why.")));
    EXPECT_FALSE(view.groupViews()[0]->itemBoxes()[0]->isEnabled());
}

TEST(AppLeftoversView, AFailedSearchSaysSoOnceWithCheckAgain) {
    LeftoversHarness h;
    h.leave("Caches/org.gone.app/blob", 10);
    h.findFails = true;
    auto& view = h.makeView();
    view.show();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(view.shown().content, LeftoversPresentation::Content::searchFailed);
    EXPECT_FALSE(findText(&view, QStringLiteral("Looking for leftovers…")));
    EXPECT_FALSE(findText(&view, QString::fromUtf8(LeftoversPresentation::nothingFound)));
    EXPECT_TRUE(findText(&view, QString::fromUtf8(LeftoversPresentation::searchFailed)));
    ASSERT_TRUE(view.searchRetryButton()->isEnabled());
    h.findFails = false;
    view.searchRetryButton()->click();
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(groupOrder(view), std::vector<std::string>{"org.gone.app"});
    EXPECT_FALSE(findText(&view, QString::fromUtf8(LeftoversPresentation::searchFailed)));
}

TEST(AppLeftoversView, TheSearchSpinnerFadesInUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "animated");
        LeftoversHarness h;
        auto& view = h.makeView();
        Environment::setReduceMotion(&view, reduce);
        view.show();
        ASSERT_TRUE(h.settle());
        test::processEvents();
        EXPECT_FALSE(view.searchProgress()->isVisibleTo(&view));
        view.checkAgain();
        test::processEvents();
        EXPECT_TRUE(view.searchProgress()->isVisibleTo(&view));
        EXPECT_EQ(view.searchProgress()->graphicsEffect() != nullptr, !reduce);
        ASSERT_TRUE(h.settle());
    }
}

TEST(AppLeftoversView, NothingLeftShowsTheCheckMark) {
    LeftoversHarness h;
    auto& view = h.makeView();
    view.show();
    ASSERT_TRUE(h.settle());
    EXPECT_TRUE(findText(&view, QString::fromUtf8(LeftoversPresentation::nothingFound)));
    EXPECT_FALSE(view.selectAllButton()->isVisibleTo(&view));
    EXPECT_FALSE(findText(&view, QStringLiteral("Looking for leftovers…")));

    // Beside the app list in the narrowest window at the larger text size, every sentence wraps within the pane.
    Environment::setTextScale(&view, 1.3);
    view.resize(480, 700);
    test::processEvents();
    EXPECT_LE(view.minimumSizeHint().width(), 480);
    for (const Text* text : view.findChildren<Text*>()) {
        if (!text->isVisibleTo(&view) || text->text().isEmpty()) continue;
        EXPECT_LE(text->mapTo(&view, QPoint(text->width(), 0)).x(), 480) << text->text().toStdString();
        if (text->wordWrap())
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        else
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
    }
}

}  // namespace
}  // namespace sorvel
