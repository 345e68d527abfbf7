// The review sheet of Mac-wide junk and the Home cards of leftovers and Mac-wide junk: sections, selection and
// totals read from a controller fed by a stand-in finder, the cards' texts by state, and their photographs.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Home/Logic/Common/HomeRemovedAppCards.h"
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"
#include "SorvelApp/Home/Logic/Review/SystemJunkReview.h"
#include "SorvelApp/Home/Review/SystemJunkReviewSheet.h"
#include "SorvelApp/Home/tests/HomeViewTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>

#include <sys/stat.h>

#include <deque>

namespace sorvel {
namespace {

using JunkKind = SystemJunk::Kind;
using AdminStatus = SorvelAdminHelper::Status;

// Expected sizes go through the shared formatter, so the tests compare sums of bytes and do not
// depend on one spelling of them.
std::string junkBytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

// Builds a finding under /Library, named by the text after the last slash:
// "Caches/com.tools.index" is named com.tools.index. Without a slash, rfind returns npos and
// adding 1 wraps to 0, so the whole text becomes the name. Each finding gets a directory's mode,
// the .ips report included.
SystemJunkItem junkAt(const std::string& relative, JunkKind kind) {
    FileIdentity identity;
    identity.mode = S_IFDIR | 0755;
    const std::string name = relative.substr(relative.rfind('/') + 1);
    return {FileURL("/Library/" + relative, true), kind, identity, name};
}

// A Mac-wide controller whose finder and measurements the test states.
struct JunkDesk {
    QueuedExecutor executor;
    // Background work waits here until check() takes it out, so a test can stop between two
    // measurements.
    std::deque<std::function<void()>> jobs;
    // The order matters: the tests read rows and check boxes by index, and one of them erases
    // everything from the third item on.
    std::vector<SystemJunkItem> found = {junkAt("Caches/com.vendor.updater", JunkKind::cache),
                                         junkAt("Caches/com.tools.index", JunkKind::cache),
                                         junkAt("Logs/DiagnosticReports/Renderer_2026.ips", JunkKind::log),
                                         junkAt("Application Support/com.removed.suite", JunkKind::leftover)};
    // Keyed by the item's id, which is its full path. The flag marks a partial measurement:
    // com.tools.index has one, so its 9,400,000 bytes are a lower bound.
    std::map<std::string, SystemJunkController::Measurement> sizes = {
        {"/Library/Caches/com.vendor.updater", {48'200'000, false}},
        {"/Library/Caches/com.tools.index", {9'400'000, true}},
        {"/Library/Logs/DiagnosticReports/Renderer_2026.ips", {2'100'000, false}},
        {"/Library/Application Support/com.removed.suite", {316'000'000, false}}};
    // Declared last and so destroyed first, while the executor, the queue and the maps that its
    // callbacks use still exist.
    std::unique_ptr<SystemJunkController> controller;

    // The callbacks capture this, so a desk has to stay where it was built.
    JunkDesk() {
        SystemJunkController::Environment environment;
        environment.runningOwners = [] { return std::set<std::string>{}; };
        // Reads `found` when the job runs, not now, so a test may change the list between
        // construction and check().
        environment.find = [this](const SystemJunkController::FindInputs&, std::stop_token) { return found; };
        environment.measure = [this](const SystemJunkItem& item, const std::vector<std::string>&, std::stop_token) {
            // at() throws for an item without a stated size, so a finding added to `found` needs
            // an entry in `sizes` too.
            return sizes.at(item.id());
        };
        environment.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        controller = std::make_unique<SystemJunkController>(std::vector<FileURL>{}, FileURL("/Library", true), 0,
                                                            executor, environment);
    }
    // Runs the finding and the first `measured` measurements (all when none is given).
    void check(std::size_t measured = 99) {
        controller->refresh();
        // Step 0 is the finding itself, hence the <=: check(1) runs two jobs, the finding and one
        // measurement. The loop also ends once no job is left, which is how the default of 99
        // comes to mean all.
        for (std::size_t step = 0; step <= measured && !jobs.empty(); ++step) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
            // Delivers what the job posted before the queue is looked at again, since handling one
            // result can queue the next job.
            executor.runPending();
        }
    }
};

// Without a screenshot folder nothing is written and the test still passes; with one, a failed
// save fails the test but does not stop it.
void saveJunkShot(const QImage& image, const QString& name) {
    const QString folder = test::screenshotFolder(QStringLiteral("home"));
    if (folder.isEmpty()) return;
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Follows one set of four findings through the review: three sections in a fixed order, rows that
// differ in tick and enabled state, and totals that count other items than the selection does.
// Further desks then cover a check still under way and one that found nothing.
TEST(SystemJunkReviewTest, SectionsSelectionAndTotals) {
    JunkDesk desk;
    desk.check();
    const SystemJunkReview review(*desk.controller, true);
    const auto sections = review.sections();
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, "System caches");
    EXPECT_EQ(sections[1].title, "Logs and crash reports");
    EXPECT_EQ(sections[2].title, "Leftovers from removed apps");
    // The partial cache counts in its section, not in the selection.
    EXPECT_EQ(sections[0].total, junkBytes(48'200'000 + 9'400'000));
    const auto& partial = sections[0].rows[1];
    EXPECT_TRUE(partial.partial);
    // The sign tells the reader that the measurement is incomplete and the real size may be
    // larger.
    EXPECT_EQ(partial.size, "≥ " + junkBytes(9'400'000));
    EXPECT_FALSE(partial.checked);
    EXPECT_FALSE(partial.enabled);
    EXPECT_FALSE(sections[2].rows[0].checked);  // leftovers are never chosen for the user
    EXPECT_TRUE(sections[2].rows[0].enabled);
    // The complete cache and the log make 50,300,000 bytes. The partial cache cannot be chosen and
    // the leftover is not ticked by default, so neither is counted.
    EXPECT_EQ(review.summary(), "2 selected · " + junkBytes(48'200'000 + 2'100'000));
    EXPECT_EQ(review.note(), "Clean from Home to delete your selection.");
    // The same controller with the helper off: the ticks stay as they were, but the rows can no
    // longer be changed.
    const SystemJunkReview locked(*desk.controller, false);
    EXPECT_FALSE(locked.sections()[0].rows[0].enabled);
    EXPECT_TRUE(locked.sections()[0].rows[0].checked);
    EXPECT_EQ(locked.note(), "Turn on the administrator helper to choose what goes.");

    // While measuring: what is not measured yet reads "Measuring…" and adds nothing.
    JunkDesk measuring;
    // Leaves just the two caches, so that stopping after one measurement leaves exactly one row
    // unmeasured.
    measuring.found.erase(measuring.found.begin() + 2, measuring.found.end());
    measuring.check(1);
    const auto rows = SystemJunkReview(*measuring.controller, true).sections()[0].rows;
    EXPECT_EQ(rows[1].size, "Measuring…");
    EXPECT_FALSE(rows[1].enabled);
    EXPECT_EQ(SystemJunkReview(*measuring.controller, true).sections()[0].total, junkBytes(48'200'000));

    JunkDesk empty;
    empty.found.clear();
    empty.check();
    // Kinds without findings get no section, so an empty result has no sections at all, while the
    // summary still reads as a zero selection.
    EXPECT_TRUE(SystemJunkReview(*empty.controller, true).sections().empty());
    EXPECT_EQ(SystemJunkReview(*empty.controller, true).summary(), "0 selected · " + junkBytes(0));
}

// Checks that the sheet keeps no selection of its own: a click on a row must show up in the
// controller's `selected` set, and the footer must follow from there.
TEST(SystemJunkReviewTest, TheSheetEditsTheControllersSelection) {
    JunkDesk desk;
    desk.check();
    // Declared before the sheet, whose callback refers to it, so it outlives the sheet.
    int done = 0;
    SystemJunkReviewSheet sheet(*desk.controller, true, [&] { ++done; });
    sheet.show();
    test::processEvents();
    auto boxes = sheet.findChildren<QCheckBox*>(QStringLiteral("system-junk-check"));
    ASSERT_EQ(boxes.size(), 4);
    // Four rows but three enabled boxes: the partial cache is the one that cannot be ticked.
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](QCheckBox* box) { return box->isEnabled(); }), 3);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Environment::setColorScheme(&sheet, scheme);
        test::processEvents();
        saveJunkShot(test::render(&sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                     scheme == ColorScheme::dark ? QStringLiteral("system-junk-review-dark")
                                                 : QStringLiteral("system-junk-review-light"));
    }
    // Ticking the leftover adds it; the footer follows at once.
    boxes[3]->click();
    test::processEvents();
    EXPECT_EQ(desk.controller->selected.get().count("/Library/Application Support/com.removed.suite"), 1u);
    // The default 50,300,000 bytes plus the leftover's 316,000,000 make 366,300,000.
    const QString footer = QString::fromStdString("3 selected · " + junkBytes(48'200'000 + 2'100'000 + 316'000'000));
    EXPECT_TRUE(home_testing::showsText(&sheet, footer));
    // Looked up again, because the sheet may have replaced its rows after the first click and the
    // old pointers could then dangle.
    boxes = sheet.findChildren<QCheckBox*>(QStringLiteral("system-junk-check"));
    boxes[3]->click();
    test::processEvents();
    EXPECT_EQ(desk.controller->selected.get().count("/Library/Application Support/com.removed.suite"), 0u);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the callback has already run when the count is read; exactly
    // one call is expected.
    QCoreApplication::sendEvent(&sheet, &escape);
    EXPECT_EQ(done, 1);
}

// Holds the findings fixed and varies the helper's state, so any difference between the cards
// comes from the status and the message. The size and the item count must therefore be the same in
// each row of the table.
TEST(HomeRemovedAppCardsTest, MacWideCardByHelperState) {
    JunkDesk desk;
    desk.check();
    struct Row {
        AdminStatus status;
        std::optional<std::string> message;
        // The expected footer is written with a prefix for its form, "check:", "button:" or
        // "text:", so that one string tests both which control is shown and what it says.
        std::string description, footer;
    };
    const std::vector<Row> table = {
        {{AdminStatus::Kind::on, {}},
         std::nullopt,
         "Third-party caches, logs and crash reports, and leftovers in /Library. Apple's own caches, logs and settings "
         "are never included.",
         "check:" + junkBytes(48'200'000 + 2'100'000) + " selected"},
        {{AdminStatus::Kind::off, {}},
         std::nullopt,
         "Third-party caches, logs and leftovers in /Library. Sorvel's administrator helper removes them; set it up "
         "once.",
         "button:Set up helper"},
        {{AdminStatus::Kind::off, {}}, "The system refused.", "The system refused.", "button:Set up helper"},
        {{AdminStatus::Kind::awaitingApproval, {}},
         std::nullopt,
         "Turn on Sorvel in System Settings → General → Login Items & Extensions, under Allow in the Background.",
         "button:Open System Settings"},
        {AdminStatus::unavailable("Move Sorvel to the Applications folder."), std::nullopt,
         "Move Sorvel to the Applications folder.", "text:Can't be removed from this copy"},
    };
    for (const auto& row : table) {
        HomeFacts facts;
        facts.macWide = HomeMacWideFacts::of(*desk.controller, true, row.status, row.message);
        const HomeCategoryCard card = HomeRemovedAppCards(HomePresenter(facts)).macWideCard();
        // The card's size covers all four findings, 375,700,000 bytes, and not just the selected
        // 50,300,000 that the check box names.
        EXPECT_EQ(card.size, junkBytes(48'200'000 + 9'400'000 + 2'100'000 + 316'000'000));
        EXPECT_EQ(card.sizeDetail, "4 items");
        EXPECT_EQ(card.description, row.description);
        // Flattens the card's footer into the table's notation. The check box is looked at first,
        // then the button, and the plain text counts only when both are absent.
        const std::string footer = card.checkBox       ? "check:" + card.checkBox->label
                                   : card.footerButton ? "button:" + card.footerButton->title
                                                       : "text:" + card.footerText;
        EXPECT_EQ(footer, row.footer);
    }
    HomeFacts on;
    on.macWide = HomeMacWideFacts::of(*desk.controller, true, {AdminStatus::Kind::on, {}}, std::nullopt);
    const auto box = HomeRemovedAppCards(HomePresenter(on)).macWideCard().checkBox;
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->paths.size(), 3u);  // the partial cache is not ready
    // Three paths are ready but two are selected, and the box is ticked only when the selection
    // covers all that is ready.
    EXPECT_FALSE(box->checked);  // the ready leftover is not selected
    EXPECT_EQ(box->target, HomeSelectionTarget::systemJunk);

    JunkDesk empty;
    empty.found.clear();
    empty.check();
    HomeFacts nothing;
    nothing.macWide = HomeMacWideFacts::of(*empty.controller, true, {AdminStatus::Kind::off, {}}, std::nullopt);
    const auto none = HomeRemovedAppCards(HomePresenter(nothing)).macWideCard();
    EXPECT_EQ(none.footerText, "Nothing found");
    EXPECT_FALSE(none.button.enabled);
    // This desk never runs check(), so its controller has no result yet. That must read
    // differently from a finished check that found nothing.
    JunkDesk fresh;
    HomeFacts unchecked;
    unchecked.macWide = HomeMacWideFacts::of(*fresh.controller, true, {AdminStatus::Kind::on, {}}, std::nullopt);
    EXPECT_EQ(HomeRemovedAppCards(HomePresenter(unchecked)).macWideCard().size, "Not checked");
    EXPECT_EQ(HomeRemovedAppCards(HomePresenter(unchecked)).macWideCard().footerText, "Checking /Library");
}

// Fills the facts by hand, without a controller, and replaces them step by step: folders ready to
// select, none ready, nothing found, and still loading.
TEST(HomeRemovedAppCardsTest, LeftoversCardByState) {
    const auto leftover = [](std::string id, std::string location) {
        FileIdentity identity;
        identity.mode = S_IFDIR | 0755;
        return AppLeftover{FileURL("/home/ann/Library/" + location + "/" + id, true), id, location, identity};
    };
    HomeLeftoverFacts facts;
    facts.checked = true;
    facts.visible = {leftover("com.gone.a", "Caches"), leftover("com.gone.a", "Application Support"),
                     leftover("com.gone.b", "Caches")};
    // Apps are counted, not folders: com.gone.a has two of the three folders.
    facts.appCount = 2;
    facts.visibleBytes = 5'000'000;
    facts.coveredCount = 3;
    // Only the first and third folders are ready; the second is visible but cannot be selected
    // from the card.
    facts.readyPaths = {facts.visible[0].url.path, facts.visible[2].url.path};
    HomeFacts home;
    home.leftovers = facts;
    auto card = HomeRemovedAppCards(HomePresenter(home)).leftoversCard();
    EXPECT_EQ(card.sizeDetail, "2 removed apps");
    EXPECT_EQ(card.description, "Settings and data from apps you deleted. Sorvel found no app that still uses them. 3 "
                                "more folders are counted under Temporary files or App data.");
    ASSERT_TRUE(card.checkBox.has_value());
    EXPECT_EQ(card.checkBox->label, "Select all 2");
    EXPECT_EQ(card.checkBox->accessibilityLabel, "Select all leftovers from 2 removed apps");
    EXPECT_TRUE(card.coralBorder);

    // With nothing ready the card offers no selection and asks for a review, yet it keeps its
    // border because leftovers are still visible.
    home.leftovers->readyPaths.clear();
    card = HomeRemovedAppCards(HomePresenter(home)).leftoversCard();
    EXPECT_EQ(card.footerText, "Review first");
    EXPECT_TRUE(card.coralBorder);

    // Starts from fresh facts, so the folders, counts and bytes of the earlier steps are gone.
    home.leftovers = HomeLeftoverFacts{.checked = true};
    card = HomeRemovedAppCards(HomePresenter(home)).leftoversCard();
    EXPECT_EQ(card.size, junkBytes(0));
    EXPECT_EQ(card.sizeDetail, "0 removed apps");
    EXPECT_EQ(card.footerText, "Nothing found");
    EXPECT_FALSE(card.coralBorder);

    home.leftovers = HomeLeftoverFacts{.checked = false, .loading = true};
    card = HomeRemovedAppCards(HomePresenter(home)).leftoversCard();
    EXPECT_EQ(card.size, "Checking…");
    EXPECT_EQ(card.footerText, "Listing removed apps’ data");
}

// Renders each card in both colour schemes. The facts are chosen so that both cards have a check
// box, which is the footer the pictures should show.
TEST(HomeRemovedAppCardsTest, BothCardsPhotographed) {
    JunkDesk desk;
    desk.check();
    HomeFacts facts;
    facts.macWide = HomeMacWideFacts::of(*desk.controller, true, {AdminStatus::Kind::on, {}}, std::nullopt);
    HomeLeftoverFacts leftovers;
    leftovers.checked = true;
    leftovers.appCount = 2;
    leftovers.visibleBytes = 212'000'000;
    leftovers.coveredCount = 1;
    // One ready path is enough to give the leftovers card its check box.
    leftovers.readyPaths = {"/home/ann/Library/Caches/com.gone.a"};
    facts.leftovers = leftovers;
    const HomePresenter presenter(facts);
    for (const auto& [card, name] :
         {std::pair(HomeRemovedAppCards(presenter).macWideCard(), QStringLiteral("card-mac-wide")),
          std::pair(HomeRemovedAppCards(presenter).leftoversCard(), QStringLiteral("card-leftovers"))}) {
        HomeCategoryCardView view(card, HomeActions{});
        view.setFixedWidth(300);
        view.show();
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Environment::setColorScheme(&view, scheme);
            test::processEvents();
            // The width is fixed at 300, so this fits the height alone, after the events of the
            // scheme change have been handled.
            view.adjustSize();
            saveJunkShot(test::render(&view, 2.0, SorvelPalette::canvas.resolve(scheme)),
                         name + (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
        EXPECT_NE(view.checkBox(), nullptr);
    }
}

}  // namespace
}  // namespace sorvel
