/*
 * Checks the security overview's texts, tones and firewall note on hand-made progress, phases and
 * snapshots, so no status tool runs and no clock is read. Each case passes its state straight to
 * the presenter. Fixed texts are compared whole, while the tooltip is checked only around its
 * formatted date.
 */
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace SecurityText = SecurityOverviewPresenter;

// Pairs the statuses with the controls in their listed order, so there must be no more statuses
// than controls. Passing fewer makes a shorter snapshot, and "of n" in the status line follows
// that size.
SecuritySnapshot securitySnapshot(std::chrono::system_clock::time_point at, std::vector<SecurityStatus> statuses) {
    SecuritySnapshot result{at, {}};
    for (std::size_t i = 0; i < statuses.size(); ++i)
        result.readings.push_back({SecurityControls::allCases[i], statuses[i], "detail"});
    return result;
}

TEST(SecurityOverviewPresenter, StatusLineTipAndButton) {
    // Any fixed moment will do, as the phrases depend only on the distance from it.
    const std::chrono::system_clock::time_point now{std::chrono::hours(500000)};
    // Default progress must count as idle, which the first status line check below relies on.
    const SecurityCheckProgress idle;
    const SecurityCheckProgress running{true, SecurityControl::fileVault, {}};
    // 59 seconds is the last whole second that reads "just now". Two of the four are enabled;
    // disabled and custom both stay out of the count, hence "2 of 4 on".
    const auto mixed =
        securitySnapshot(now - std::chrono::seconds(59), {SecurityStatus::enabled, SecurityStatus::enabled,
                                                          SecurityStatus::disabled, SecurityStatus::custom});
    EXPECT_EQ(SecurityText::statusLine(idle, std::nullopt, now), "Not checked yet");
    EXPECT_EQ(SecurityText::statusLine(running, std::nullopt, now), "Checking your Mac\u2026");
    // The earlier snapshot must not show through while a check runs.
    EXPECT_EQ(SecurityText::statusLine(running, mixed, now), "Checking your Mac\u2026");
    EXPECT_EQ(SecurityText::statusLine(idle, mixed, now), "Checked just now \u00B7 2 of 4 on");
    // A date five minutes ahead, as after a clock change, must not give a negative age.
    EXPECT_EQ(SecurityText::relativeTime(now + std::chrono::minutes(5), now), "just now");
    // 60 seconds is the first value past "just now" and also checks the singular; the three hours
    // below check the plural.
    EXPECT_EQ(SecurityText::relativeTime(now - std::chrono::seconds(60), now), "1 minute ago");
    EXPECT_EQ(SecurityText::relativeTime(now - std::chrono::hours(3), now), "3 hours ago");
    EXPECT_TRUE(SecurityText::statusTip(std::nullopt).empty());
    // The date between the two fixed parts is left unchecked, since its form belongs to the shared
    // formatter.
    EXPECT_TRUE(SecurityText::statusTip(mixed).starts_with("Last checked "));
    EXPECT_TRUE(SecurityText::statusTip(mixed).ends_with(". Settings may have changed since this check."));
    EXPECT_EQ(SecurityText::buttonTitle(std::nullopt), "Check now");
    EXPECT_EQ(SecurityText::buttonTitle(mixed), "Check again");
}

TEST(SecurityOverviewPresenter, TonesAndCardTexts) {
    // Has a row for each status `tone` names, plus the two phases that carry no result yet. A new
    // status needs its own row here.
    const struct {
        SecurityCheckPhase phase;
        SecurityText::Tone tone;
    } cases[] = {
        {SecurityCheckPhase::notChecked(), SecurityText::Tone::pending},
        {SecurityCheckPhase::checking(), SecurityText::Tone::pending},
        {SecurityCheckPhase::finished(SecurityStatus::enabled), SecurityText::Tone::good},
        {SecurityCheckPhase::finished(SecurityStatus::disabled), SecurityText::Tone::attention},
        {SecurityCheckPhase::finished(SecurityStatus::transitioning), SecurityText::Tone::attention},
        {SecurityCheckPhase::finished(SecurityStatus::custom), SecurityText::Tone::attention},
        {SecurityCheckPhase::finished(SecurityStatus::unknown), SecurityText::Tone::uncertain},
        {SecurityCheckPhase::finished(SecurityStatus::unavailable), SecurityText::Tone::uncertain},
    };
    for (const auto& c : cases) EXPECT_EQ(SecurityText::tone(c.phase), c.tone);

    // The detail "d" does not appear in the expected card text, which comes from the control and
    // status.
    const SecurityReading on{SecurityControl::fileVault, SecurityStatus::enabled, "d"};
    EXPECT_EQ(SecurityText::cardStatus(SecurityCheckPhase::notChecked(), nullptr), "Not checked yet");
    EXPECT_EQ(SecurityText::cardStatus(SecurityCheckPhase::checking(), nullptr), "Checking\u2026");
    EXPECT_EQ(SecurityText::cardStatus(SecurityCheckPhase::finished(SecurityStatus::enabled), &on),
              "On \u00B7 startup disk encrypted");
    // The phase says finished but there is no reading: the card must fall back to the unchecked
    // text and not follow the null pointer.
    EXPECT_EQ(SecurityText::cardStatus(SecurityCheckPhase::finished(SecurityStatus::enabled), nullptr),
              "Not checked yet");
}

TEST(SecurityOverviewPresenter, FirewallNoteOnlyWhenIdleAndOff) {
    const SecurityReading off{SecurityControl::firewall, SecurityStatus::disabled, "d"};
    const SecurityReading blockAll{SecurityControl::firewall, SecurityStatus::enabled, "d"};
    EXPECT_TRUE(SecurityText::showsFirewallNote({false, std::nullopt, {off}}));
    // The reading already says off, but the note waits until the whole check has ended.
    EXPECT_FALSE(SecurityText::showsFirewallNote({true, SecurityControl::gatekeeper, {off}}));
    EXPECT_FALSE(SecurityText::showsFirewallNote({false, std::nullopt, {blockAll}}));
    // Without any readings the lookup finds no firewall, and the note must stay away.
    EXPECT_FALSE(SecurityText::showsFirewallNote({}));
}

TEST(SecurityOverviewPresenter, HandoffMessages) {
    // The message includes the control's title, so renaming a control changes these expected texts
    // too.
    EXPECT_EQ(SecurityText::settingsMessage(true, SecurityControl::gatekeeper),
              "In System Settings, confirm Gatekeeper. If the pane did not open, use Settings search. Return here "
              "and check again after any changes.");
    EXPECT_EQ(SecurityText::settingsMessage(false, SecurityControl::firewall),
              "System Settings could not be opened. Open it from the Apple menu and search for Firewall.");
    // Success needs no message, so the result must be absent and not an empty string.
    EXPECT_FALSE(SecurityText::guidanceMessage(true).has_value());
    EXPECT_EQ(SecurityText::guidanceMessage(false),
              "Apple\u2019s guidance could not be opened. Check your default browser.");
}

}  // namespace
}  // namespace sorvel
