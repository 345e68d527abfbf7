#include "platform/Published.h"
#include "platform/PublishedView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

TEST(Published, DeliversCurrentValueThenEveryChangeUntilCancelled) {
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.subscribe([&](int v) { seen.push_back(v); });
    value = 2;
    value = 2;  // an equal value tells no one
    value.set(1);
    subscription.reset();
    value = 3;
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
}

// Not comparable: every assignment counts as a change.
struct Opaque {
    int figure = 0;
};

TEST(Published, EqualValuesNotifyNothingWhereTheTypeCompares) {
    Published<std::optional<std::string>> label;
    int labels = 0;
    auto onLabel = label.observeChanges([&](const auto&) { ++labels; });
    for (const char* each : {"Copying", "Copying", "Copying", "Verifying", "Verifying"}) label = std::string(each);
    label = std::nullopt;
    label = std::nullopt;
    EXPECT_EQ(labels, 3);

    // An equal value handed to exchange comes back as it went, and the kept value is untouched.
    Published<std::vector<int>> list(std::vector<int>{1, 2});
    int lists = 0;
    auto onList = list.observeChanges([&](const auto&) { ++lists; });
    const int* kept = list.get().data();
    EXPECT_EQ(list.exchange({1, 2}), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.get().data(), kept);
    EXPECT_EQ(lists, 0);
    // An in-place change is not compared: it always tells.
    list.modify([](std::vector<int>&) {});
    EXPECT_EQ(lists, 1);

    Published<Opaque> opaque;
    int opaques = 0;
    auto onOpaque = opaque.observeChanges([&](const Opaque&) { ++opaques; });
    opaque = Opaque{};
    opaque = Opaque{};
    EXPECT_EQ(opaques, 2);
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
