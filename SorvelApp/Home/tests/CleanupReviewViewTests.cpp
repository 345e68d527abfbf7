// The review list over tens of thousands of locations, as Home hands them: only the rows near the visible part
// are built, and ticks, the select-visible box, details and the keyboard work at the list's far end.
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/LazyRowList.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <tuple>

namespace sorvel {
namespace review_list_tests {

using home_testing::findButton;
using home_testing::showsText;

constexpr int locationCount = 30'000;

std::vector<JunkCandidate> manyLocations() {
    std::vector<JunkCandidate> made;
    for (int i = 0; i < locationCount; ++i) {
        JunkCandidate candidate;
        candidate.url = FileURL("/home/ann/Library/Caches/local.cache-" + std::to_string(i), true);
        candidate.bytes = 10'000'000 - i;  // largest first is their order
        candidate.category = i % 2 == 0 ? JunkCategory::applications : JunkCategory::browser;
        candidate.owner = "App " + std::to_string(i);
        candidate.evidence = "Cache folder";
        candidate.canReview = true;
        candidate.recognizedJunk = true;
        made.push_back(std::move(candidate));
    }
    return made;
}

// The list as Home drives it: a selection written back comes in again as the new inputs.
struct LargeReview {
    LargeReview() {
        inputs.candidates = manyLocations();
        for (const auto& candidate : inputs.candidates) inputs.selected.insert(candidate.id());
        inputs.checkedCategories = {JunkCategory::applications, JunkCategory::browser};
        inputs.actionLabel = "Clean";
        CleanupReviewView::Callbacks callbacks;
        callbacks.select = [this](const std::set<std::string>& selected) {
            inputs.selected = selected;
            CleanupReviewInputs next = inputs;
            next.candidates.clear();
            view->setInputsKeepingLocations(std::move(next));
        };
        view = std::make_unique<CleanupReviewView>(std::move(callbacks));
        view->setInputs(inputs);
        view->resize(1000, 700);
        view->show();
        test::processEvents();
        list = view->findChild<LazyRowList*>(QStringLiteral("review-list"));
    }

    // The shown row of visible location `index`, by its name (a row let go waits hidden for its deletion).
    QWidget* row(std::size_t index) const {
        const std::string id = view->model().visibleCandidates()[index]->id();
        for (QWidget* each : view->findChildren<QWidget*>(QString::fromStdString("review-row:" + id))) {
            if (each->isVisibleTo(view.get())) return each;
        }
        return nullptr;
    }
    std::size_t builtRows() const {
        std::size_t count = 0;
        for (QWidget* each : view->findChildren<QWidget*>()) {
            if (each->objectName().startsWith(QStringLiteral("review-row:")) && each->isVisibleTo(view.get())) ++count;
        }
        return count;
    }

    CleanupReviewInputs inputs;
    std::unique_ptr<CleanupReviewView> view;
    LazyRowList* list = nullptr;
};

TEST(LargeReviewList, BuildsOnlyTheRowsInViewAndReachesTheLastLocation) {
    LargeReview h;
    ASSERT_NE(h.list, nullptr);
    EXPECT_EQ(h.list->count(), static_cast<std::size_t>(locationCount));
    EXPECT_LE(h.builtRows(), 40u) << "one widget row per location froze the window for minutes";
    EXPECT_NE(h.row(0), nullptr);
    EXPECT_TRUE(showsText(h.view.get(), QString::fromStdString(h.view->model().summaryCountLine())));

    h.list->scrollToRow(locationCount - 1);
    test::processEvents();
    QWidget* last = h.row(locationCount - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(showsText(last, QStringLiteral("App 29999")));
    EXPECT_EQ(h.row(0), nullptr);
    EXPECT_LE(h.builtRows(), 40u);
}

TEST(LargeReviewList, TicksTheSelectVisibleBoxAndDetailsWorkFarDownTheList) {
    LargeReview h;
    const std::size_t far = 20'000;
    h.list->scrollToRow(far);
    test::processEvents();
    QWidget* row = h.row(far);
    ASSERT_NE(row, nullptr);
    const std::string id = h.view->model().visibleCandidates()[far]->id();
    auto* check = row->findChild<SorvelCheckBoxToggle*>();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isChecked());
    const int scrolled = h.list->verticalScrollBar()->value();

    // A tick: the row stays where it is, in place, and the footer counts it out.
    check->click();
    test::processEvents();
    EXPECT_EQ(h.inputs.selected.count(id), 0u);
    EXPECT_EQ(h.row(far), row);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(h.list->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(h.view->model().selectedReady().size(), static_cast<std::size_t>(locationCount - 1));
    EXPECT_TRUE(showsText(h.view.get(), QString::fromStdString(h.view->model().footerSummary())));

    // The select-visible box: some selected, so it selects them all; again, it clears them all.
    QAbstractButton* box = findButton(h.view.get(), "Select visible ready items");
    ASSERT_NE(box, nullptr);
    for (const bool all : {true, false}) {
        box->click();
        test::processEvents();
        EXPECT_EQ(h.inputs.selected.size(), all ? static_cast<std::size_t>(locationCount) : 0u);
        EXPECT_EQ(h.row(far)->findChild<SorvelCheckBoxToggle*>()->isChecked(), all);
    }
    EXPECT_TRUE(showsText(h.view.get(), "Nothing selected"));

    // Details open below the row and push the next row down; closed, it comes back.
    const int nextTop = h.list->rowTop(far + 1);
    QAbstractButton* disclosure = findButton(h.row(far), QString::fromStdString("Details for App 20000"));
    ASSERT_NE(disclosure, nullptr);
    disclosure->setFocus();
    QTest::keyClick(disclosure, Qt::Key_Space);
    test::processEvents();
    EXPECT_TRUE(showsText(h.row(far), QString::fromStdString(id)));
    EXPECT_GT(h.list->rowTop(far + 1), nextTop);
    EXPECT_EQ(h.row(far + 1)->geometry().top(), h.list->rowTop(far + 1));
    // The keyboard stays on the disclosure of the row built again.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Details for App 20000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    test::processEvents();
    EXPECT_EQ(h.list->rowTop(far + 1), nextTop);
}

// The list adjusts its totals by its own ticks; a selection changed elsewhere, even to one as large, is counted again.
TEST(LargeReviewList, TotalsFollowASelectionChangedElsewhere) {
    LargeReview h;
    ASSERT_NE(h.row(0), nullptr);
    h.row(0)->findChild<SorvelCheckBoxToggle*>()->click();
    test::processEvents();
    ASSERT_EQ(h.inputs.selected.count(h.inputs.candidates[0].id()), 0u);
    h.inputs.selected.insert(h.inputs.candidates[0].id());
    h.inputs.selected.erase(h.inputs.candidates[1].id());  // a browser cache
    CleanupReviewInputs next = h.inputs;
    next.candidates.clear();
    h.view->setInputsKeepingLocations(std::move(next));
    test::processEvents();
    const CleanupReviewModel counted(h.inputs, CleanupReviewState{});
    EXPECT_EQ(h.view->model().railItems(), counted.railItems());
    EXPECT_EQ(h.view->model().footerSummary(), counted.footerSummary());
    EXPECT_TRUE(showsText(h.view.get(), QString::fromStdString(counted.railItems()[4].status)));
}

TEST(LargeReviewList, TheKeyboardGoesFromTheSelectVisibleBoxDownTheRows) {
    LargeReview h;
    QAbstractButton* box = findButton(h.view.get(), "Select visible ready items");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    // Each row has its check box and its disclosure: past the rows in view, each is scrolled into it.
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        test::processEvents();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(h.list->isAncestorOf(focus)) << step;
        const std::size_t expected = static_cast<std::size_t>(step / 2);
        ASSERT_TRUE(h.row(expected) && h.row(expected)->isAncestorOf(focus)) << step;
        const QRect shown(focus->mapTo(h.list->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(h.list->viewport()->rect().contains(shown)) << step;
    }
}

// Locations shared between the lists of one result show as their own copy would, under every filter and back.
TEST(SharedReviewLocations, ShowTheOrderOfTheListsOwnLocations) {
    std::vector<JunkCandidate> locations;
    for (const auto& [path, bytes, owner, ready] :
         std::vector<std::tuple<std::string, std::int64_t, std::string, bool>>{
             {"/c/b", 500, "Beta", true},
             {"/c/a", 500, "alpha", false},
             {"/c/z", 900, "Zed", true},
             {"/c/m", 10, "Mid", true},
         }) {
        JunkCandidate candidate;
        candidate.url = FileURL(path, true);
        candidate.bytes = bytes;
        candidate.owner = owner;
        candidate.category = JunkCategory::applications;
        candidate.canReview = ready;
        candidate.recognizedJunk = true;
        locations.push_back(std::move(candidate));
    }
    const auto idsOf = [](const CleanupReviewView& view) {
        std::vector<std::string> ids;
        const CleanupReviewModel shown = view.model();
        for (const JunkCandidate* each : shown.visibleCandidates()) ids.push_back(each->id());
        return ids;
    };
    CleanupReviewView own({}), shared({});
    own.setInputs(CleanupReviewInputs{.candidates = locations, .selected = {"/c/b"}});
    shared.setInputs(CleanupReviewInputs{.shared = CleanupReviewLocations::of(locations), .selected = {"/c/b"}});
    EXPECT_EQ(idsOf(shared), (std::vector<std::string>{"/c/z", "/c/a", "/c/b", "/c/m"}));
    CleanupReviewState byName;
    byName.sortByName = true;
    CleanupReviewState ready;
    ready.filter = CleanupReviewState::ready;
    CleanupReviewState query;
    query.query = "a";
    for (const CleanupReviewState& state : {byName, ready, query, CleanupReviewState{}}) {
        own.setState(state);
        shared.setState(state);
        EXPECT_EQ(idsOf(shared), idsOf(own)) << state.query << state.filter << state.sortByName;
        EXPECT_EQ(shared.model().footerSummary(), own.model().footerSummary());
    }
}

}  // namespace review_list_tests
}  // namespace sorvel
