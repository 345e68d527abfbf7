#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

TEST(UserDefaultBinding, AChangeOfTheKeyRendersWhatReadsItOnTheMainThread) {
    QTemporaryDir folder;
    UserDefaults defaults("local.sorvel.test", FileURL(folder.path().toStdString(), true));
    QObject owner;
    std::vector<std::optional<std::string>> seen;
    std::vector<bool> onMainThread;
    UserDefaultBinding::bind(&owner, defaults, "appearance", [&](const UserDefaultBinding& binding) {
        seen.push_back(binding.stringValue());
        onMainThread.push_back(QThread::currentThread() == owner.thread());
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::nullopt);

    defaults.set("appearance", "dark");
    defaults.set("textSize", "large");  // another key: not heard
    std::thread writer([&] { defaults.set("appearance", "light"); });
    writer.join();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    test::processEvents();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], "dark");
    EXPECT_EQ(seen[2], "light");
    for (bool main : onMainThread) EXPECT_TRUE(main);
}

TEST(UserDefaultBinding, TypedReadsWithFallbacks) {
    QTemporaryDir folder;
    UserDefaults defaults("local.sorvel.test", FileURL(folder.path().toStdString(), true));
    UserDefaultBinding flag(defaults, "sorvelToolsExpanded");
    EXPECT_TRUE(flag.boolValue(true));
    defaults.set("sorvelToolsExpanded", false);
    EXPECT_FALSE(flag.boolValue(true));
    UserDefaultBinding number(defaults, "reminderHour");
    EXPECT_EQ(number.integerValue(9), 9);
    defaults.set("reminderHour", 18);
    EXPECT_EQ(number.integerValue(9), 18);
}

}  // namespace
}  // namespace sorvel
