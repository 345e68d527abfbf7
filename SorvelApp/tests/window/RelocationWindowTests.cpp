// What a person meets of "Move to SSD" in a real window, on a loop-mounted drive (root only): the window
// manager's close leaves a running move's sheet where it is, and closes it once the move has ended.
#include "SorvelApp/tests/window/RealWindow.h"
#include "SorvelScanner/RelocationEngine/tests/LoopDrive.h"

#include <gtest/gtest.h>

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

TEST(MoveToSSDWindow, TheWindowManagersCloseLeavesARunningMoveOnScreen) {
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    testing::LoopDrive drive(testing::LoopDrive::Format::ext4, "WindowDrive");
    if (drive.empty()) GTEST_SKIP() << "needs root and loop devices for a drive";
    const std::string id = driveIdentity(drive.path());
    ASSERT_FALSE(id.empty());
    RunningApp app(LaunchOptions{.prepareHome = [&](const auto& home) { fillMoveToSSDHome(home, id); }});
    // Declared after the program: thawed before the program is stopped, which a write held by the freeze would block.
    FrozenDrive frozen(drive.path());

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

}  // namespace
}  // namespace sorvel::real_window
