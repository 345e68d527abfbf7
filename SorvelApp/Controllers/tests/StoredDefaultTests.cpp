// A stored setting read as its type and published only when what it reads changes.
#include "SorvelApp/Controllers/StoredDefault.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(StoredDefault, AValueOfAnotherTypeReadsAsTheFallback) {
    struct Case {
        PropertyListValue stored;
        bool asBool;
        std::string asText;
        std::int64_t asNumber;
    };
    const Case cases[] = {
        {PropertyListValue(true), true, "fallback", 5},
        {PropertyListValue("YES"), false, "YES", 5},
        {PropertyListValue(1), false, "fallback", 1},
        {PropertyListValue(2.5), false, "fallback", 5},
        {PropertyListValue(PropertyListValue::Array{}), false, "fallback", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StoredDefault<bool>::decode(c.stored, false), c.asBool);
        EXPECT_EQ(StoredDefault<std::string>::decode(c.stored, "fallback"), c.asText);
        EXPECT_EQ(StoredDefault<std::int64_t>::decode(c.stored, 5), c.asNumber);
    }
    EXPECT_EQ(StoredDefault<std::string>::decode(std::nullopt, "fallback"), "fallback");
}

TEST(StoredDefault, PublishesRealChangesWhoeverWroteThem) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    QueuedExecutor executor;
    StoredDefault<std::string> appearance(defaults, "appearance", "system", executor);
    std::vector<std::string> published;
    auto subscription = appearance.value.observeChanges([&](const std::string& v) { published.push_back(v); });

    appearance.set("dark");
    defaults.set("appearance", "dark");  // the same value again
    defaults.set("density", "compact");  // another key
    executor.runPending();
    EXPECT_EQ(published, std::vector<std::string>{"dark"});

    // Written elsewhere: read again on the main thread.
    defaults.set("appearance", "light");
    EXPECT_EQ(published.size(), 1u);
    executor.runPending();
    EXPECT_EQ(published, (std::vector<std::string>{"dark", "light"}));
    // A value of another type is the fallback, which is a change too.
    defaults.set("appearance", 3);
    executor.runPending();
    EXPECT_EQ(appearance.get(), "system");
    defaults.removeObject("appearance");
    executor.runPending();
    EXPECT_EQ(published, (std::vector<std::string>{"dark", "light", "system"}));
}

TEST(StoredDefault, WorkPostedAfterItWentDoesNothing) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    QueuedExecutor executor;
    {
        StoredDefault<bool> setting(defaults, "flag", false, executor);
        defaults.set("flag", true);
    }
    EXPECT_EQ(executor.runPending(), 1u);
}

}  // namespace
}  // namespace sorvel
