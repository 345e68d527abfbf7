#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(SharedFormatters, OneInstanceEachGivingTheSameTextEveryTime) {
    const auto& bytes = sorvel::sharedByteCountFormatter();
    EXPECT_EQ(&bytes, &sorvel::sharedByteCountFormatter());
    EXPECT_EQ(bytes.string(1234567890), sorvel::sharedByteCountFormatter().string(1234567890));
    EXPECT_EQ(bytes.string(0), "Zero KB");

    const auto& numbers = sorvel::sharedNumberFormatter();
    EXPECT_EQ(&numbers, &sorvel::sharedNumberFormatter());
    EXPECT_EQ(numbers.stringOrPlainDigits(1234567), sorvel::sharedNumberFormatter().stringOrPlainDigits(1234567));
    EXPECT_TRUE(numbers.string(42).has_value());
}

TEST(SharedFormatters, ThreadsShareOneFormatterAndAgree) {
    std::vector<std::string> texts(8);
    std::vector<const sorvel::ByteCountFormatter*> instances(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i) {
        threads.emplace_back([&texts, &instances, i] {
            instances[i] = &sorvel::sharedByteCountFormatter();
            texts[i] = instances[i]->string(1234567);
        });
    }
    for (auto& t : threads) t.join();
    const sorvel::ByteCountFormatter sameLocale(sorvel::sharedByteCountFormatter().localeName());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(instances[i], instances[0]);
        EXPECT_EQ(texts[i], sameLocale.string(1234567));
    }
}

}  // namespace
