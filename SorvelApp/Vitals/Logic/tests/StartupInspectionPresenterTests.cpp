/*
 * Checks the texts built for a startup inspection, with a stub date formatter so the result
 * depends on neither locale nor time zone.
 */
#include "SorvelApp/Vitals/Logic/StartupInspectionPresenter.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(StartupInspectionPresenter, DateLineAndEntryLines) {
    const auto date = [](std::chrono::system_clock::time_point) { return std::string("Mar 5, 2025 at 9:41"); };
    StartupSnapshot snapshot;
    // An empty snapshot still gets a full line, with a count of 0.
    EXPECT_EQ(StartupInspectionPresenter::dateLine(snapshot, date),
              std::string("Inspected Mar 5, 2025 at 9:41 \u00B7 0 configuration files"));
    const StartupEntry unlabelled{{"/L", "Shared LaunchAgents"}, "a\tb.plist", std::nullopt, "note"};
    snapshot.entries.push_back(unlabelled);
    // The noun stays plural for a count of 1.
    EXPECT_EQ(StartupInspectionPresenter::dateLine(snapshot, date),
              std::string("Inspected Mar 5, 2025 at 9:41 \u00B7 1 configuration files"));
    EXPECT_EQ(StartupInspectionPresenter::entryTitle(unlabelled), "a\\u{9}b.plist");
    EXPECT_EQ(StartupInspectionPresenter::entryPlace(unlabelled),
              std::string("Shared LaunchAgents \u00B7 a\\u{9}b.plist"));
    // The count keeps plain digits.
    snapshot.entries.assign(1200, unlabelled);
    EXPECT_EQ(StartupInspectionPresenter::dateLine(snapshot, date),
              std::string("Inspected Mar 5, 2025 at 9:41 \u00B7 1200 configuration files"));
    EXPECT_EQ(StartupInspectionPresenter::buttonTitle(false), "Inspect");
    EXPECT_EQ(StartupInspectionPresenter::buttonTitle(true), "Refresh");
}

}  // namespace
}  // namespace sorvel
