#include "SorvelApp/Controllers/AdminHelperSetUp.h"

#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "platform/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

// A helper this copy may use, whose service manager refuses every change.
SorvelAdminHelper::Environment refusingEnvironment() {
    const auto noFlaw = [](const std::string&) { return std::optional<std::string>(); };
    return {.executable = "/usr/bin/SorvelApp",
            .installedApplication = "/usr/bin/SorvelApp",
            .control = {.state = [] { return SorvelAdminHelper::ServiceState::notRegistered; },
                        .registerService = [] { return std::optional<std::string>("Not authorized"); },
                        .unregisterService = [] { return std::optional<std::string>("Not authorized"); },
                        .openApprovalSettings = {}},
            .chainFlaw = noFlaw,
            .groupFlaw = noFlaw};
}

// Runs what the helper's worker posts back.
void drain(QueuedExecutor& executor) {
    for (int wait = 0; wait < 5000 && executor.pendingCount() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    executor.runPending();
}

TEST(AdminHelperSetUp, AnswersTheScreenWhileItLives) {
    QueuedExecutor executor;
    SorvelAdminHelper helper(refusingEnvironment(), executor);
    std::vector<std::optional<std::string>> answers;
    {
        AdminHelperSetUp setUp(&helper, [&](std::optional<std::string> text) { answers.push_back(std::move(text)); });
        setUp.turnOn();
        drain(executor);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], adminHelperSetUpFailureText(std::string("Not authorized")));
        setUp.turnOff();
        drain(executor);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1], "Not authorized");

        setUp.turnOn();  // answered after the screen is gone
    }
    drain(executor);
    EXPECT_EQ(answers.size(), 2u);

    AdminHelperSetUp none(nullptr, [&](std::optional<std::string> text) { answers.push_back(std::move(text)); });
    none.turnOn();
    none.turnOff();
    none.openApprovalSettings();
    EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace sorvel
