// The small services of the frame: the input-modality monitor, the sidebar's scroll indicators and the
// storage status store, and the folder the menu bar's Trash shortcut opens.
#include "SorvelApp/Frame/MenuBarWiring.h"
#include "SorvelApp/Frame/SidebarScrollIndicators.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Frame/StorageGauge.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/UserDirectories.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace sorvel {
namespace {

TEST(SorvelInputModality, KeyPressesCountButModifiersAloneDoNot) {
    SorvelInputModality modality;
    EXPECT_FALSE(modality.lastWasKeyboard());
    QWidget target;
    struct Step {
        QEvent* event;
        bool expected;
    };
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    const Step steps[] = {{&tab, true},    {&release, true}, {&move, true},
                          {&press, false}, {&shift, false},  {&tab, true}};
    for (const Step& step : steps) {
        // Through the application, as every event goes: the monitor only watches and passes it on.
        QCoreApplication::sendEvent(&target, step.event);
        EXPECT_EQ(modality.lastWasKeyboard(), step.expected);
    }
}

TEST(SidebarScrollIndicators, KeepsTheBarsOffAndGivesTheSettingsBack) {
    QScrollArea area;
    auto* content = new QLabel(QStringLiteral("content"));
    content->setMinimumSize(400, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.show();
    test::processEvents();

    SidebarScrollIndicators indicators;
    indicators.attach(&area);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    test::processEvents();
    EXPECT_FALSE(area.verticalScrollBar()->isVisible());

    // Something turns a bar on again: it goes off again.
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    test::processEvents();
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // Another area: the first gets its own settings back first.
    QScrollArea other;
    indicators.attach(&other);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(indicators.managed(), &other);
    indicators.dismantle();
    EXPECT_EQ(other.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(indicators.managed(), nullptr);
    indicators.dismantle();  // nothing managed: nothing written
}

// A store whose reads wait until the test runs them, with a short follow-up.
struct StoreHarness {
    NotificationCenter center{QtMainThreadExecutor::shared()};
    std::vector<std::function<void()>> reads;
    std::vector<std::string> readPaths;
    std::int64_t free = 500;
    SorvelStorageStatusStore store{center,
                                   [this](const FileURL& location) -> std::optional<SorvelStorageStatus> {
                                       return SorvelStorageStatus{location.lastPathComponent(), 1000, free};
                                   },
                                   nullptr, [this](std::function<void()> job) { reads.push_back(std::move(job)); },
                                   std::chrono::milliseconds(200)};
    // Lets the queued drain start, then runs the oldest read and delivers it.
    bool runRead() {
        test::processEvents();
        if (reads.empty()) return false;
        auto job = std::move(reads.front());
        reads.erase(reads.begin());
        job();
        test::processEvents();
        return true;
    }
};

TEST(SorvelStorageStatusStore, ReadsOneVolumeAtATimeAndFoldsRequestsIntoOneMoreRead) {
    StoreHarness h;
    for (int i = 0; i < 3; ++i) h.store.refresh(FileURL("/data", true));
    EXPECT_FALSE(h.store.status.get());
    ASSERT_TRUE(h.runRead());
    EXPECT_FALSE(h.runRead()) << "requests before the read began fold into it";
    EXPECT_EQ(h.store.status.get(), (SorvelStorageStatus{"data", 1000, 500}));

    // During a read: the same location keeps its status until the next read publishes; one more read follows.
    h.store.refresh(FileURL("/data", true));
    test::processEvents();
    ASSERT_EQ(h.reads.size(), 1u);
    for (int i = 0; i < 5; ++i) h.store.refresh(FileURL("/data", true));
    EXPECT_TRUE(h.store.status.get());
    ASSERT_TRUE(h.runRead());
    ASSERT_TRUE(h.runRead());
    EXPECT_FALSE(h.runRead());

    // Another location during a read clears the status at once and drops the older read's result.
    h.store.refresh(FileURL("/data", true));
    test::processEvents();
    h.store.refresh(FileURL("/backup", true));
    EXPECT_FALSE(h.store.status.get());
    ASSERT_TRUE(h.runRead());
    EXPECT_FALSE(h.store.status.get()) << "the read of /data is dropped";
    ASSERT_TRUE(h.runRead());
    EXPECT_EQ(h.store.status.get()->volumeName, "backup");
}

TEST(SorvelStorageStatusStore, AStorageChangeReadsAtOnceAndOnceMoreASecondLater) {
    StoreHarness h;
    h.center.post(Notifications::StorageChanged{});
    test::processEvents();
    EXPECT_FALSE(h.runRead()) << "nothing asked for yet";

    h.store.refresh(FileURL("/data", true));
    ASSERT_TRUE(h.runRead());
    h.free = 100;
    h.center.post(Notifications::StorageChanged{});
    test::processEvents();
    ASSERT_TRUE(h.runRead());
    EXPECT_EQ(h.store.status.get()->free, 100);
    h.free = 50;
    EXPECT_TRUE(test::waitUntil([&] { return !h.reads.empty(); }, 2000)) << "the follow-up";
    ASSERT_TRUE(h.runRead());
    EXPECT_EQ(h.store.status.get()->free, 50);

    // A new location before the follow-up wakes: it reads nothing.
    h.center.post(Notifications::StorageChanged{});
    test::processEvents();
    ASSERT_TRUE(h.runRead());
    h.store.refresh(FileURL("/backup", true));
    ASSERT_TRUE(h.runRead());
    test::waitUntil([] { return false; }, 400);
    EXPECT_TRUE(h.reads.empty());
}

TEST(SorvelStorageStatusStore, TheRealReaderDescribesTheHomeVolume) {
    const auto status = SorvelStorageStatusStore::readVolume(homeDirectory());
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->volumeName.empty());
    EXPECT_GT(status->total, 0);
    EXPECT_GE(status->free, 0);
    EXPECT_FALSE(SorvelStorageStatusStore::readVolume(FileURL("/no/such/place/at/all", true)));
}

// The menu bar's Trash shortcut opens the trash cleanups fill, wherever the desktop keeps its data.
TEST(MenuBarWiring, TheTrashShortcutOpensTheHomeTrashCleanupsFill) {
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/srv/desk/data", 1);
    EXPECT_EQ(MenuBarWiring::trashFilesFolder(), "/srv/desk/data/Trash/files");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(MenuBarWiring::trashFilesFolder(), homeDirectory().path + "/.local/share/Trash/files");
    if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
}

TEST(StorageGauge, FractionTintAndTexts) {
    EXPECT_DOUBLE_EQ(StorageGauge::usedFraction(1000, 250), 0.75);
    EXPECT_DOUBLE_EQ(StorageGauge::usedFraction(1000, 2000), 0.0);
    EXPECT_DOUBLE_EQ(StorageGauge::usedFraction(1000, -5), 1.0);
    EXPECT_FALSE(StorageGauge::isLow(1000, 100));
    EXPECT_TRUE(StorageGauge::isLow(1000, 99));
    EXPECT_EQ(StorageGauge::freeText(245'300'000'000), QStringLiteral("245.3 GB free"));
    EXPECT_EQ(StorageGauge::accessibilityLabel(2'000'000'000'000, 245'300'000'000),
              QStringLiteral("245.3 GB available of 2 TB"));
}

}  // namespace
}  // namespace sorvel
