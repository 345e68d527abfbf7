// Renders the history screen's states in light and dark to build/screenshots/history/ for people to look at,
// and checks the surfaces they are drawn on.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/History/CleanupLogCard.h"
#include "SorvelApp/History/ScanComparisonsTab.h"
#include "SorvelApp/Toolkit/Environment.h"

#include "SorvelApp/History/Logic/tests/HistoryFixtures.h"
#include "HistoryViewTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

using namespace history_testing;

struct HistoryState {
    // Becomes the picture's file name, with -light or -dark added.
    const char* name;
    std::function<void(HistoryHarness&)> prepare;
};

TEST(HistoryScreenshots, StatesInLightAndDark) {
    // Each state fills a fresh harness before the view is shown; the empty one leaves it as built.
    const HistoryState states[] = {
        {"empty", [](HistoryHarness&) {}},
        {"one-scan", [](HistoryHarness& h) { h.session.history = {summary(48'300'000'000, 0)}; }},
        {"comparison",
         [](HistoryHarness& h) {
             // Newest first. Against the last entry the total grows by 4.3 GB, Photos grows by 3.2
             // GB, Projects shrinks by 0.8 GB and Downloads stays equal, while Archive and Music
             // each exist on one side only. The entry between has another root, so the list also
             // shows a row of different scope.
             h.session.history = {
                 summary(52'600'000'000, 0,
                         {{"Photos", 21'400'000'000},
                          {"Projects", 12'900'000'000},
                          {"Downloads", 3'100'000'000},
                          {"Archive", 6'000'000'000}},
                         {{"Images", 19'800'000'000},
                          {"Video", 14'100'000'000},
                          {"Code", 6'300'000'000},
                          {"Archives", 2'400'000'000}}),
                 otherRoot(summary(20'000'000'000, 30), "/Volumes/Work/Other"),
                 summary(48'300'000'000, 26,
                         {{"Photos", 18'200'000'000},
                          {"Projects", 13'700'000'000},
                          {"Downloads", 3'100'000'000},
                          {"Music", 4'000'000'000}},
                         {{"Images", 17'500'000'000},
                          {"Video", 14'800'000'000},
                          {"Code", 6'300'000'000},
                          {"Documents", 900'000'000}}),
             };
         }},
        {"incomparable",
         [](HistoryHarness& h) {
             // The one earlier scan has another root, so there is no matching baseline to fall
             // back on.
             h.session.history = {summary(52'600'000'000, 0), otherRoot(summary(20'000'000'000, 30), "/Users/me")};
         }},
        {"cleanup-log",
         [](HistoryHarness& h) {
             using Kind = CleanupRecord::Kind;
             h.cleanup->history = {
                 record(Kind::deleted, 14, 2'340'000'000, 2, 1), record(Kind::deleted, 1, 512'000'000, 0, 20),
                 record(Kind::movedToTrash, 3, 88'000'000, 1, 50),
                 record(Kind::deletedFromTrash, 6, 1'200'000'000, 0, 70), record(Kind::putBack, 2, 4'000'000, 0, 90)};
             // Leaves the comparisons tab, so this state takes the else branch of the checks
             // below.
             h.view->setTab("Cleanup log");
         }},
    };
    for (const HistoryState& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            // A new harness for each picture keeps histories and the chosen tab from leaking into
            // the next one.
            HistoryHarness h;
            state.prepare(h);
            HistoryView& view = *h.view;
            Environment::setColorScheme(&view, scheme);
            view.resize(1100, 760);
            view.show();
            // Lets the pending layout work finish, as the picture and the positions measured below
            // depend on it.
            test::processEvents();

            const QImage image = test::render(&view, 2.0, SorvelPalette::canvas.resolve(scheme));
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("history"), image, name));
            if (view.shownTab() == view.comparisons()) {
                QWidget* list = view.comparisons()->list();
                EXPECT_EQ(list->width(), 270);
                // Halfway across and 6 above the bottom edge: clear of the rounded corners and
                // below the few rows, so the pixel shows the card's own colour in the current
                // scheme.
                const QPoint inside = list->mapTo(&view, QPoint(list->width() / 2, list->height() - 6));
                EXPECT_TRUE(
                    test::near(test::pixelAt(image, inside.x(), inside.y()), SorvelPalette::card.resolve(scheme)));
            } else {
                EXPECT_TRUE(view.cleanupLog()->isVisible());
            }
        }
    }
}

}  // namespace
}  // namespace sorvel
