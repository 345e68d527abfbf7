#include "platform/Published.h"
#include "platform/PublishedView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace sorvel {
namespace {

TEST(Published, DeliversCurrentValueThenEveryAssignmentUntilCancelled) {
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.subscribe([&](int v) { seen.push_back(v); });
    value = 2;
    value = 2;  // equal values are published too
    subscription.reset();
    value = 3;
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
}

TEST(PublishedView, ReadsAndFollowsTheOwnersValue) {
    Published<int> value(1);
    const PublishedView<int> view(value);
    std::vector<int> seen;
    auto all = view.subscribe([&](int v) { seen.push_back(v); });
    std::vector<int> later;
    auto changes = view.observeChanges([&](int v) { later.push_back(v); });
    value = 2;
    EXPECT_EQ(*view, 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(later, (std::vector<int>{2}));
}

TEST(Published, ExchangeAndModifyNotifyTheNewValue) {
    Published<std::vector<int>> value(std::vector<int>{1, 2});
    std::vector<std::size_t> seen;
    auto subscription = value.observeChanges([&](const std::vector<int>& v) { seen.push_back(v.size()); });
    const std::vector<int> old = value.exchange({3});
    EXPECT_EQ(old, (std::vector<int>{1, 2}));
    EXPECT_EQ(value.get(), std::vector<int>{3});
    EXPECT_EQ(seen, std::vector<std::size_t>{1});
    value.modify([](std::vector<int>& v) { v.push_back(4); });
    EXPECT_EQ(value.get(), (std::vector<int>{3, 4}));
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
}

TEST(Published, ObserverMayCancelAnotherDuringDelivery) {
    Published<int> value;
    std::optional<Subscription> second;
    std::vector<int> seen;
    auto first = value.observeChanges([&](int) { second.reset(); });
    second.emplace(value.observeChanges([&](int v) { seen.push_back(v); }));
    value = 5;
    EXPECT_TRUE(seen.empty());
}

TEST(Published, SubscriptionOutlivingTheValueIsHarmless) {
    Subscription subscription;
    {
        Published<int> value;
        subscription = value.observeChanges([](int) {});
    }
    subscription.reset();
}

}  // namespace
}  // namespace sorvel
