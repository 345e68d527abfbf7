// The quit-and-clean sheet: its choose page's amounts and texts, its waiting page over the real Home scan
// controller with running apps that quit, refuse, or cannot be asked, its cleaning page, the byte bar, and the
// photographs of its pages in light and dark.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanBar.h"
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanChoice.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanWait.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Reveal.h"
#include "platform/SharedFormatters.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::ControllerHarness;
using home_testing::runningApp;
using home_testing::showsText;
using QuitRowStatus = HomeQuitCopy::RowStatus;

// Expected amounts go through the same shared formatter as the app's texts, so the tests below
// hold whatever units or rounding it picks; only the sums are fixed by hand.
std::string quitBytesText(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// Gives the app exactly one identifier. An app with none, like Helper in the wait test, has to be
// written out in full, because the wait treats it differently.
HomeQuitApp quitApp(std::int32_t id, std::string name, std::string identifier, std::int64_t size) {
    return HomeQuitApp{id, std::move(name), std::nullopt, {std::move(identifier)}, size};
}

// Lets a test fix every amount by hand. The prompt starts from at most one ready candidate and no
// running apps, then its lists are filled directly, so app sizes need no matching candidates. With
// ready at 0 there is no candidate at all.
HomeQuitPrompt promptWith(std::vector<HomeQuitApp> apps, std::vector<std::pair<std::string, std::int64_t>> kept = {},
                          std::int64_t ready = 0) {
    std::vector<JunkCandidate> candidates;
    if (ready > 0) candidates.push_back(candidate("/home/ann/Library/Caches/ready", ready));
    HomeQuitPrompt prompt(candidates, {});
    // Replaces whatever the constructor worked out, so it has to follow construction. In the
    // choice test the apps hold 3000 and 1000 bytes although the only candidate is the 500 that is
    // ready.
    prompt.apps = std::move(apps);
    for (auto& [name, size] : kept) {
        HomeLeftAloneApp stays;
        stays.name = name;
        stays.bytes = size;
        prompt.protectedApps.push_back(stays);
    }
    return prompt;
}

// Matches the drawn text or the accessible name, where the shared findButton looks at the
// accessible name alone. Buttons hidden inside the window are passed over, the first match wins,
// and null means none, so callers assert before they click.
QAbstractButton* buttonTitled(const QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QAbstractButton*>())
        if ((button->text() == title || button->accessibleName() == title) && button->isVisibleTo(root->window()))
            return button;
    return nullptr;
}

// An empty folder name means no photographs are wanted, and the test goes on without writing. Once
// there is a folder, an image that can't be saved fails the test.
void saveQuitShot(const QImage& image, const QString& name) {
    const QString folder = test::screenshotFolder(QStringLiteral("home"));
    if (folder.isEmpty()) return;
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST(HomeQuitCopyTest, WaitingTitlesAndBackgroundNote) {
    // Time alone turns "Asking" into "Waiting" between 0.3 and 0.6 seconds while the one chosen
    // app is open. The fourth row shows the other way there: at 0.1 seconds Mail is still open but
    // Safari has gone, so the title already waits. With nothing left open the time no longer
    // matters.
    const std::vector<std::tuple<std::vector<std::string>, std::vector<std::string>, double, std::string>> table = {
        {{"Safari"}, {"Safari"}, 0.3, "Asking Safari to quit…"},
        {{"Safari"}, {"Safari"}, 0.6, "Waiting for Safari…"},
        {{"Safari", "Mail"}, {"Safari", "Mail"}, 0.1, "Asking 2 apps to quit…"},
        {{"Safari", "Mail"}, {"Mail"}, 0.1, "Waiting for Mail…"},
        {{"Safari", "Mail", "Notes"}, {"Safari", "Mail"}, 5, "Waiting for 2 apps to quit…"},
        {{"Safari"}, {}, 5, "Safari quit"},
        {{"Safari", "Mail", "Notes"}, {}, 5, "All 3 apps quit"},
    };
    for (const auto& [apps, open, elapsed, title] : table)
        EXPECT_EQ(HomeQuitCopy::progressTitle(apps, open, elapsed), title);
    EXPECT_EQ(HomeQuitCopy::backgroundNote(1), "1 system and background app stays open");
    EXPECT_EQ(HomeQuitCopy::backgroundNote(3), "3 system and background apps stay open");
}

TEST(QuitCleanChoiceTest, AmountsTextsAndLinksFollowTheKeptOpenApps) {
    // The sums behind the table: 500 ready + 3000 + 1000 gives 4500 with both apps ticked, 3500
    // with Mail kept open, and 500 with both kept. Finder's 700 belongs to an app that stays open
    // regardless and enters none of these totals.
    const auto prompt = promptWith({quitApp(10, "Editor", "com.editor", 3000), quitApp(11, "Mail", "com.mail", 1000)},
                                   {{"Finder", 700}}, 500);
    struct Row {
        std::set<std::int32_t> kept;
        std::string total, legend, header, link, start, hint;
    };
    const std::string all = quitBytesText(4500), ready = quitBytesText(500);
    // The set holds the apps kept open, so an empty set means everything is ticked. Id 99 in the
    // last row belongs to no listed app and must not upset the count, which stays at 0 of 2.
    const std::vector<Row> table = {
        {{},
         all,
         "Ready now,From apps you quit",
         "· 2 of 2",
         "Keep all open",
         "Quit 2 apps and clean " + all,
         "Asks the ticked apps to quit normally, then permanently deletes the selection."},
        {{11},
         quitBytesText(3500),
         "Ready now,From apps you quit,Stays open",
         "· 1 of 2",
         "Keep all open",
         "Quit Editor and clean " + quitBytesText(3500),
         "Asks the ticked apps to quit normally, then permanently deletes the selection."},
        {{10, 11, 99},
         ready,
         "Ready now,Stays open",
         "· 0 of 2",
         "Quit all",
         "Clean " + ready,
         "Cleans what is ready now. Every app stays open."},
    };
    for (const auto& row : table) {
        const QuitCleanChoice choice(prompt, row.kept);
        std::string legend;
        for (const auto& item : choice.legend()) legend += (legend.empty() ? "" : ",") + item.label;
        EXPECT_EQ(choice.total(), row.total);
        EXPECT_EQ(legend, row.legend);
        EXPECT_EQ(choice.countLine(), row.header);
        EXPECT_EQ(choice.linkTitle(), row.link);
        EXPECT_EQ(choice.startTitle(), row.start);
        EXPECT_EQ(choice.startHint(), row.hint);
        // The waiting amount in the title stays whatever is ticked.
        EXPECT_EQ(choice.title(), quitBytesText(4000) + " is waiting on 2 open apps");
    }
    // The "Stays open" share counts Mail's 1000 bytes and leaves out Finder's 700, which has its
    // own line through stayOpenAmount.
    EXPECT_EQ(QuitCleanChoice(prompt, {11}).legend().back().amount, quitBytesText(1000));
    // The link works on the whole list. While at least one app is still ticked it keeps them all
    // open, so {11} becomes {10, 11}; once all are kept it clears the set, which ticks every app
    // again.
    EXPECT_EQ(QuitCleanChoice(prompt, {11}).afterLink(), (std::set<std::int32_t>{10, 11}));
    EXPECT_EQ(QuitCleanChoice(prompt, {10, 11}).afterLink(), std::set<std::int32_t>{});
    // Passing false means the app is no longer ticked, so its id joins the kept set. An id that
    // isn't listed leaves the set as it was.
    EXPECT_EQ(QuitCleanChoice(prompt, {}).toggled(11, false), std::set<std::int32_t>{11});
    EXPECT_EQ(QuitCleanChoice(prompt, {}).toggled(12, false), std::set<std::int32_t>{});  // not listed
    EXPECT_EQ(QuitCleanChoice(prompt, {}).backgroundNote(), "1 system and background app stays open");
    EXPECT_EQ(QuitCleanChoice(prompt, {}).stayOpenAmount(), quitBytesText(700) + " kept");
    // Rows keep the prompt's order: Editor first, then Mail. The label names the action and stays
    // "Quit Mail" even when Mail is kept open; the tick's state is told by the value alone.
    const auto rows = QuitCleanChoice(prompt, {11}).rows();
    EXPECT_EQ(rows[0].accessibilityValue, "Will quit, " + quitBytesText(3000) + " to clean");
    EXPECT_EQ(rows[1].accessibilityValue, "Stays open");
    EXPECT_EQ(rows[1].accessibilityLabel, "Quit Mail");

    // One app; no app at all; a ticked app with nothing to free.
    const auto one = promptWith({quitApp(10, "Editor", "com.editor", 0)});
    // An app with 0 bytes is still listed, counted and asked to quit. The legend keeps one entry
    // here, so it isn't left empty when every amount is 0.
    EXPECT_EQ(QuitCleanChoice(one, {}).title(), quitBytesText(0) + " is waiting on 1 open app");
    EXPECT_EQ(QuitCleanChoice(one, {}).legend().size(), 1u);
    EXPECT_EQ(QuitCleanChoice(one, {}).startTitle(), "Quit Editor and clean " + quitBytesText(0));
    const auto none = promptWith({}, {}, 500);
    // With no apps listed, "all kept open" holds trivially, so the link reads "Quit all" and
    // following it still gives an empty set. The background note is absent rather than counting 0
    // apps.
    EXPECT_EQ(QuitCleanChoice(none, {}).title(), quitBytesText(0) + " is waiting on 0 open apps");
    EXPECT_EQ(QuitCleanChoice(none, {}).linkTitle(), "Quit all");
    EXPECT_EQ(QuitCleanChoice(none, {}).afterLink(), std::set<std::int32_t>{});
    EXPECT_FALSE(QuitCleanChoice(none, {}).backgroundNote().has_value());
}

TEST(QuitCleanWaitTest, RowsCountsAndTitlesAlongTheWait) {
    // Helper has no identifier, so it can't be found among the open ones and counts as closed from
    // the start. That is why the first row already says 1 closed and stands at a third.
    const std::vector<HomeQuitApp> chosen = {quitApp(10, "Editor", "com.editor", 3000),
                                             quitApp(11, "Mail", "com.mail", 1000),
                                             HomeQuitApp{12, "Helper", std::nullopt, {}, 5}};
    // Open and skipped apps are told by bundle identifier, but the apps whose window was asked for
    // are told by process id. Mixing up the two kinds of key would match nothing.
    struct Row {
        std::set<std::string> open, skipped;
        std::set<std::int32_t> shown;
        double elapsed;
        std::string title, counts;
        std::vector<QuitRowStatus> statuses;
        double fraction;
    };
    // The fraction is closed plus skipped over chosen: 1/3, 2/3, 2/3, then (2 + 1)/3 = 1. Seconds
    // are cut, not rounded, so 4.5 reads 4s and 7.9 reads 7s. An open row goes from quitting to
    // waiting with time, but asking for its window makes it saving, as at 6 seconds. A skipped app
    // leaves the waiting states although it is still open.
    const std::vector<Row> table = {
        {{"com.editor", "com.mail"},
         {},
         {},
         0.2,
         "Waiting for 2 apps to quit…",
         "1 closed · 0 skipped · 0s",
         {QuitRowStatus::quitting, QuitRowStatus::quitting, QuitRowStatus::quit},
         1.0 / 3},
        {{"com.editor"},
         {},
         {},
         4.5,
         "Waiting for Editor…",
         "2 closed · 0 skipped · 4s",
         {QuitRowStatus::waiting, QuitRowStatus::quit, QuitRowStatus::quit},
         2.0 / 3},
        {{"com.editor"},
         {},
         {10},
         6,
         "Waiting for Editor…",
         "2 closed · 0 skipped · 6s",
         {QuitRowStatus::saving, QuitRowStatus::quit, QuitRowStatus::quit},
         2.0 / 3},
        {{"com.editor"},
         {"com.editor"},
         {},
         7.9,
         "Continuing cleanup…",
         "2 closed · 1 skipped · 7s",
         {QuitRowStatus::quit, QuitRowStatus::quit, QuitRowStatus::quit},
         1},
    };
    for (const auto& row : table) {
        const QuitCleanWait wait(chosen, row.open, row.skipped, row.shown, row.elapsed);
        EXPECT_EQ(wait.title(), row.title);
        EXPECT_EQ(wait.counts(), row.counts);
        EXPECT_DOUBLE_EQ(wait.fraction(), row.fraction);
        std::vector<QuitRowStatus> statuses;
        for (const auto& shown : wait.rows()) statuses.push_back(shown.status);
        EXPECT_EQ(statuses, row.statuses);
    }
    // A skipped row has the same status as one that closed, so only its status line tells that the
    // files are kept. It also shows its bytes, which a row still being waited for does not.
    const auto skipped = QuitCleanWait(chosen, {"com.editor"}, {"com.editor"}, {}, 8).rows().front();
    EXPECT_EQ(skipped.statusLine, "Skipped · files kept");
    EXPECT_EQ(skipped.colour, QuitCleanWait::Colour::green);
    EXPECT_EQ(skipped.bytes, quitBytesText(3000));
    // Exactly 4 seconds is already late enough for amber, so the limit itself counts as waiting.
    const auto amber = QuitCleanWait(chosen, {"com.editor"}, {}, {}, 4).rows().front();
    EXPECT_EQ(amber.statusLine, "Waiting for app to close");
    EXPECT_EQ(amber.colour, QuitCleanWait::Colour::amber);
    EXPECT_FALSE(amber.bytes.has_value());
    // With no apps chosen the wait counts as complete, which avoids dividing 0 by 0.
    EXPECT_EQ(QuitCleanWait({}, {}, {}, {}, 1).fraction(), 1);
    EXPECT_EQ(QuitCleanWait({}, {}, {}, {}, 1).counts(), "0 closed · 0 skipped · 1s");
}

TEST(QuitCleanWaitTest, CleaningTitleAndFraction) {
    using Phase = CleanupProgress::Phase;
    // Checking is measured by the first pair of numbers, 2 of 5 giving 0.4. Deleting is measured
    // by the second pair, so 25 of 100 gives 0.25 even though the first pair says 1 of 5. A share
    // above the whole is held at 1, as with 300 of 100. Deleting with nothing gone yet, or with no
    // total, has no fraction, and neither has missing progress.
    const std::vector<std::tuple<std::optional<CleanupProgress>, std::string, std::optional<double>>> table = {
        {std::nullopt, "Deleting selected files", std::nullopt},
        {CleanupProgress{Phase::checking, 2, 5, 0, 0}, "Checking selected files", 0.4},
        {CleanupProgress{Phase::deleting, 0, 0, 0, 0}, "Deleting selected files", std::nullopt},
        {CleanupProgress{Phase::deleting, 1, 5, 300, 100}, "Deleting selected files", 1.0},
        {CleanupProgress{Phase::deleting, 1, 5, 25, 100}, "Deleting selected files", 0.25},
        {CleanupProgress{Phase::deleting, 0, 5, 0, 100}, "Deleting selected files", std::nullopt},
    };
    for (const auto& [progress, title, fraction] : table) {
        EXPECT_EQ(QuitCleanWait::cleaningTitle(progress), title);
        EXPECT_EQ(QuitCleanWait::cleaningFraction(progress), fraction);
    }
}

TEST(QuitCleanBarTest, Segments) {
    using Segments = QuitCleanBar::Segments;
    // Amounts become widths that add up to the 300 given, so a lone amount fills the bar however
    // small it is, and equal ones get 100 each. In these cases the second flag is set when the
    // third part has width, the first only when all three have. All amounts at 0 draw nothing.
    EXPECT_EQ(QuitCleanBar::segments(0, 0, 0, 300), (Segments{0, 0, 0, false, false}));
    EXPECT_EQ(QuitCleanBar::segments(0, 10, 0, 300), (Segments{0, 300, 0, false, false}));
    EXPECT_EQ(QuitCleanBar::segments(0, 0, 7, 300), (Segments{0, 0, 300, false, true}));
    EXPECT_EQ(QuitCleanBar::segments(50, 0, 0, 300), (Segments{300, 0, 0, false, false}));
    EXPECT_EQ(QuitCleanBar::segments(100, 100, 100, 300), (Segments{100, 100, 100, true, true}));
}

// The sheet over the real controller: one app quits, one refuses to, one has no polite channel.
struct SheetHarness : ControllerHarness {
    // Starts empty because the real prompt needs the candidates and running apps that the
    // constructor sets up first.
    HomeQuitPrompt prompt{{}, {}};
    // One entry for each press of the start button, holding the ids kept open at that moment.
    std::vector<std::set<std::int32_t>> starts;
    std::vector<std::int32_t> activated;
    int cancels = 0;
    // Declared in the derived harness, so it is destroyed before the base harness and the
    // controllers that the sheet was given.
    std::unique_ptr<QuitCleanSheet> sheet;
    // The outer optional tells whether the wait has ended, the inner one how: a result when it ran
    // its course or apps were skipped, empty when it was cancelled. Tests have to check the outer
    // one first.
    std::optional<std::optional<CleanupQuitResult>> answer;

    SheetHarness() {
        JunkCandidate ready = candidate("/home/ann/Library/Caches/com.ready", 412'000'000);
        // Makes a candidate that waits on one running app. The identifier is copied into
        // appsToQuit before it is moved into runningOwnerBundleIDs; the other order would leave
        // appsToQuit with a moved-from string.
        const auto owned = [](std::string path, std::string identifier, std::int64_t size) {
            JunkCandidate made = candidate(std::move(path), size);
            made.canReview = false;
            made.appsToQuit = {identifier};
            made.runningOwnerBundleIDs = {std::move(identifier)};
            return made;
        };
        const std::vector<JunkCandidate> candidates = {
            ready, owned("/home/ann/Library/Caches/com.quits", "com.quits", 1'250'000'000),
            owned("/home/ann/Library/Caches/com.refuses", "com.refuses", 630'000'000),
            owned("/home/ann/Library/Caches/com.nochannel", "com.nochannel", 88'000'000)};
        scanTo(candidates);
        running = {runningApp(10, "Photo Editor", "com.quits"), runningApp(11, "Mail Client", "com.refuses"),
                   runningApp(12, "Menu Tool", "com.nochannel", false)};
        // Made only after the running apps are in place, since it sorts them into those that can
        // be asked and those that stay open. The sheet gets its own shared copy of it below.
        prompt = HomeQuitPrompt(candidates, running);
        sheet = std::make_unique<QuitCleanSheet>(QuitCleanSheet::Inputs{
            .prompt = std::make_shared<const HomeQuitPrompt>(prompt),
            .phase = QuitCleanPhase::choose(),
            .controller = *controller,
            .quit = *quit,
            .cleanup = *cleanup,
            .onCancel = [this] { ++cancels; },
            .onStart = [this](const std::set<std::int32_t>& kept) { starts.push_back(kept); },
            .activate =
                [this](const HomeQuitApp& app) {
                    activated.push_back(app.id);
                    return false;  // no window of it: the row still turns to saving
                },
        });
        sheet->resize(640, 720);
        sheet->show();
        test::processEvents();
    }
    // What the Home screen does on start: ask the ticked apps and wait.
    void startWaiting(const std::set<std::int32_t>& kept) {
        // Sorts the ticked apps into two sets, because the quit controller is asked by bundle
        // identifier while the sheet's phase lists process ids. The kept set comes from the caller
        // and is not read from the sheet, so a test can wait for apps that the sheet shows as kept
        // open.
        std::set<std::string> identifiers;
        std::set<std::int32_t> chosen;
        for (const auto& listed : prompt.apps) {
            if (kept.count(listed.id) != 0) continue;
            identifiers.insert(listed.identifiers.begin(), listed.identifiers.end());
            chosen.insert(listed.id);
        }
        quit->prepareCleanup(identifiers, [this](std::optional<CleanupQuitResult> result) { answer = result; });
        // The phase starts from the harness clock, so the seconds on the page move when a test
        // advances that clock: one second forward reads 1s.
        sheet->setPhase(QuitCleanPhase::quitting(chosen, clock.uptime()));
        test::processEvents();
    }
    // Rebuilds the page for each scheme and once more at the end, so pointers to its buttons or
    // texts taken before the call must be looked up again afterwards.
    void photograph(const QString& name) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // The scheme is set before the rebuild so that the page is made in its colours; the
            // background for the picture is resolved for the same scheme.
            Environment::setColorScheme(sheet.get(), scheme);
            sheet->rebuild();
            // A condition that is never true turns the wait into a fixed pause, and its result is
            // ignored on purpose.
            test::waitUntil([] { return false; }, 700);  // the entrances finish
            // As tall as its width needs, the way the Home screen's scrolling column sizes it.
            sheet->resize(640, sheet->hasHeightForWidth() ? sheet->heightForWidth(640) : sheet->sizeHint().height());
            test::processEvents();
            saveQuitShot(test::render(sheet.get(), 2.0, SorvelPalette::card.resolve(scheme)),
                         name + (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
        // Leaves the sheet light again, so checks after a photograph don't depend on which scheme
        // came last.
        Environment::setColorScheme(sheet.get(), ColorScheme::light);
        sheet->rebuild();
        test::processEvents();
    }
};

TEST(QuitCleanSheetTest, ChoosePageKeepsAppsOpenAndStartsWithThem) {
    SheetHarness h;
    ASSERT_EQ(h.prompt.apps.size(), 2u);  // the app without a channel is never asked
    ASSERT_EQ(h.prompt.protectedApps.size(), 1u);
    // The expected texts come from the same choice logic over the same prompt, so this test checks
    // that the sheet shows them; their wording is fixed in QuitCleanChoiceTest.
    const QuitCleanChoice fresh(h.prompt, {});
    EXPECT_TRUE(showsText(h.sheet.get(), QString::fromStdString(fresh.title())));
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("1 system and background app stays open")));
    ASSERT_NE(buttonTitled(h.sheet.get(), QString::fromStdString(fresh.startTitle())), nullptr);

    auto* disclosure = h.sheet->findChild<QAbstractButton*>(QStringLiteral("quit-clean-background"));
    ASSERT_NE(disclosure, nullptr);
    disclosure->click();
    test::processEvents();
    EXPECT_TRUE(h.sheet->showsBackground());
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Menu Tool")));
    h.photograph(QStringLiteral("quit-clean-choose"));

    // The object name ends in the process id, so this is the row of Mail Client.
    auto* mail = h.sheet->findChild<QAbstractButton*>(QStringLiteral("quit-app-11"));
    ASSERT_NE(mail, nullptr);
    mail->click();
    test::processEvents();
    EXPECT_EQ(h.sheet->keptOpen(), std::set<std::int32_t>{11});
    const QuitCleanChoice one(h.prompt, {11});
    auto* start = buttonTitled(h.sheet.get(), QString::fromStdString(one.startTitle()));
    ASSERT_NE(start, nullptr);
    // Photo Editor's 1,250,000,000 bytes join what can be cleaned without quitting anything. Mail
    // Client's 630,000,000 drop out because it is now kept open.
    EXPECT_EQ(one.startTitle(),
              "Quit Photo Editor and clean " + quitBytesText(h.prompt.cleanableBytes() + 1'250'000'000));
    h.photograph(QStringLiteral("quit-clean-choose-kept"));
    start = buttonTitled(h.sheet.get(), QString::fromStdString(one.startTitle()));  // the page was built again
    ASSERT_NE(start, nullptr);
    start->click();
    // The harness only records the start and doesn't change the phase, so the sheet is still on
    // its choose page for the steps below.
    EXPECT_EQ(h.starts, (std::vector<std::set<std::int32_t>>{{11}}));
    // Photo Editor is still ticked, so the link offers to keep all open rather than to quit all.
    auto* keepAll = buttonTitled(h.sheet.get(), QStringLiteral("Keep all open"));
    ASSERT_NE(keepAll, nullptr);
    keepAll->click();
    test::processEvents();
    EXPECT_EQ(h.sheet->keptOpen(), (std::set<std::int32_t>{10, 11}));
    auto* cancel = buttonTitled(h.sheet.get(), QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_EQ(h.cancels, 1);
}

TEST(QuitCleanSheetTest, WaitingPageFollowsTheAppsThenTheCleanup) {
    SheetHarness h;
    h.startWaiting({});
    EXPECT_EQ(h.quitRequests, (std::vector<std::int32_t>{10, 11}));  // never the app without a channel
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Asking 2 apps to quit…")));

    // The editor quits when asked; the mail client refuses and stays open.
    std::erase_if(h.running, [](const CleanupRunningApp& running) { return running.processID == 10; });
    // Quitting is played by taking the app off the running list. Moving the clock and turning the
    // event loop lets the controller notice, and the rebuild then draws the page without waiting
    // for the sheet's own tick.
    h.clock.advance(1);
    test::processEvents();
    h.sheet->rebuild();
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Waiting for Mail Client…")));
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Closed")));
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("1 closed · 0 skipped · 1s")));
    // Together with the second above this makes 4.5, past the 4 seconds at which an open app's row
    // turns amber.
    h.clock.advance(3.5);
    h.photograph(QStringLiteral("quit-clean-waiting"));
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Waiting for app to close")));

    // Skipping the last open app ends the wait at once; its files stay.
    auto* skip = buttonTitled(h.sheet.get(), QStringLiteral("Skip this app"));
    ASSERT_NE(skip, nullptr);
    skip->click();
    test::processEvents();
    // The first check is that the wait ended, the second that it ended with a result and not as a
    // cancel. Skipping counts as going on, with the skipped app reported as still running.
    ASSERT_TRUE(h.answer.has_value());
    ASSERT_TRUE(h.answer->has_value());
    EXPECT_FALSE((*h.answer)->allStopped);
    EXPECT_EQ((*h.answer)->stillRunning, std::set<std::string>{"com.refuses"});
    // The page follows on the event loop's next turns, which a loaded machine may take a while to reach.
    EXPECT_TRUE(test::waitUntil([&] { return showsText(h.sheet.get(), QStringLiteral("Skipped · files kept")); }));
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Continuing cleanup…")));

    // The screen moves on to the cleanup; before the engine reports anything the bar waits and nothing cancels.
    h.sheet->setPhase(QuitCleanPhase::cleaning(
        HomeQuitCopy::Finish{"1 APP KEPT OPEN", HomeQuitCopy::Tone::partial, "", "Mail Client's files stay."}));
    test::processEvents();
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Deleting selected files")));
    EXPECT_EQ(buttonTitled(h.sheet.get(), QStringLiteral("Cancel cleanup")), nullptr);
    h.photograph(QStringLiteral("quit-clean-cleaning"));

    // The engine's news update the page in place: the same widgets, never a page built again.
    auto* page = h.sheet->findChild<QWidget*>(QStringLiteral("quit-clean-cleaning"));
    ASSERT_NE(page, nullptr);
    // Kept to compare the widgets themselves later on. Equal texts alone would not show whether
    // the page had been replaced by a new one that looks the same.
    const auto texts = page->findChildren<Text*>();
    // An external operation that begins and ends at once makes the cleanup controller report a
    // change without any cleanup being run.
    const auto operation = h.cleanup->beginExternalOperation();
    ASSERT_TRUE(operation.has_value());
    h.cleanup->endExternalOperation(*operation);
    test::processEvents();
    // Comparing the whole list also catches a second page under the same name, not just the loss
    // of the first.
    EXPECT_EQ(h.sheet->findChildren<QWidget*>(QStringLiteral("quit-clean-cleaning")), QList<QWidget*>{page});
    EXPECT_EQ(page->findChildren<Text*>(), texts);
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Deleting selected files")));
}

TEST(QuitCleanSheetTest, CancellingTheWaitDeletesNothing) {
    SheetHarness h;
    h.startWaiting({11});
    // Mail Client was kept open, so only Photo Editor is asked.
    EXPECT_EQ(h.quitRequests, std::vector<std::int32_t>{10});
    auto* cancel = buttonTitled(h.sheet.get(), QStringLiteral("Cancel cleanup"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // No event loop turn comes between the click and this check: cancelling has to answer within
    // the click.
    ASSERT_TRUE(h.answer.has_value());
    EXPECT_FALSE(h.answer->has_value());
    EXPECT_EQ(h.quit->quitMessage->value(),
              "Cleanup cancelled. No files were deleted. Apps already asked to quit may still close.");
    EXPECT_FALSE(h.cleanup->busy.get());
}

TEST(QuitCleanSheetTest, PhasesRowsAndTheStayOpenListMoveUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        SheetHarness h;
        // The harness has already built its page by now, so the setting needs the rebuild that
        // follows to reach it.
        Environment::setReduceMotion(h.sheet.get(), reduce);
        h.sheet->rebuild();
        test::processEvents();
        QWidget* sheet = h.sheet.get();
        // Waits until nothing under the sheet is animating, so that movement counted afterwards
        // comes from the next step alone.
        const auto settle = [&] { ASSERT_TRUE(test::waitUntil([&] { return runningAnimationCount(sheet) == 0; })); };
        const auto fades = [&] { return sheet->findChildren<QWidget*>(QStringLiteral("fading-snapshot")).size(); };
        settle();

        // A row that turns to "Stays open" fades from its old look while the bar slides and the total counts.
        const auto total = [&] {
            for (auto* text : sheet->findChildren<Text*>(QStringLiteral("quit-clean-total")))
                if (text->isVisibleTo(sheet)) return text->text();
            return QString();
        };
        const QString totalBefore = total();
        h.sheet->findChild<QAbstractButton*>(QStringLiteral("quit-app-11"))->click();
        test::processEvents();
        EXPECT_EQ(fades(), reduce ? 0u : 1u);
        EXPECT_EQ(runningAnimationCount(sheet) > 0, !reduce);
        std::set<QString> totalsShown;
        // The condition also samples the total each time it is tried. Reduced motion must jump
        // straight to the new amount, giving one value, while counting must show more than the two
        // end amounts.
        ASSERT_TRUE(test::waitUntil([&] {
            totalsShown.insert(total());
            return runningAnimationCount(sheet) == 0;
        }));
        EXPECT_NE(total(), totalBefore);
        if (reduce)
            EXPECT_EQ(totalsShown.size(), 1u);
        else
            EXPECT_GT(totalsShown.size(), 2u);  // amounts between the two
        EXPECT_EQ(fades(), 0u);

        // The stay-open list opens and closes.
        const auto reveal = [&] { return sheet->findChild<Reveal*>(); };
        h.sheet->findChild<QAbstractButton*>(QStringLiteral("quit-clean-background"))->click();
        test::processEvents();
        ASSERT_NE(reveal(), nullptr);
        // With motion the list has only begun to open at this point; without it the list is at its
        // full share at once.
        EXPECT_EQ(reveal()->share() < 1, !reduce);
        settle();
        EXPECT_EQ(reveal()->share(), 1);
        h.sheet->findChild<QAbstractButton*>(QStringLiteral("quit-clean-background"))->click();
        test::processEvents();
        EXPECT_FALSE(h.sheet->showsBackground());
        // The sheet's own state says closed right after the click, but with motion the list's
        // texts stay on the page until it has folded away, so what is visible is asked separately.
        const auto listed = [&] {
            for (auto* text : sheet->findChildren<Text*>())
                if (text->text() == QStringLiteral("Menu Tool") && text->isVisibleTo(sheet)) return true;
            return false;
        };
        EXPECT_EQ(listed(), !reduce);  // still closing
        settle();
        test::processEvents();
        EXPECT_FALSE(listed());

        // The waiting page eases in; a row turning amber at 4 s fades from its old look.
        h.startWaiting({});
        auto* waiting = sheet->findChild<QWidget*>(QStringLiteral("quit-clean-waiting"));
        ASSERT_NE(waiting, nullptr);
        // The graphics effect is there while the page eases in; with reduced motion the page must
        // appear without one.
        EXPECT_EQ(waiting->graphicsEffect() != nullptr, !reduce);
        h.clock.advance(4.5);
        h.sheet->rebuild();
        // Both apps are still open at 4.5 seconds, so both rows change their look and each leaves
        // a snapshot. They are counted before the event loop turns again.
        EXPECT_EQ(fades(), reduce ? 0u : 2u);
        test::processEvents();

        // "Open app" asks for the app's window and marks the row, found or not.
        auto* open = buttonTitled(sheet, QStringLiteral("Show Photo Editor"));
        ASSERT_NE(open, nullptr);
        open->click();
        test::processEvents();
        // The harness reports that no window was found, and the row must be marked as shown all
        // the same.
        EXPECT_EQ(h.activated, std::vector<std::int32_t>{10});
        EXPECT_EQ(h.sheet->shown(), std::set<std::int32_t>{10});
    }
}

TEST(QuitCleanSheetTest, AButtonHeldWhileTheWaitMovesOnKeepsItsClick) {
    SheetHarness h;
    h.startWaiting({});
    auto* skip = buttonTitled(h.sheet.get(), QStringLiteral("Skip remaining apps & continue"));
    ASSERT_NE(skip, nullptr);
    // Turns null if the button is destroyed, which the plain pointer can't tell.
    QPointer<QAbstractButton> pressed = skip;
    // Press and release are sent apart, so that the page's updates fall between them as they would
    // under a slow finger.
    QTest::mousePress(skip, Qt::LeftButton);
    // The controller's next check and the clock's tick come while the button is down.
    h.quit->openDuringQuit.set(h.quit->openDuringQuit.get());
    // Takes the wait past the point where its title turns from asking to waiting, so the page has
    // something to change. The pause after it gives the sheet's own tick time to come.
    h.clock.advance(0.6);
    test::waitUntil([] { return false; }, 600);
    // Has to stop the test here, since releasing on a destroyed button would use a dead pointer.
    ASSERT_FALSE(pressed.isNull()) << "the page was built again under the pressed button";
    QTest::mouseRelease(skip, Qt::LeftButton);
    test::processEvents();
    // The release alone must bring the answer, and as a result rather than a cancel, which shows
    // that the click counted on the button first pressed.
    ASSERT_TRUE(h.answer.has_value());
    EXPECT_TRUE(h.answer->has_value());
    EXPECT_TRUE(showsText(h.sheet.get(), QStringLiteral("Continuing cleanup…")));
}

}  // namespace
}  // namespace sorvel
