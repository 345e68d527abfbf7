// The "Move to SSD" screen offscreen over the real controller and engine: a whole move on a loop-mounted drive
// (confirm, task, check, free), the moved items' rows in every state, and its states and sheets in light and dark
// under build/screenshots/relocation/.
#include "SorvelApp/Relocation/RelocationView.h"

#include "SorvelApp/Relocation/Logic/tests/RelocationFixture.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/RelocationCandidateList.h"
#include "SorvelApp/Relocation/RelocationConfirmSheet.h"
#include "SorvelApp/Relocation/RelocationDetails.h"
#include "SorvelApp/Relocation/RelocationDriveArea.h"
#include "SorvelApp/Relocation/RelocationMovedItemsList.h"
#include "SorvelApp/Relocation/RelocationSmallViews.h"
#include "SorvelApp/Relocation/RelocationTaskSheet.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "platform/FileContents.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace sorvel {
namespace relocation_view_tests {

using testing::RelocationBench;

// The screen in a window of its own over the bench's controller; record dialogs are answered by `answer`.
struct Screen {
    // Sets up the bench, then the view over it, then shows the window and activates the view.
    // `watchMounts` has to reach the bench before `make()` builds the controllers. Reduced motion
    // is switched on before the window is shown, so no test has to wait for an animation that
    // begins with the screen.
    explicit Screen(bool withController = true, bool watchMounts = false) {
        bench.watchMounts = watchMounts;
        if (withController) bench.make();
        window.resize(1280, 820);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The bench keeps ownership of the controllers: the shared pointer has a deleter that does
        // nothing, so letting go of the view's copy destroys nothing. The callbacks capture
        // `this`, so the view must not outlive this struct's members.
        view = new RelocationView(RelocationView::Services{
            .controllers = std::shared_ptr<RelocationControllers>(&bench.c(), [](RelocationControllers*) {}),
            .cleanup = bench.h.engine(),
            .telemetry = telemetry.telemetry,
            .notifications = notifications,
            .reveal = [this](const FileURL& url) { revealed.push_back(url.path); },
            .quitApp =
                [this](const std::string& path) {
                    // The path is noted before the answer is given, so a test can see that a
                    // request was made even when `quitSent` makes it fail.
                    quitAsked.push_back(path);
                    return quitSent;
                },
            .presentDialog =
                [this](const RelocationRecordRules::Dialog& dialog,
                       const std::vector<std::pair<std::string, std::string>>&, QWidget* over,
                       std::function<void()> confirmed) {
                    // Title and owner are kept whatever the answer is. With `answer` true,
                    // `confirmed` runs inside this call, so the confirmed work has already begun
                    // when the view gets its `true` back. With `answer` false it is as if the user
                    // had cancelled.
                    dialogs.push_back(dialog.title);
                    dialogOwners.push_back(over);
                    if (answer) confirmed();
                    return true;
                },
        });
        layout->addWidget(view);
        Environment::setReduceMotion(&window, true);
        window.show();
        view->setActive(true);
        settle();
    }
    // The view goes before any member does. Left to `window`, which would delete it as a child, it
    // would still be alive while `quitAsked`, `revealed` and the dialog lists, declared after the
    // window, were already destroyed under its callbacks. A test that deleted the view itself sets
    // the pointer to null, which makes this delete harmless.
    ~Screen() {
        delete view;
        view = nullptr;
    }
    // Bench work can post Qt events and Qt events can queue bench work, so the two are drained in
    // turn, four times over. That is a fixed bound and not a wait for quiet: slower work, such as
    // measuring a folder, needs `waitUntil` around it.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            bench.settle();
            test::processEvents();
        }
    }
    RelocationRecords& records() { return bench.records(); }
    RelocationCandidates& candidates() { return bench.candidates(); }
    RelocationOperations& operations() { return bench.operations(); }

    RelocationBench bench;
    telemetry_testing::TelemetryHarness telemetry;
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    QWidget window;
    RelocationView* view = nullptr;
    // What the next dialog hears: true runs its confirmed action, false leaves it undone. Tests
    // change it just before the click that asks.
    bool answer = true;
    std::vector<std::string> dialogs;
    std::vector<QWidget*> dialogOwners;
    std::vector<std::string> revealed;
    std::vector<std::string> quitAsked;
    bool quitSent = true;  // what "Quit" hears back: false, the app could not be asked
};

// Looks for a label or button whose whole text equals `text`; a part of a longer text does not
// count. Visibility is judged relative to `root`, so the search also works when `root` itself is
// not on the screen, while widgets hidden inside it are passed over.
bool shows(QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(root)) return true;
    for (auto* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisibleTo(root)) return true;
    return false;
}

// Several buttons may carry the same object name, for instance on a page that is hidden, so the
// first one visible within `root` is taken. Null when none is visible.
QAbstractButton* named(QWidget* root, const char* name) {
    for (auto* button : root->findChildren<QAbstractButton*>(QString::fromLatin1(name)))
        if (button->isVisibleTo(root)) return button;
    return nullptr;
}

// Pending events run first so that layouts and repaints due from the last change are in the
// picture. `scheme` picks the background colour and the file's suffix here, "screen" in dark
// becoming "screen-dark"; the caller must already have set the widget's own scheme.
void shoot(QWidget* widget, const QString& name, ColorScheme scheme) {
    test::processEvents();
    EXPECT_TRUE(test::saveScreenshot(QStringLiteral("relocation"),
                                     test::render(widget, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                     name + (scheme == ColorScheme::dark ? "-dark" : "-light")));
}

// The daemon of the FUSE drive mounted at `mountPoint`: the process whose command line names that place.
std::optional<pid_t> fuseDaemonOf(const std::string& mountPoint) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Process folders in /proc are named by their number alone. Skipping every other name also
        // keeps `std::stoi` below from being given text it cannot read.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process can end between the listing and this read; its command line then counts as
        // empty and matches nothing.
        std::string line = FileContents::readIfPresent(FileURL(entry.path().string() + "/cmdline")).value_or("");
        // The kernel separates the arguments with null characters; as spaces they make one
        // readable line to search.
        std::replace(line.begin(), line.end(), '\0', ' ');
        // Both parts are needed: "exfat" alone would also fit the daemon of another drive, such as
        // the bench's own, and the path alone would fit any process that was handed it as an
        // argument.
        if (line.find("exfat") != std::string::npos && line.find(mountPoint) != std::string::npos)
            return static_cast<pid_t>(std::stoi(name));
    }
    return std::nullopt;
}

// A process stopped until this goes, on every path.
struct StoppedProcess {
    // SIGSTOP cannot be caught or ignored, so the daemon stays alive and its mount stays in place,
    // but requests to it go unanswered. `stopped` tells whether the signal could be sent, which
    // the test must check before relying on it.
    explicit StoppedProcess(pid_t pid) : pid(pid) { stopped = ::kill(pid, SIGSTOP) == 0; }
    ~StoppedProcess() { resume(); }
    // Can be called more than once: the flag is cleared after the first time, so the destructor
    // sends no second signal to a process number that may by then belong to something else.
    void resume() {
        if (stopped) ::kill(pid, SIGCONT);
        stopped = false;
    }
    pid_t pid;
    bool stopped = false;
};

// A tmpfs mounted for as long as this lives: one change of the mount table each way.
struct TmpfsMount {
    // Mounting can fail, for example without the rights for it; `mounted` then stays false and the
    // destructor leaves the mount table alone. The destructor's body runs before `folder` is
    // destroyed, so the mount is gone by the time its folder goes.
    TmpfsMount() { mounted = testing::runQuietly("mount -t tmpfs sorvel-test '" + folder.path() + "'"); }
    ~TmpfsMount() {
        if (mounted) testing::runQuietly("umount '" + folder.path() + "'");
    }
    testing::ScratchFolder folder;
    bool mounted = false;
};

// The order of the locals matters when an assertion ends the test early. They go in reverse: first
// the daemon runs again, then the screen goes, and last the drive is unmounted, which needs a
// daemon that answers.
TEST(RelocationView, ADriveThatStopsAnsweringHoldsNeitherTheWindowNorTheRecords) {
    testing::LoopDrive stuck(testing::LoopDrive::Format::exfat, "Stuck");
    REQUIRE_DRIVE(stuck);
    // On the heap so that the screen can be destroyed in the middle of the test, while the drive
    // still hangs. The second argument has the bench watch the mount table, which is what starts
    // the listing later on.
    auto s = std::make_unique<Screen>(true, true);
    REQUIRE_DRIVE(s->bench.drive);
    EXPECT_TRUE(shows(s->view->driveArea(), QStringLiteral("TestDrive")));
    const auto daemon = fuseDaemonOf(stuck.path());
    ASSERT_TRUE(daemon) << "no exfat-fuse process for " << stuck.path();
    StoppedProcess stopped(*daemon);
    ASSERT_TRUE(stopped.stopped);
    // Past the kernel's cached attributes of the drive's root, so the next look at it waits for the daemon.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    {
        // A drive mounted meanwhile: the listing it starts waits on the stopped drive.
        TmpfsMount other;
        ASSERT_TRUE(other.mounted);
        // The mount table's news comes through the queue the test drains.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // Work handed to the bench's executor runs when the test drains it, so the
                // condition has to do that on each turn or the news would never arrive.
                s->bench.h.executor.runPending();
                return !s->records().idle();
            },
            5000));
        // Being busy once proves little, as an ordinary listing is busy for a moment too. After
        // this pause and another drain, a listing that was not held up would have finished and the
        // records would be idle again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s->bench.h.executor.runPending();
        test::processEvents();
        ASSERT_FALSE(s->records().idle()) << "the listing did not wait on the stopped drive";

        // The window answers: what "Check for drives again" does comes back at once, the drive shown before is
        // still shown, and the records are read on their own lane.
        s->records().refreshDrives();
        test::processEvents();
        EXPECT_TRUE(shows(s->view->driveArea(), QStringLiteral("TestDrive")));
        // A record whose drive does not exist, written straight into the bench's journal folder.
        // Reading it back takes nothing from the stopped drive, so it can show whether the records
        // wait for the listing.
        RelocationJournal journal;
        journal.id = Uuid::random();
        journal.name = "Elsewhere";
        journal.source = s->bench.h.tree.url("home/Elsewhere", true);
        journal.destination = FileURL("/nonexistent-drive/Sorvel/Elsewhere", true);
        journal.backup = s->bench.h.tree.url("home/Elsewhere (backup)", true);
        journal.destinationVolume = "no-such-volume";
        journal.phase = RelocationPhase::active;
        Relocation::save(journal, s->bench.h.tree.url("journals", true));
        s->records().reloadRecords();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                s->bench.h.executor.runPending();
                return s->records().records.get().size() == 1;
            },
            5000))
            << s->records().message.get().value_or("");
        // Together with the record read above, this proves the order: the record came in while the
        // listing was still stuck, not after it had ended.
        EXPECT_FALSE(s->records().idle()) << "still waiting on the stopped drive";
    }

    // The screen goes while its listing is stuck: it does not wait for the drive.
    s.reset();
    stopped.resume();
    // The abandoned listing ends once the drive answers; then the drive can be unmounted.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// One move from selection to freed original, through the buttons a user presses where possible.
// Each stage depends on the one before, so the steps cannot be reordered: the original can be
// freed only after the copy has been opened, and the row at the end describes the move made here.
TEST(RelocationView, ConfirmTaskCheckAndFreeOnALoopDrive) {
    Screen s;
    REQUIRE_DRIVE(s.bench.drive.path());
    RelocationView& view = *s.view;
    EXPECT_TRUE(shows(view.driveArea(), QStringLiteral("TestDrive")));
    EXPECT_TRUE(shows(view.driveArea(), QStringLiteral("Change drive")));
    EXPECT_EQ(view.moveButton()->text(), QStringLiteral("Move to \u201CTestDrive\u201D"));
    EXPECT_FALSE(view.moveButton()->isEnabled()) << "nothing is selected";

    // The bench's helper leaves the new folder selected as well, which is why the button counts
    // one item right after this.
    s.bench.folder("Projects");
    s.settle();
    EXPECT_EQ(view.moveButton()->text(), QStringLiteral("Move 1 item to \u201CTestDrive\u201D"));
    // The folder's size is measured in the background; a loaded machine may take a few turns more.
    ASSERT_TRUE(test::waitUntil([&] {
        s.settle();
        return view.moveButton()->isEnabled();
    }));
    // Just the end of the note is compared, since the amount before it depends on the size and
    // format of the test drive.
    EXPECT_TRUE(view.spaceNote()->text().endsWith(QStringLiteral(" left on \u201CTestDrive\u201D after")));

    // The confirmation opens unticked; Move does nothing until the acknowledgement is ticked.
    view.moveButton()->click();
    test::processEvents();
    ASSERT_NE(view.confirmSheet(), nullptr);
    EXPECT_TRUE(view.confirming());
    EXPECT_FALSE(view.confirmSheet()->moveButton()->isEnabled());
    EXPECT_EQ(view.confirmSheet()->moveButton()->toolTip(), QStringLiteral("Tick the box above first."));
    // Goes past the disabled button on purpose. The view has to refuse by itself, because a
    // disabled button does not stop other ways of reaching this method.
    view.acceptMoveConfirmation();
    test::processEvents();
    EXPECT_TRUE(view.confirming()) << "Move without the acknowledgement leaves the sheet up";
    view.cancelMoveConfirmation();
    s.settle();
    EXPECT_EQ(view.confirmSheet(), nullptr);
    EXPECT_FALSE(s.operations().task.get()) << "a cancelled confirmation starts nothing";

    view.moveButton()->click();
    test::processEvents();
    ASSERT_NE(view.confirmSheet(), nullptr);
    EXPECT_FALSE(view.acknowledged()) << "every opening starts unticked";
    view.toggleAcknowledged();
    EXPECT_TRUE(view.confirmSheet()->moveButton()->isEnabled());
    view.confirmSheet()->moveButton()->click();
    test::processEvents();
    EXPECT_EQ(view.confirmSheet(), nullptr) << "the confirmation goes before the task starts";
    s.settle();

    // The task sheet follows the finished move to its check view.
    ASSERT_TRUE(s.operations().task.get());
    // The sheet stays the same one from here until "Done", but its free button is asked for again
    // after each step rather than kept, and checked for null each time.
    RelocationTaskSheet* sheet = view.taskSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(shows(sheet, QStringLiteral("Projects is on TestDrive")));
    ASSERT_NE(sheet->freeButton(), nullptr);
    EXPECT_FALSE(sheet->freeButton()->isEnabled()) << "not opened yet";
    EXPECT_EQ(sheet->freeButton()->toolTip(), QStringLiteral("Open Projects first."));
    ASSERT_NE(named(sheet, "relocationOpen"), nullptr);
    // Opening the moved item is what unlocks freeing: the button was disabled with "Open Projects
    // first." and is enabled after this click.
    named(sheet, "relocationOpen")->click();
    s.settle();
    ASSERT_NE(sheet->freeButton(), nullptr);
    EXPECT_TRUE(sheet->freeButton()->isEnabled());

    // Freeing (Return presses the free button) asks on the task sheet itself, then frees through the cleanup
    // engine.
    QTest::keyClick(sheet, Qt::Key_Return);
    s.settle();
    ASSERT_FALSE(s.dialogs.empty());
    EXPECT_EQ(s.dialogs.back(), "Remove the original of \u201CProjects\u201D from this Mac?");
    EXPECT_EQ(s.dialogOwners.back(), sheet->window());
    ASSERT_TRUE(s.operations().task.get());
    EXPECT_EQ(s.operations().task.get()->after.kind, RelocationTask::After::Kind::freed);
    EXPECT_TRUE(shows(sheet, QStringLiteral("Move something else")));
    // Ends the task, and the view gives up its task sheet with it. `sheet` must not be used after
    // this point.
    named(sheet, "relocationDone")->click();
    s.settle();
    EXPECT_FALSE(s.operations().task.get());
    EXPECT_EQ(view.taskSheet(), nullptr);

    // Freeing removed the original on this computer, not the move: the item still lives on the
    // drive, so its row stays.
    ASSERT_EQ(view.movedItems()->rows().size(), 1u);
    EXPECT_EQ(view.movedItems()->rows()[0]->chipText(), QStringLiteral("On \u201CTestDrive\u201D"));
    EXPECT_EQ(view.movedItems()->countText(), QStringLiteral("1"));
}

TEST(RelocationView, AChangedDriveCopyIsAskedAboutOnTheTaskSheet) {
    Screen s;
    REQUIRE_DRIVE(s.bench.drive.path());
    s.bench.folder("Notes");
    s.bench.move();
    s.settle();
    RelocationTaskSheet* sheet = s.view->taskSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(s.records().records.get().size(), 1u);
    // One file more in the copy makes it differ from what was moved. Undoing now would lose that
    // file, so the view has to ask first.
    testing::writeFile(s.records().records.get()[0].journal.destination.path + "/edited on the drive", "mine");

    // The question is to be recorded but not confirmed, so that the last check can see that undo
    // waits for a yes.
    s.answer = false;
    ASSERT_NE(named(sheet, "relocationUndo"), nullptr);
    named(sheet, "relocationUndo")->click();
    s.settle();
    ASSERT_FALSE(s.dialogs.empty());
    EXPECT_EQ(s.dialogs.back(), "Keep the changes made on the drive?");
    EXPECT_EQ(s.dialogOwners.back(), sheet->window()) << "never lost behind the task sheet";
    // While a move is active, the item's old place holds a link to the drive. Finding the link
    // still there means that undo did not touch it.
    EXPECT_TRUE(RelocationBench::isLink(s.records().records.get()[0].journal.source.path)) << "nothing was undone";
}

TEST(RelocationView, ASheetGoesWithTheScreen) {
    Screen s;
    // Opened through the method, because the button is disabled while nothing is selected. That
    // also lets the test run without a loop drive.
    s.view->openMoveConfirmation();
    test::processEvents();
    ASSERT_NE(s.view->confirmSheet(), nullptr);
    // Deletes the view while its sheet is still attached to the window, then clears the pointer so
    // that the destructor of `Screen` does not delete it a second time.
    delete s.view;
    s.view = nullptr;
    test::processEvents();
    EXPECT_EQ(Sheets::attachedSheet(&s.window), nullptr);
    EXPECT_FALSE(s.operations().task.get()) << "no move starts from a sheet whose screen is gone";
}

// In the smallest window at the larger text size, the move confirmation of many items is no taller than the
// window: it stays clear of the title bar and scrolls its list inside itself.
TEST(RelocationView, TheMoveConfirmationFitsTheSmallestWindowAtTheLargerTextSize) {
    Screen s;
    s.window.setGeometry(0, 0, 1040, 628);
    Environment::setTextScale(&s.window, 1.3);
    std::vector<RelocationItem> apps;
    std::set<std::string> chosen;
    // Fourteen rows are enough to make the sheet's natural height greater than the window's, which
    // the test checks before it checks the fit. The path is copied into `chosen` before the item
    // is moved into the list.
    for (int i = 0; i < 14; ++i) {
        const std::string name = "Editor " + std::to_string(i) + ".app";
        RelocationItem app{FileURL("/Applications/" + name), {}, 812'000'000, false};
        app.candidate = {app.url, RelocationKind::app, name, std::nullopt, std::nullopt, {}};
        chosen.insert(app.url.path);
        apps.push_back(std::move(app));
    }
    // The list is set directly instead of being loaded, so no such apps have to exist. Selection
    // goes by path, so it comes after the items it names.
    s.candidates().apps = apps;
    s.candidates().select(chosen);
    s.settle();
    s.view->openMoveConfirmation();
    test::processEvents();
    ASSERT_NE(s.view->confirmSheet(), nullptr);
    SheetWindow* sheet = Sheets::attachedSheet(&s.window);
    ASSERT_NE(sheet, nullptr);
    // Guards the checks below: if the content fitted anyway, they would pass without the sheet
    // ever having been limited.
    EXPECT_GT(s.view->confirmSheet()->sizeHint().height(), s.window.height()) << "a sheet that needs more room";
    // The margin counts twice, once above the sheet and once below it.
    EXPECT_LE(sheet->height(), s.window.height() - 2 * Sheets::windowMargin);
    EXPECT_GE(sheet->geometry().top(), s.window.geometry().top());
    EXPECT_LE(sheet->geometry().bottom(), s.window.geometry().bottom());
    s.view->cancelMoveConfirmation();
    s.settle();
}

// "Quit" on an open app sends one request and says nothing, as the app may ask to save or refuse; when nothing could
// ask it (no window, no quit action), the screen says so instead of staying silent, until the app has quit.
TEST(RelocationView, QuitSaysWhenTheAppCannotBeAsked) {
    // Both answers go through the same steps, each with a fresh screen, so that a notice from one
    // round cannot be seen in the other.
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "asked" : "cannot be asked");
        Screen s;
        s.quitSent = sent;
        const FileURL timer = s.bench.h.tree.url("home/Applications/Timer.app", true);
        s.bench.h.tree.folder("home/Applications/Timer.app/Contents/MacOS");
        InstalledApplication installed;
        installed.url = timer;
        installed.name = "Timer";
        // The app is listed as installed and, below, as running under the same bundle URL. That
        // shared URL is what lets the candidate list mark it as open.
        s.bench.installed = {installed};
        RunningApplication running;
        running.processID = 4242;
        running.bundleURL = timer;
        s.bench.h.apps = {running};
        s.candidates().loadApps();
        // Loading takes several turns, and the list may be empty for some of them, so emptiness is
        // tested before the first item is looked at.
        ASSERT_TRUE(test::waitUntil([&] {
            s.settle();
            return !s.candidates().apps.get().empty() && s.candidates().apps.get()[0].running;
        }));
        RelocationCandidateList& list = *s.view->candidates();
        // The open app sits in the collapsed "Can't be moved" group.
        if (list.unavailableRows().empty() || !list.unavailableRows()[0]->isVisibleTo(s.view))
            static_cast<QAbstractButton*>(list.unavailableButton())->click();
        s.settle();
        ASSERT_EQ(list.unavailableRows().size(), 1u);
        auto* quit = static_cast<QAbstractButton*>(list.unavailableRows()[0]->quitButton());
        ASSERT_TRUE(quit && quit->isVisibleTo(s.view));
        // No notice may be up before the click, or the check after it could be met by an old one.
        EXPECT_FALSE(s.view->banner()->isVisibleTo(s.view));

        quit->click();
        s.settle();
        // Holds in both rounds: the request is made either way, and the notice depends solely on
        // whether it could be delivered.
        EXPECT_EQ(s.quitAsked, std::vector<std::string>{timer.path});
        const QString said = QStringLiteral("\u201CTimer\u201D can't be asked to quit: Sorvel found no window or quit "
                                            "action to ask. Quit it yourself, then move it.");
        EXPECT_EQ(s.view->banner()->isVisibleTo(s.view), !sent);
        EXPECT_EQ(shows(s.view->banner(), said), !sent);

        // Once the app has quit, the words about it go with it.
        s.bench.h.apps.clear();
        s.candidates().loadApps();
        ASSERT_TRUE(test::waitUntil([&] {
            s.settle();
            return !s.candidates().apps.get().empty() && !s.candidates().apps.get()[0].running;
        }));
        EXPECT_FALSE(s.view->banner()->isVisibleTo(s.view));
    }
}

TEST(RelocationLane, TokenTravelsFadesAndHoldsStillUnderReducedMotion) {
    // Under reduced motion the time given, 1.3, makes no difference. A resting place of 100 in a
    // strip of 226 leaves 26 for the token: (226 - 26) / 2 = 100.
    const auto still = RelocationLane::geometry(1.3, 226, true);
    EXPECT_DOUBLE_EQ(still.tokenX, 100) << "the middle of the strip";
    EXPECT_DOUBLE_EQ(still.tokenOpacity, 1);
    EXPECT_DOUBLE_EQ(still.dashOffset, 0);
    // A strip of 20 has no room for the token to travel, so its position stops at 0 and does not
    // turn negative.
    EXPECT_DOUBLE_EQ(RelocationLane::geometry(1.2, 20, false).tokenX, 0) << "narrower than the token";
    EXPECT_DOUBLE_EQ(RelocationLane::geometry(0, 226, false).tokenOpacity, 0);
    // One pass takes 2.4. At 95% of it 0.05 is left, and with a fade over the last 0.12 the
    // opacity is 0.05 / 0.12, about 0.42. The start of a pass is fully transparent and its middle
    // fully opaque.
    EXPECT_NEAR(RelocationLane::geometry(2.4 * 0.95, 226, false).tokenOpacity, 0.05 / 0.12, 1e-9);
    EXPECT_DOUBLE_EQ(RelocationLane::geometry(2.4 * 0.5, 226, false).tokenOpacity, 1);
    EXPECT_DOUBLE_EQ(RelocationLane::geometry(0.3, 226, false).dashOffset, 6);
}

// The drive menu opens inside the screen from a button at its right edge, and stays inside when the drives are
// listed again with longer rows while it is open.
TEST(RelocationView, TheDriveMenuOpensInsideTheScreen) {
    RelocationDriveArea area({.select = [](const RelocationDrive&) {}, .recheck = [] {}});
    const QRect screen = area.screen()->availableGeometry();
    area.resize(500, 80);
    // `QRect::right()` is the last column inside, one less than left plus width, hence the + 1 to
    // sit flush with the edge. On a screen with columns 0 to 1919 the area starts at 1919 + 1 -
    // 500 = 1420.
    area.move(screen.right() + 1 - area.width(), screen.top() + 40);
    // The volume is the same on each call and the reason alone differs, so the second update lists
    // the same drive again with a longer row.
    const auto drive = [](std::string reason) {
        return RelocationDrive{.volumeID = "ext4:1:/dev/loop7",
                               .url = FileURL("/media/Archive SSD"),
                               .name = "Archive SSD",
                               .format = RelocationFormat::apfs,
                               .formatName = "ext4",
                               .available = 0,
                               .total = 0,
                               .blockedReason = std::move(reason)};
    };
    area.update({drive("This drive is read-only.")}, std::nullopt);
    area.show();
    test::processEvents();
    QTest::mouseClick(area.menuButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return area.menu()->isVisible(); }));
    test::processEvents();
    EXPECT_TRUE(screen.contains(area.menu()->geometry()))
        << "menu at " << area.menu()->x() << "+" << area.menu()->width() << ", screen to " << screen.right();
    // Kept to prove that the second listing really widens the menu. Without that growth, the last
    // check would say nothing about a menu that has to shift to stay inside.
    const int opened = area.menu()->width();
    area.update({drive(std::string(RelocationEligibility::noIdentityText))}, std::nullopt);
    test::processEvents();
    ASSERT_TRUE(area.menu()->isVisible());
    EXPECT_GT(area.menu()->width(), opened);
    EXPECT_TRUE(screen.contains(area.menu()->geometry()))
        << "menu at " << area.menu()->x() << "+" << area.menu()->width() << ", screen to " << screen.right();
    area.menu()->close();
}

// A record made in memory, with paths that do not exist, so a test needs neither a drive nor a
// finished move. Status and phase are taken as given and not compared with each other, which lets
// a caller build pairs such as a missing drive on a returned move.
RelocationRecord fixtureRecord(RelocationStatus status, RelocationPhase phase = RelocationPhase::active) {
    RelocationJournal journal;
    journal.id = Uuid::random();
    journal.name = "Movies";
    journal.source = FileURL("/nonexistent/home/Movies");
    journal.destination = FileURL("/nonexistent/drive/Movies");
    journal.backup = FileURL("/nonexistent/home/.Movies-backup");
    journal.destinationVolumeName = "T7";
    journal.bytes = 3'000'000'000;
    journal.phase = phase;
    return {journal, std::move(status)};
}

TEST(RelocationView, MovedItemRowsFollowTheirStatusAndTheBusyFlag) {
    Screen s;
    RelocationView& view = *s.view;
    EXPECT_TRUE(view.movedItems()->emptyState()->isVisibleTo(view.movedItems()));
    EXPECT_TRUE(view.movedItems()->countText().isEmpty());

    using Kind = RelocationStatus::Kind;
    // Set directly, so the rows show these statuses as they stand. The checks below go by index
    // and depend on this order.
    s.records().records = std::vector<RelocationRecord>{
        fixtureRecord(RelocationStatus::of(Kind::readyToConfirm)),
        fixtureRecord(RelocationStatus::of(Kind::driveMissing), RelocationPhase::returned),
        fixtureRecord(RelocationStatus::backOnMac(true, true)),
        fixtureRecord(RelocationStatus::of(Kind::cancelled)),
    };
    test::processEvents();
    const auto& rows = view.movedItems()->rows();
    EXPECT_EQ(view.movedItems()->countText(), QStringLiteral("4"));
    // The count text gives the number of records, while the list of rows is checked just for being
    // long enough to index.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0]->buttons().size(), 3u);
    EXPECT_TRUE(rows[1]->buttons().empty()) << "no undo once the move is no longer active";
    // The drive's name comes from the journal, since a drive that is not connected cannot supply
    // one.
    EXPECT_EQ(rows[1]->problem(), QStringLiteral("Connect \u201CT7\u201D to open it."));
    EXPECT_EQ(rows[2]->buttons().size(), 3u);
    EXPECT_EQ(rows[3]->chipText(), QStringLiteral("Cancelled"));
    EXPECT_TRUE(rows[3]->problem().isEmpty());

    // Nothing exists at the fixture's paths: the menu offers only the details, which work while busy.
    std::optional<QStringList> titles;
    // The entries arrive later through the executor, because finding out which ones apply means
    // looking at the disk. The optional tells "not answered yet" from an empty menu.
    rows[0]->menuEntries([&](const QStringList& built) { titles = built; });
    ASSERT_TRUE(test::waitUntil([&] {
        s.bench.h.executor.runPending();
        return titles.has_value();
    }));
    EXPECT_EQ(*titles, QStringList{QStringLiteral("Details")});
    // Set by hand, with no operation running, to see what the flag alone does to the rows. It is
    // cleared again below, because the free button is clicked next and has to be enabled.
    s.operations().busy = true;
    test::processEvents();
    EXPECT_FALSE(rows[0]->buttons()[0]->isEnabled() && rows[0]->buttons()[0]->isEnabledTo(rows[0]));
    rows[0]->triggerMenuEntry(QStringLiteral("Details"));
    ASSERT_TRUE(test::waitUntil([&] {
        s.bench.h.executor.runPending();
        return view.details().has_value();
    }));
    EXPECT_EQ(view.details()->name, "Movies");
    view.closeDetails();
    s.operations().busy = false;
    test::processEvents();

    // "It works — free" asks first and names the original kept on this computer.
    s.answer = false;
    // The first button of a row that is ready to confirm is the one that frees. The answer is no,
    // so the question is all that happens here.
    rows[0]->buttons()[0]->click();
    EXPECT_EQ(s.dialogs.back(), "Remove the original of \u201CMovies\u201D from this Mac?");
    EXPECT_EQ(s.dialogOwners.back(), nullptr) << "without a task sheet, on the window";

    // In the narrowest window at the larger text size a row's buttons go one below another rather than be cut.
    Environment::setTextScale(&s.window, 1.3);
    s.window.resize(1040 - 216, 820);
    test::processEvents();
    // Measured against the viewport, the part of the scroll area that shows rows, so a button
    // running past its right edge counts as cut.
    const QWidget* shown = view.movedItems()->findChild<QScrollArea*>()->viewport();
    for (const QAbstractButton* button : rows[0]->buttons()) {
        // Two ways to fail: a button squeezed below the width its text needs, or one at full width
        // that reaches beyond the visible part.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        EXPECT_LE(button->mapTo(shown, QPoint(button->width(), 0)).x(), shown->width()) << button->text().toStdString();
    }
    // The search field's hint and typing grow with the texts around it.
    const auto* search = s.view->findChild<QLineEdit*>(QStringLiteral("relocationSearch"));
    ASSERT_NE(search, nullptr);
    // 12 times 1.3 is 15.6, rounded to 16. Going back to 1.0 must give exactly 12 again, so the
    // size has to be worked out from the base and not from the size last shown.
    EXPECT_EQ(search->font().pixelSize(), 16);
    Environment::setTextScale(&s.window, 1.0);
    EXPECT_EQ(search->font().pixelSize(), 12);
}

TEST(RelocationScreenshots, ScreenAndSheetsInLightAndDark) {
    // Each scheme gets a screen of its own, so the first picture is again taken with no items,
    // records or notice.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Screen s;
        Environment::setColorScheme(&s.window, scheme);
        test::processEvents();
        shoot(&s.window, QStringLiteral("screen-empty"), scheme);
        using Kind = RelocationStatus::Kind;
        RelocationItem app{FileURL("/Applications/Editor.app"), {}, 812'000'000, false};
        app.candidate = {app.url, RelocationKind::app, "Editor.app", std::nullopt, std::nullopt, {}};
        RelocationItem running{FileURL("/Applications/Player.app"), {}, 402'000'000, true};
        running.candidate = {running.url, RelocationKind::app, "Player.app", std::nullopt, std::nullopt, {}};
        s.candidates().apps = std::vector<RelocationItem>{app, running};
        s.records().records = std::vector<RelocationRecord>{fixtureRecord(RelocationStatus::of(Kind::readyToConfirm)),
                                                            fixtureRecord(RelocationStatus::of(Kind::onDrive))};
        // Brings up the notice, so that it is part of the "screen" picture and can be measured
        // below.
        s.records().message = std::string("Editor didn\u2019t open.");
        test::processEvents();
        shoot(&s.window, QStringLiteral("screen"), scheme);
        QWidget* banner = s.view->banner();
        for (auto* button : banner->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() != QStringLiteral("Dismiss message")) continue;
            // Both centres are compared in the notice's own coordinates. One pixel of difference
            // is allowed, as the centre of an even height falls between two pixels.
            EXPECT_NEAR(button->mapTo(banner, button->rect().center()).y(), banner->rect().center().y(), 1)
                << "the dismiss button sits centred on the notice";
        }
        const auto* guides = s.view->findChild<SorvelLinkButton*>(QStringLiteral("relocationGuides"));
        ASSERT_TRUE(guides);
        EXPECT_EQ(guides->symbol(), "questionmark.circle");

        const std::vector<RelocationConfirmItem> items = {
            {"/h/Movies", "Movies", RelocationKind::folder, 2'400'000'000, {"Some files are in use."}},
            {"/A/Editor.app", "Editor", RelocationKind::app, 812'000'000, {}}};
        RelocationConfirmSheet confirm(items, {"T7", 500'000'000'000, 1'000'000'000'000}, true, {[] {}, [] {}, [] {}});
        // This sheet stands on its own, outside the screen's window, so it inherits neither the
        // scheme nor reduced motion from there. The same goes for the widgets built below.
        Environment::setColorScheme(&confirm, scheme);
        Environment::setReduceMotion(&confirm, true);
        confirm.adjustSize();
        confirm.show();
        shoot(&confirm, QStringLiteral("confirm"), scheme);

        RelocationTask task;
        task.drive = "T7";
        task.names = {"Movies", "Editor"};
        task.kinds = {RelocationKind::folder, RelocationKind::app};
        // 1.2 of 2.4 billion bytes: the picture shows a copy that is half done.
        task.progress = {RelocationProgress::Stage::copying, 1'200'000'000, 2'400'000'000, {}};
        RelocationTaskSheet sheet({[] {}, [](const auto&) {}, [](const auto&) {}, [](const auto&) {}, [] {}, [] {}},
                                  {});
        Environment::setColorScheme(&sheet, scheme);
        Environment::setReduceMotion(&sheet, true);
        // One sheet is taken through all the task's states by updating it, as in the app. Its size
        // is adjusted after each update, because the states need different heights.
        sheet.update(task, {}, false);
        sheet.adjustSize();
        sheet.show();
        shoot(&sheet, QStringLiteral("task-running"), scheme);

        // The same id ties together the outcome, the list of opened items and the ids given to the
        // sheet, so they all have to use this one value.
        const RelocationMovedItem movies{
            Uuid::random(), "Movies", RelocationKind::folder, 2'400'000'000, FileURL("/home/u/Movies"), "T7"};
        task.finished = true;
        // One item moved and one failed, so the check view has to show both kinds of result side
        // by side.
        task.outcomes = {{"Movies", RelocationTask::Moved{movies}}, {"Editor", RelocationTask::Failed{"It is open."}}};
        task.opened = {movies.id};
        sheet.update(task, {movies.id}, false);
        sheet.adjustSize();
        shoot(&sheet, QStringLiteral("task-check"), scheme);
        task.after = RelocationTask::After::freed(2'400'000'000);
        sheet.update(task, {}, false);
        sheet.adjustSize();
        shoot(&sheet, QStringLiteral("task-freed"), scheme);
        task.outcomes = {{"Movies", RelocationTask::Failed{"The drive is full."}},
                         {"Editor", RelocationTask::Cancelled{}}};
        // Cleared because the task still carries the freed state from the picture before, which
        // does not go with a task that moved nothing.
        task.after = {};
        sheet.update(task, {}, false);
        sheet.adjustSize();
        shoot(&sheet, QStringLiteral("task-nothing-moved"), scheme);

        auto journal = fixtureRecord(RelocationStatus::of(Kind::needsRecovery)).journal;
        journal.error = "The copy stopped: the drive is full.";
        journal.warnings = {"Some files are in use."};
        // The same id as the drive's below, which is how the details find the connected drive and
        // its format.
        journal.destinationVolume = "t7-volume";
        RelocationDrive drive;
        drive.volumeID = "t7-volume";
        drive.formatName = "ext4";
        // The widget comes back without a parent, so the pointer here owns it and deletes it at
        // the end of the round.
        std::unique_ptr<QWidget> details(relocationRecordDetails(
            journal, {drive}, [] {}, [] {}));
        std::unique_ptr<QWidget> hints(relocationStorageHints([](const std::string&) {}, [] {}));
        for (const auto& [widget, name] : {std::pair{details.get(), "details"}, std::pair{hints.get(), "guides"}}) {
            Environment::setColorScheme(widget, scheme);
            widget->adjustSize();
            // The height of wrapped text depends on the width, so the width is settled first and
            // the height then worked out for it; otherwise the last lines could be cut from the
            // picture.
            widget->resize(widget->width(), widget->heightForWidth(widget->width()));
            widget->show();
            shoot(widget, QString::fromLatin1(name), scheme);
        }
        // The drive above was given no name, so "T7" comes from the journal, while "ext4" comes
        // from the drive with the matching volume.
        EXPECT_TRUE(shows(details.get(), QStringLiteral("On \u201CT7\u201D (ext4)")));
    }
}

}  // namespace relocation_view_tests
}  // namespace sorvel
