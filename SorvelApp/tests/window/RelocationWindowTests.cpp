// What a person meets of "Move to SSD" in a real window, on a loop-mounted drive (root only): the window
// manager's close leaves a running move's sheet where it is, and closes it once the move has ended; on a desktop
// with no program for folders the check says how to free the original all the same, and that way works.
#include "SorvelApp/tests/window/RealWindow.h"
#include "SorvelScanner/RelocationEngine/tests/LoopDrive.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

// A drive whose file system holds every write until it is thawed, as a slow drive would: the move waits in its
// copy for as long as the test needs. Thawed again on every path, before the program is stopped.
class FrozenDrive {
public:
    explicit FrozenDrive(std::string mountPoint) : mountPoint_(std::move(mountPoint)) {}
    ~FrozenDrive() { thaw(); }
    FrozenDrive(const FrozenDrive&) = delete;
    FrozenDrive& operator=(const FrozenDrive&) = delete;
    bool freeze() { return frozen_ = testing::runQuietly("fsfreeze -f '" + mountPoint_ + "'"); }
    void thaw() {
        if (frozen_) testing::runQuietly("fsfreeze -u '" + mountPoint_ + "'");
        frozen_ = false;
    }

private:
    std::string mountPoint_;
    bool frozen_ = false;
};

// The program on a home with a folder to move and a loop-mounted drive (root only); the drive goes after the program.
class MoveToSSDWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealDisplay::shared().unavailableReason().empty())
            GTEST_SKIP() << RealDisplay::shared().unavailableReason();
        drive_.emplace(testing::LoopDrive::Format::ext4, "WindowDrive");
        if (drive_->empty()) GTEST_SKIP() << "needs root and loop devices for a drive";
        const std::string id = driveIdentity(drive_->path());
        ASSERT_FALSE(id.empty());
        app_ = std::make_unique<RunningApp>(
            LaunchOptions{.prepareHome = [id](const auto& home) { fillMoveToSSDHome(home, id); }});
    }

    // Ticks Projects on "Move to SSD" and confirms up to the move's last button, "Move to WindowDrive", with the
    // backup's box ticked.
    void prepareMoveOfProjects() const;

    std::optional<testing::LoopDrive> drive_;
    std::unique_ptr<RunningApp> app_;
};

void MoveToSSDWindow::prepareMoveOfProjects() const {
    const RunningApp& app = *app_;
    ASSERT_TRUE(openMoveToSSD(app));
    app.click(*app.waitFor(QStringLiteral("Folders"), {}, 10s));
    const auto row = app.waitFor(QStringLiteral("Projects"), {}, 20s);
    ASSERT_TRUE(row);
    ASSERT_TRUE(app.waitForPrefix(QStringLiteral("Move to \u201CWindowDrive\u201D"), 10s));
    app.click(*row);
    const auto move = app.waitFor(QStringLiteral("Move 1 item to \u201CWindowDrive\u201D"), {}, 20s);
    ASSERT_TRUE(move) << "the folder is measured and ticked";
    app.click(*move);
    ASSERT_TRUE(app.waitFor(QStringLiteral("Move to WindowDrive"), {}, 10s));
    std::optional<ProbedWidget> tick;
    for (const auto& widget : app.ofKind(QStringLiteral("sorvel::PlainButton")))
        if (widget.name.contains(QStringLiteral("backup"))) tick = widget;
    ASSERT_TRUE(tick);
    app.click(*tick);
}

TEST_F(MoveToSSDWindow, TheWindowManagersCloseLeavesARunningMoveOnScreen) {
    const RunningApp& app = *app_;
    // Declared after the program: thawed before the program is stopped, which a write held by the freeze would block.
    FrozenDrive frozen(drive_->path());

    prepareMoveOfProjects();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(frozen.freeze());
    app.click(*app.waitFor(QStringLiteral("Move to WindowDrive"), {}, 10s));

    const QString stop = QStringLiteral("Stop and keep the original");
    const auto running = app.waitFor(stop, {}, 20s);
    ASSERT_TRUE(running) << "the running move's sheet";
    // The sheet is the active window, as after any click on it; then the window manager's close.
    app.click(*app.waitForPrefix(QStringLiteral("Moving Projects")));
    app.key("alt+F4");
    EXPECT_FALSE(app.waitUntilGone(stop, {}, 3s)) << "closed while the move runs";
    keep(app.photograph(), "ssd-alt-f4-while-moving");

    frozen.thaw();
    const auto open = app.waitFor(QStringLiteral("Open Projects"), {}, 60s);
    ASSERT_TRUE(open) << "the move's result, on the sheet that stayed";
    keep(app.photograph(), "ssd-alt-f4-result");
    // Ended: the same close now dismisses the sheet, and the move waits in Moved items.
    app.click(*app.waitForPrefix(QStringLiteral("Moving to")));
    app.key("alt+F4");
    EXPECT_TRUE(app.waitUntilGone(QStringLiteral("Open Projects"), {}, 10s));
    EXPECT_TRUE(app.waitFor(QStringLiteral("Undo"), {}, 10s)) << "the moved item's row";
    EXPECT_TRUE(app.running()) << "the program itself stays";
}

// This display has no program that opens folders, so the task sheet's check can never pass: its notice says where
// the folder is and the way that needs no open, which leads to the original's removal.
TEST_F(MoveToSSDWindow, WithNoProgramForFoldersTheCheckSaysHowToFreeTheOriginal) {
    const RunningApp& app = *app_;

    prepareMoveOfProjects();
    if (HasFatalFailure()) return;
    app.click(*app.waitFor(QStringLiteral("Move to WindowDrive"), {}, 10s));
    ASSERT_TRUE(app.waitFor(QStringLiteral("Open Projects"), {}, 60s)) << "the check view of the finished move";
    const auto open = app.waitUntilSettled(QStringLiteral("Open Projects"));
    ASSERT_TRUE(open);
    app.click(*open);

    const auto notice = app.waitForPrefix(QStringLiteral("\u201CProjects\u201D didn't open."), 10s);
    ASSERT_TRUE(notice) << "the sheet says the open failed";
    EXPECT_TRUE(notice->name.contains(QString::fromStdString((app.home() / "Projects").string())))
        << notice->name.toStdString();
    EXPECT_TRUE(notice->name.endsWith(QStringLiteral("choose Decide later and free it in Moved items.")))
        << notice->name.toStdString();
    std::this_thread::sleep_for(1500ms);
    keep(app.photograph(), "ssd-no-folder-program-notice");

    app.click(*app.waitFor(QStringLiteral("Decide later"), {}, 10s));
    ASSERT_TRUE(app.waitUntilGone(QStringLiteral("Decide later"), {}, 10s));
    const auto free = app.waitForPrefix(QStringLiteral("It works \u2014 free "), 20s);
    ASSERT_TRUE(free) << "the moved item's own way to free it";
    app.click(*free);
    EXPECT_TRUE(app.waitFor(QStringLiteral("Remove the original of \u201CProjects\u201D from this Mac?"), {}, 10s))
        << "the removal's confirmation, reached without an open";
    std::this_thread::sleep_for(1s);
    keep(app.photograph(), "ssd-no-folder-program-free");
    app.key("Escape");

    // From Moved items the same failure points at the row's own button.
    ASSERT_TRUE(app.waitUntilGone(QStringLiteral("Remove original"), {}, 10s));
    app.click(*app.waitFor(QStringLiteral("Open"), {}, 10s));
    const auto message = app.waitForPrefix(QStringLiteral("\u201CProjects\u201D didn't open."), 10s);
    ASSERT_TRUE(message) << "Moved items says the open failed";
    EXPECT_TRUE(message->name.endsWith(QStringLiteral("choose \u201CIt works \u2014 free 200 KB\u201D.")))
        << message->name.toStdString();
    std::this_thread::sleep_for(1s);
    keep(app.photograph(), "ssd-no-folder-program-moved-items");
}

}  // namespace
}  // namespace sorvel::real_window
