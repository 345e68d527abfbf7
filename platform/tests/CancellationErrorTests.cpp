#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sorvel {
namespace {

class StoppedWalk : public SorvelError {
public:
    StoppedWalk() : SorvelError("The walk stopped.") {}
    bool isCancellation() const noexcept override { return true; }
};

TEST(CancellationError, IsCancellationErrorTellsAStopFromAFault) {
    const struct {
        const char* name;
        std::exception_ptr error;
        bool cancellation;
    } cases[] = {
        {"the cancellation error", std::make_exception_ptr(CancellationError()), true},
        {"another error that says it is a stop", std::make_exception_ptr(StoppedWalk()), true},
        {"a failure with the user's text", std::make_exception_ptr(SorvelError("Couldn't read it.")), false},
        {"a standard error", std::make_exception_ptr(std::runtime_error("disk")), false},
        {"something that is no exception", std::make_exception_ptr(7), false},
    };
    for (const auto& entry : cases) EXPECT_EQ(isCancellationError(entry.error), entry.cancellation) << entry.name;
}

}  // namespace
}  // namespace sorvel
