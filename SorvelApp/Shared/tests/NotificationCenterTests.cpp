// Delivery on the application's main thread; the rest of the centre is tested without Qt, in Logic/tests/.
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

using namespace Notifications;

TEST(NotificationCenter, DeliversOnTheMainThreadInPostingOrder) {
    NotificationCenter center{QtMainThreadExecutor::shared()};
    std::vector<std::string> received;
    std::vector<bool> onMainThread;
    auto navigate = center.observe<Navigate>([&](const Navigate& note) {
        received.push_back(note.target);
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });
    auto command = center.observe<HomeScan>([&](const HomeScan& note) {
        received.push_back("command:" + std::string(HomeScanCommands::rawValue(note.command)));
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });

    center.post(Navigate{"overview"});
    center.post(HomeScan{HomeScanCommand::start});
    // Queued: nothing arrives while the poster is still running.
    EXPECT_TRUE(received.empty());
    std::thread worker([&] { center.post(Navigate{"history"}); });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<std::string>{"overview", "command:start", "history"}));
    EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
}

}  // namespace
}  // namespace sorvel
