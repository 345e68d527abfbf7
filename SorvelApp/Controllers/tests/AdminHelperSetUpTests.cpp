/*
 * Checks that each switch of the administrator helper reports its refusal to the callback once,
 * and that nothing arrives after the set-up object is gone.
 */
#include "SorvelApp/Controllers/AdminHelperSetUp.h"

#include "SorvelApp/Controllers/tests/AdminHelperTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace sorvel {
namespace {

TEST(AdminHelperSetUp, AnswersTheScreenWhileItLives) {
    QueuedExecutor executor;
    SorvelAdminHelper helper(admin_helper_testing::refusingEnvironment(), executor);
    std::vector<std::optional<std::string>> answers;
    {
        AdminHelperSetUp setUp(&helper, [&](std::optional<std::string> text) { answers.push_back(std::move(text)); });
        setUp.turnOn();
        admin_helper_testing::runAnswers(executor);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], adminHelperSetUpFailureText(std::string("Not authorized")));
        setUp.turnOff();
        admin_helper_testing::runAnswers(executor);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1], "Not authorized");

        // The helper and the executor outlive this scope, so the worker still posts its answer;
        // the count must stay at 2 when it runs.
        setUp.turnOn();  // answered after the screen is gone
    }
    admin_helper_testing::runAnswers(executor);
    EXPECT_EQ(answers.size(), 2u);

    // Without a helper the calls do nothing, not even answer.
    AdminHelperSetUp none(nullptr, [&](std::optional<std::string> text) { answers.push_back(std::move(text)); });
    none.turnOn();
    none.turnOff();
    none.openApprovalSettings();
    EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace sorvel
