// A Home cleanup started with its extras: a selected leftover of a removed app and a selected Mac-wide item reach
// the cleanup engine with their sizes, next to the Home screen's own selection, and the engine deletes the leftover
// from a real home. Ticking the leftovers or Mac-wide card adds its note above the cards without moving anything.
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"
#include "SorvelApp/Home/Scan/HomeResultsPage.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "model/FileIdentity.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

namespace sorvel {
namespace {

// Drives a Home screen over a scratch home in which one leftover folder really exists and one
// Mac-wide item exists only as data. Both extras controllers get lambdas for their searches and
// run background jobs inline, while their results come back through the harness executor, so a
// test has to pump it until `checked` turns true. From there selections flow from the two
// controllers into the view's facts, then to the cleanup run, and end in its `cleanupOutcome`. The
// tests follow that order: scan Home, scan the extras, select, compare the texts and sizes shown,
// and start the cleanup or click a card.
struct ExtrasHarness : home_testing::ControllerHarness {
    // The base harness is constructed before this member, so `scratch.path()` is ready here. The
    // same string is later the key in `selected`, `sizes` and the outcome, so it must stay exactly
    // the path the search reports.
    std::string leftover = scratch.path() + "/home/Library/Application Support/com.removed.drawing";
    std::string macWide = "/Library/Caches/com.vendor.updater";
    // Only the measuring lambda below gives this figure; nothing of that size has to exist on the
    // machine running the test.
    static constexpr std::int64_t macWideBytes = 48'200'000;

    std::unique_ptr<AppLeftoversController> leftovers;
    std::unique_ptr<SystemJunkController> systemJunk;
    std::unique_ptr<SorvelAdminHelper> adminHelper;
    telemetry_testing::TelemetryHarness telemetry;
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    std::unique_ptr<HomeJunkScanView> view;
    std::vector<CleanupProgress> reported;

    ExtrasHarness() {
        // The two files add up to 340,000 bytes, the lower bound the first test checks. The nested
        // one also serves as a location inside the folder in the second test. Both must be written
        // before the search reads the folder's identity.
        scratch.file("home/Library/Application Support/com.removed.drawing/state.bin", std::string(300'000, 'x'));
        scratch.file("home/Library/Application Support/com.removed.drawing/More/cache.bin", std::string(40'000, 'y'));

        AppLeftoversController::Environment found;
        // No owner is reported as running, so the result does not depend on the apps open on the
        // test machine.
        found.runningOwners = [] { return std::set<std::string>{}; };
        // The search ignores its inputs and reports the one folder. It captures `this`, which
        // holds because the controller belongs to the harness.
        found.find = [this](const AppLeftoversController::SearchInputs&, std::stop_token) {
            const FileURL url(leftover, true);
            return std::vector<AppLeftover>{
                {url, "com.removed.drawing", "Application Support", FileIdentity::read(url)}};
        };
        // The job runs at once on the calling thread, so no real thread is involved. What it posts
        // back still waits in the executor, which lets a test stop between finding the folder and
        // knowing its size.
        found.background = [](std::function<void()> job) { job(); };
        leftovers = std::make_unique<AppLeftoversController>(FileURL(scratch.path() + "/home", true),
                                                             std::vector<FileURL>{}, executor, found);

        SystemJunkController::Environment junk;
        junk.runningOwners = [] { return std::set<std::string>{}; };
        junk.find = [this](const SystemJunkController::FindInputs&, std::stop_token) {
            // The path is outside the scratch home, so its identity is made by hand instead of
            // being read from the disk: a directory with mode 0755.
            FileIdentity identity;
            identity.mode = S_IFDIR | 0755;
            return std::vector<SystemJunkItem>{
                {FileURL(macWide, true), SystemJunk::Kind::cache, identity, "com.vendor.updater"}};
        };
        // Captures nothing, as `macWideBytes` is static. Each item asked about gets the same size.
        junk.measure = [](const SystemJunkItem&, const std::vector<std::string>&, std::stop_token) {
            return SystemJunkController::Measurement{macWideBytes, false};
        };
        junk.background = [](std::function<void()> job) { job(); };
        systemJunk = std::make_unique<SystemJunkController>(std::vector<FileURL>{}, FileURL("/Library", true), 0,
                                                            executor, junk);
        // The helper is on as far as Home can tell; the engine itself has no way to it here.
        adminHelper = std::make_unique<SorvelAdminHelper>(SorvelAdminHelper::Environment{}, executor);
        adminHelper->status.set({SorvelAdminHelper::Status::Kind::on, {}});

        // The run forgets what it took from the leftovers' and the Mac-wide selections.
        run = std::make_unique<HomeCleanupRun>(HomeCleanupRun::Services{
            .scan = *controller,
            .quit = *quit,
            .cleanup = *cleanup,
            .leftovers = leftovers.get(),
            .systemJunk = systemJunk.get(),
        });
        // Comes after `run` is replaced above: the view is handed `*run`, and assigning another
        // run later would destroy the object it was given. The screen controller gets the same
        // extras controllers as the view, so both look at one selection.
        view = std::make_unique<HomeJunkScanView>(HomeJunkScanView::Services{
            .screen = home_testing::screenController(*this, telemetry.telemetry, leftovers.get(), systemJunk.get(),
                                                     adminHelper.get()),
            .controller = *controller,
            .quit = *quit,
            .run = *run,
            .cleanup = *cleanup,
            .notifications = notifications,
            .telemetry = telemetry.telemetry,
            .leftovers = leftovers.get(),
            .systemJunk = systemJunk.get(),
            .adminHelper = adminHelper.get(),
        });
        // Size, activation and showing come before the events are processed, so the widgets are
        // laid out by the time a test measures or clicks them.
        view->resize(1100, 800);
        view->setActive(true);
        view->show();
        test::processEvents();
    }
    // The destructor body runs before members and the base are torn down, so the view goes while
    // the controllers, the run and the notification centre it was handed still exist.
    ~ExtrasHarness() { view.reset(); }
};

// Home's own scan finds nothing here, so each item and byte the engine reports must come from the
// two extras.
TEST(HomeCleanupExtras, ASelectedLeftoverAndMacWideItemReachTheEngineWithTheirSizes) {
    ExtrasHarness h;
    h.scanTo({});
    h.leftovers->scan({});
    h.systemJunk->refresh();
    // Both searches deliver through the executor, so it is pumped on each try; waiting without
    // `runPending` would leave `checked` false.
    ASSERT_TRUE(test::waitUntil([&] {
        h.executor.runPending();
        return h.leftovers->checked.get() && h.systemJunk->checked.get();
    }));
    const std::int64_t leftoverBytes = h.leftovers->sizes.get().at(h.leftover);
    // A lower bound, not an exact size: 300,000 + 40,000 were written, and the checks below
    // compare with the measured figure instead of this sum.
    ASSERT_GE(leftoverBytes, 340'000);
    h.leftovers->selected.set({h.leftover});
    h.systemJunk->selected.set({h.macWide});
    // The facts are taken after both selections are set, so they show what Home would count at the
    // moment of the click.
    const HomeFacts facts = h.view->facts();
    EXPECT_EQ(facts.extras.leftoverCount, 1);
    EXPECT_EQ(facts.extras.leftoverBytes, leftoverBytes);
    EXPECT_EQ(facts.extras.macWideCount, 1);
    EXPECT_EQ(facts.extras.macWideBytes, ExtrasHarness::macWideBytes);

    // Subscribed before the start because the very first report is checked below. Empty progress
    // values are skipped, and the subscription is held in a local so that it lasts through the
    // cleanup.
    const auto watching = h.cleanup->progress.subscribe([&](const std::optional<CleanupProgress>& progress) {
        if (progress) h.reported.push_back(*progress);
    });
    h.view->screenController().startCleanup({}, true);
    ASSERT_TRUE(test::waitUntil([&] {
        h.executor.runPending();
        return h.run->state->cleanupOutcome != nullptr;
    }));

    // Both items, with the sizes Home showed, in the engine's first report.
    ASSERT_FALSE(h.reported.empty());
    // The total covers both items although one will be kept. With a leftover measured at exactly
    // 340,000 the bytes would be 340,000 + 48,200,000 = 48,540,000.
    EXPECT_EQ(h.reported.front().total, 2);
    EXPECT_EQ(h.reported.front().bytesTotal, leftoverBytes + ExtrasHarness::macWideBytes);

    const CleanupOutcome& outcome = *h.run->state->cleanupOutcome;
    // The refused item has an entry of its own too, so two entries do not mean two deletions.
    ASSERT_EQ(outcome.entries.size(), 2u);
    std::map<std::string, CleanupEntryOutcome> byPath;
    // Looked up by path, so the checks do not depend on the order in which the engine handled the
    // items.
    for (const auto& entry : outcome.entries) byPath[entry.url.path] = entry;
    ASSERT_EQ(byPath.count(h.leftover), 1u);
    EXPECT_EQ(byPath[h.leftover].status, CleanupStatus::deleted) << byPath[h.leftover].message;
    EXPECT_EQ(byPath[h.leftover].bytes, leftoverBytes);
    // Asks the disk itself, not only the engine's report.
    EXPECT_FALSE(std::filesystem::exists(h.leftover));
    // Without a way to the helper the engine keeps the Mac-wide item and says why.
    ASSERT_EQ(byPath.count(h.macWide), 1u);
    // The exact status is left open; what matters is that the item was not deleted and that the
    // message names the helper.
    EXPECT_NE(byPath[h.macWide].status, CleanupStatus::deleted);
    EXPECT_NE(byPath[h.macWide].message.find("administrator helper"), std::string::npos) << byPath[h.macWide].message;
    // What went leaves the selection; what stayed is still chosen.
    EXPECT_TRUE(h.leftovers->selected.get().empty());
}

// A removed app's folder holds a location the scan found, as a log folder holds its logs: the cleanup takes it with
// the folder, so the clean button's total is the one the engine runs, each location once.
TEST(HomeCleanupExtras, ALocationInsideASelectedLeftoverCountsOnceInTheTotalShown) {
    ExtrasHarness h;
    // This file was already written by the harness, 40,000 bytes inside the leftover. The other
    // location lies elsewhere in the home and has 5,000.
    const std::string inside = h.leftover + "/More/cache.bin";
    const std::string outside = h.scratch.path() + "/home/Library/Caches/com.other.app";
    h.scratch.file("home/Library/Caches/com.other.app/blob", std::string(5'000, 'z'));
    h.scanTo({home_testing::candidate(inside, 40'000), home_testing::candidate(outside, 5'000)});
    // Chosen before its size is known: not ready, so it neither counts nor takes the place of the location inside.
    h.leftovers->selected.set({h.leftover});
    h.leftovers->scan({});
    // One executor step delivers the found folder but not its size. The next line makes sure the
    // test really stands in that gap, as the checks after it would prove nothing otherwise.
    ASSERT_TRUE(h.executor.runOne());
    ASSERT_TRUE(h.leftovers->measuring.get() && !h.leftovers->sizes.get().count(h.leftover));
    {
        const HomeFacts measuring = h.view->facts();
        const HomePresenter shown(measuring);
        // 40,000 + 5,000 from the scan's two locations. The leftover without a size adds nothing
        // yet and does not hide the file inside it.
        EXPECT_EQ(HomeCardsText(shown).selectedBytes(), 45'000);
        EXPECT_EQ(HomeCardsText(shown).selectionCountLine(), "2 locations selected");
    }
    // `checked` alone is not enough here, as the folder is known before it is measured;
    // `measuring` has to end as well.
    ASSERT_TRUE(test::waitUntil([&] {
        h.executor.runPending();
        return h.leftovers->checked.get() && !h.leftovers->measuring.get();
    }));
    const std::int64_t leftoverBytes = h.leftovers->sizes.get().at(h.leftover);
    // The choice made before the search survived both the search and the measuring.
    ASSERT_EQ(h.leftovers->selected.get(), std::set<std::string>{h.leftover});
    const HomeFacts facts = h.view->facts();
    const HomePresenter presenter(facts);
    // Both scan locations are still selected and the leftover comes on top, which would naively
    // make three. The count shown is two, because the file inside the folder goes with it.
    ASSERT_EQ(presenter.quitItems().size(), 2u);
    ASSERT_EQ(facts.extras.leftoverCount, 1);
    EXPECT_EQ(HomeCardsText(presenter).selectionCountLine(), "2 locations selected");
    const auto bar = HomeHeroText(presenter).actionBar();
    ASSERT_FALSE(bar.empty());
    // The inner 40,000 is already part of the folder's size. For a folder of 340,000 the button
    // says 345,000, not 385,000.
    EXPECT_EQ(bar.front().title, HomePresenter::actionTitle(leftoverBytes + 5'000, 0));
    EXPECT_EQ(bar.front().hint, "Permanently deletes 2 selected locations. This can’t be undone.");

    const auto watching = h.cleanup->progress.subscribe([&](const std::optional<CleanupProgress>& progress) {
        if (progress) h.reported.push_back(*progress);
    });
    // The bar's own button: its locations are lent to the engine's worker, not copied.
    ASSERT_TRUE(h.view->screenController().perform(bar.front()));
    ASSERT_TRUE(test::waitUntil([&] {
        h.executor.runPending();
        return h.run->state->cleanupOutcome != nullptr;
    }));
    ASSERT_FALSE(h.reported.empty());
    // The engine gets the same two locations and the same bytes the button promised, so the figure
    // agrees from the click to the first report.
    EXPECT_EQ(h.reported.front().total, 2);
    EXPECT_EQ(h.reported.front().bytesTotal, leftoverBytes + 5'000);
    // The card shown while it cleans says the button's figure.
    ASSERT_NE(h.run->state->quitPhase.asCleaning(), nullptr);
    EXPECT_EQ(h.run->state->quitPhase.asCleaning()->finish.detail,
              sharedByteCountFormatter().string(leftoverBytes + 5'000) + " selected for deletion.");
    EXPECT_FALSE(std::filesystem::exists(h.leftover));
}

// A card's check box on the page shown now (a tick draws the page anew), with the card.
std::pair<HomeCategoryCardView*, SorvelCheckBoxToggle*> cardBox(const QWidget* content, const char* title) {
    // Pages from before a redraw can still be children of the content, so hidden ones are skipped.
    // The pointers returned are good only until the next tick draws the page anew.
    for (auto* page : content->findChildren<HomeResultsPage*>()) {
        if (!page->isVisible()) continue;
        for (auto* card : page->cards())
            if (home_testing::findText(card, title)) return {card, card->checkBox()};
    }
    // Callers check the box for null before using either pointer.
    return {nullptr, nullptr};
}

// Its note shows above the action bar; nothing on the page moves, wherever it is scrolled and whether it can scroll,
// ticking or unticking, as the click stays under the pointer.
TEST(HomeCleanupExtras, TickingTheLeftoversOrMacWideCardAddsItsNoteWithoutMovingAnything) {
    ExtrasHarness h;
    std::vector<JunkCandidate> found;
    // Eight ordinary caches make the page long enough to scroll in the short views. Their paths
    // need not exist, since nothing is cleaned here.
    for (int index = 0; index < 8; ++index)
        found.push_back(home_testing::candidate("/home/ann/Library/Caches/app" + std::to_string(index), 1'000'000));
    h.scanTo(found);
    h.leftovers->scan({});
    h.systemJunk->refresh();
    // Sizes must have arrived too: a late measurement would change the page in the middle of a
    // case and look like movement caused by the click.
    ASSERT_TRUE(test::waitUntil([&] {
        h.executor.runPending();
        return h.leftovers->checked.get() && !h.leftovers->measuring.get() && h.systemJunk->checked.get() &&
               !h.systemJunk->busy.get();
    }));
    test::processEvents();
    auto* scroll = h.view->findChild<ScrollView*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // The place says how far the page is scrolled before the click; the view's height is chosen
    // separately in each case.
    enum class Place { pageAtTop, cardJustInView, cardNearTop };
    struct Card {
        const char* title;
        const char* note;
    };
    struct Case {
        const char* name;
        Place place;
        int viewHeight;
    };
    for (const auto& [title, note] : {Card{"Leftovers from removed apps", "of leftovers (1 location)"},
                                      Card{"Mac-wide caches & leftovers", "of Mac-wide caches, logs and leftovers"}}) {
        for (const auto& [name, place, viewHeight] : {Case{"a tall view, the page at its top", Place::pageAtTop, 1600},
                                                      Case{"a short view, the page at its top", Place::pageAtTop, 700},
                                                      Case{"the card just in view", Place::cardJustInView, 480},
                                                      Case{"the card near the view's top", Place::cardNearTop, 480}}) {
            SCOPED_TRACE(std::string(title) + ", " + name);
            // Each case starts from empty selections and its own height, so a tick left behind by
            // a failed case cannot spoil the next one. The events are processed before the card is
            // looked up, since these changes may redraw the page.
            h.view->resize(1100, viewHeight);
            h.leftovers->selected.set({});
            h.systemJunk->selected.set({});
            test::processEvents();
            auto [card, box] = cardBox(h.view->content(), title);
            ASSERT_NE(box, nullptr);
            bar->setValue(0);
            if (place != Place::pageAtTop) scroll->ensureWidgetVisible(box, 0, 40);
            // Moves the box to 20 pixels below the viewport's top. With the bar at 100 and the box
            // at 420 in the viewport, the new value is 100 + 420 - 20 = 500.
            if (place == Place::cardNearTop)
                bar->setValue(bar->value() + box->mapTo(scroll->viewport(), QPoint()).y() - 20);
            test::processEvents();
            // Guards the set-up: a page too short to scroll would leave the bar at 0 and the
            // scrolled cases would test nothing new.
            ASSERT_EQ(bar->value() == 0, place == Place::pageAtTop);
            // Positions are taken relative to the view, not the scrolled content. They stay equal
            // if the content grows above the card and the scroll position makes up for it, which
            // is what a user sees as standing still.
            const QPoint boxAt = box->mapTo(h.view.get(), QPoint());
            const QRect cardAt(card->mapTo(h.view.get(), QPoint()), card->size());
            ASSERT_LT(boxAt.y() + box->height(), h.view->height())
                << "the check box is in view: " << boxAt.y() << " in " << h.view->height() << ", scrolled "
                << bar->value();

            // The untick follows the tick without a reset, so it starts from the page that the
            // tick has drawn.
            for (const bool ticks : {true, false}) {
                SCOPED_TRACE(ticks ? "ticked" : "unticked");
                QTest::mouseClick(box, Qt::LeftButton);
                test::processEvents();
                // The sizes of both selections are added so that one check serves either card:
                // exactly one item after the tick, none after the untick.
                EXPECT_EQ(h.leftovers->selected.get().size() + h.systemJunk->selected.get().size(), ticks ? 1u : 0u);
                EXPECT_EQ(std::ranges::any_of(h.view->content()->findChildren<Text*>(),
                                              [wanted = QString::fromUtf8(note)](const Text* text) {
                                                  return text->isVisible() &&
                                                         text->text().startsWith(QStringLiteral("Includes ")) &&
                                                         text->text().contains(wanted);
                                              }),
                          ticks)
                    << "the note above the action bar";
                // The click has redrawn the page, so the card and box are looked up again; the old
                // pointers may belong to a hidden or deleted page.
                std::tie(card, box) = cardBox(h.view->content(), title);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->mapTo(h.view.get(), QPoint()), boxAt);
                EXPECT_EQ(QRect(card->mapTo(h.view.get(), QPoint()), card->size()), cardAt);
                // At the top the card must not be held in place by scrolling down, because that
                // would push the heading out of view.
                if (place == Place::pageAtTop) {
                    EXPECT_EQ(bar->value(), 0) << "the heading shows whole";
                }
            }
        }
    }
}

}  // namespace
}  // namespace sorvel
