#include "platform/FailureText.h"

#include "platform/SorvelError.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(FailureText, TheFailuresOwnTextElseTheFallback) {
    struct Case {
        std::exception_ptr error;
        std::string expected;
    };
    const Case cases[] = {
        {std::make_exception_ptr(SorvelError("The drive was removed.")), "The drive was removed."},
        {std::make_exception_ptr(std::runtime_error("disk full")), "disk full"},
        {std::make_exception_ptr(42), "The move didn't finish."},
        {nullptr, "The move didn't finish."},
    };
    for (const Case& item : cases) EXPECT_EQ(failureText(item.error, "The move didn't finish."), item.expected);

    EXPECT_EQ(failureText(std::make_exception_ptr(42)), defaultFailureText);
}

}  // namespace
}  // namespace sorvel
