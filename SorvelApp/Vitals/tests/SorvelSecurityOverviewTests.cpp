/*
 * These tests drive the security overview with clicks, resizes and direct calls, then read back
 * its texts, icons, panels and handoff message. The store comes first and the view borrows it by
 * reference, so each test keeps the store alive for as long as its view. A check ends
 * asynchronously: the tests start it, look at what the start alone changed, then run the event
 * loop until the store's snapshot or progress says it is done. Links are observed through a
 * replaced open callback or, where none is set, through the failure message the view shows.
 */
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Vitals/SecurityControlCard.h"
#include "SorvelApp/Vitals/SecurityStatusIndicator.h"
#include "SorvelApp/Vitals/SecurityToneColors.h"
#include "SorvelApp/Vitals/SorvelSecurityOverview.h"
#include "SorvelApp/Vitals/SystemSecurityOverviewStore.h"
#include "SorvelApp/Vitals/tests/VitalsTestKit.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel {
namespace {

using Look = SecurityStatusIndicator::Look;
using vitals_testing::FakeTools;

// The search goes through all descendants, so the pills are found however deeply a panel nests
// them. The callers compare whole lists, so the order in which the pills are found matters too.
QStringList pillTitles(QWidget* root) {
    QStringList titles;
    for (auto* button : root->findChildren<SorvelPillButton*>()) titles << button->text();
    return titles;
}

// A card's colours follow its tone: clear while waiting, green when on, amber when it needs attention.
TEST(SorvelSecurityOverview, EachToneHasItsColours) {
    using Tone = SecurityOverviewPresenter::Tone;
    // Pending and uncertain share one set of colours, and their empty first entry means no wash at
    // all rather than a pale one.
    const std::vector<std::pair<Tone, SecurityToneColors>> cases{
        {Tone::pending, {std::nullopt, SorvelPalette::softLine, SorvelPalette::inkMuted}},
        {Tone::uncertain, {std::nullopt, SorvelPalette::softLine, SorvelPalette::inkMuted}},
        {Tone::good, {SorvelPalette::greenWash, SorvelPalette::greenBorder, SorvelPalette::green}},
        {Tone::attention, {SorvelPalette::amberWash, SorvelPalette::amberBorder, SorvelPalette::amber}},
    };
    // The tone's number is added to a failure, because one assertion serves all the cases.
    for (const auto& [tone, colors] : cases) EXPECT_EQ(SecurityToneColors::of(tone), colors) << static_cast<int>(tone);
}

// Showing the view must not start a check by itself: after the events have run, the status line,
// the button and the cards are all still in their waiting state.
TEST(SorvelSecurityOverview, BeforeTheFirstCheckEveryCardWaits) {
    FakeTools tools;
    auto store = tools.store();
    SorvelSecurityOverview view(*store);
    view.resize(760, 400);
    view.show();
    test::processEvents();
    EXPECT_EQ(view.statusLine()->text(), "Not checked yet");
    EXPECT_TRUE(view.statusLine()->toolTip().isEmpty());
    EXPECT_EQ(view.checkButton()->text(), "Check now");
    EXPECT_TRUE(view.checkButton()->isEnabled());
    EXPECT_TRUE(view.cardsInOneRow());
    for (const SecurityControl control : SecurityControls::allCases) {
        EXPECT_EQ(view.card(control)->status()->text(), "Not checked yet");
        EXPECT_EQ(view.card(control)->indicator()->currentLook(), Look::ring);
    }
    // isHidden asks whether the widget itself is hidden, so the answer does not depend on whether
    // its parents are on screen.
    EXPECT_TRUE(view.firewallNote()->isHidden());
    EXPECT_TRUE(view.handoffText()->isHidden());

    // The cards share one row at 760 and no longer do at 500, so the switch lies between the two
    // widths. The events must run first for the new size to reach the layout.
    view.resize(500, 400);
    test::processEvents();
    EXPECT_FALSE(view.cardsInOneRow());
}

// FileVault and the firewall answer through fake tools; Gatekeeper's and System Integrity Protection's tools do
// not exist here.
TEST(SorvelSecurityOverview, ACheckWithFakeAndAbsentToolsFillsTheCardsInOrder) {
    FakeTools tools;
    // Each call writes a script that prints this text, so the check runs a real process and parses
    // real output. The scripts have to be in place before the check reaches their controls.
    tools.printing(SecurityControl::fileVault, "FileVault is On.\n");
    tools.printing(SecurityControl::firewall, "Firewall is disabled. (State = 0)\n");
    auto store = tools.store();
    SorvelSecurityOverview view(*store);
    view.resize(760, 400);
    view.show();

    // The event loop does not run between this click and the wait below, so these expectations see
    // what the click alone set. The button is disabled at once but keeps its first title, which
    // changes only when a result is in.
    QTest::mouseClick(view.checkButton(), Qt::LeftButton);
    EXPECT_EQ(view.statusLine()->text(), QString::fromUtf8("Checking your Mac\u2026"));
    EXPECT_EQ(view.checkButton()->text(), "Check now");
    EXPECT_FALSE(view.checkButton()->isEnabled());
    // The controls are checked in turn: FileVault is already spinning while the firewall still
    // waits.
    EXPECT_EQ(view.card(SecurityControl::fileVault)->indicator()->currentLook(), Look::spinner);
    EXPECT_EQ(view.card(SecurityControl::firewall)->status()->text(), "Not checked yet");

    // The snapshot starts without a value and gets one when the check has finished, so by then all
    // four cards can be read. The limit is generous because processes are started.
    ASSERT_TRUE(test::waitUntil([&] { return store->snapshot->has_value(); }, 20000));
    EXPECT_EQ(view.card(SecurityControl::fileVault)->status()->text(),
              QString::fromUtf8("On \u00B7 startup disk encrypted"));
    EXPECT_EQ(view.card(SecurityControl::fileVault)->indicator()->currentLook(), Look::checkMark);
    EXPECT_EQ(view.card(SecurityControl::firewall)->status()->text(), "Off");
    EXPECT_EQ(view.card(SecurityControl::firewall)->indicator()->currentLook(), Look::attention);
    EXPECT_EQ(view.card(SecurityControl::firewall)->label()->accessibleName(), "Firewall: Off");
    // No script was written for these two. A missing tool must read as uncertain, never as off,
    // since nothing is known about the control.
    for (const auto control : {SecurityControl::gatekeeper, SecurityControl::systemIntegrity}) {
        EXPECT_EQ(view.card(control)->status()->text(),
                  QString::fromUtf8("Couldn\u2019t be read \u00B7 confirm in macOS"));
        EXPECT_EQ(view.card(control)->indicator()->currentLook(), Look::uncertain);
    }
    // Only FileVault counts as on. The firewall is off and the other two are unreadable, which
    // gives 1 of 4.
    EXPECT_EQ(view.statusLine()->text(), QString::fromUtf8("Checked just now \u00B7 1 of 4 on"));
    EXPECT_FALSE(view.statusLine()->toolTip().isEmpty());
    EXPECT_EQ(view.checkButton()->text(), "Check again");
    EXPECT_TRUE(view.checkButton()->isEnabled());
    EXPECT_FALSE(view.firewallNote()->isHidden());

    // a re-check hides the note until it ends with the firewall still off
    QTest::mouseClick(view.checkButton(), Qt::LeftButton);
    EXPECT_TRUE(view.firewallNote()->isHidden());
    // The snapshot may still hold the first check's result, so waiting for it could return at
    // once. The running flag marks the end of this second check.
    ASSERT_TRUE(test::waitUntil([&] { return !store->progress->running; }, 20000));
    EXPECT_FALSE(view.firewallNote()->isHidden());
}

// None of the status tools exists on this system: every card says it could not be read.
TEST(SorvelSecurityOverview, TheSystemsOwnToolsAreAbsentHere) {
    // This is the real factory with no scratch root, so the paths are the system's own and the
    // expectations hold only where those tools are absent.
    auto store = makeSystemSecurityOverviewStore();
    SorvelSecurityOverview view(*store);
    view.show();
    // The check is started on the store rather than by the button: the view has to follow the
    // store whoever starts it.
    store->check();
    ASSERT_TRUE(test::waitUntil([&] { return store->snapshot->has_value(); }, 20000));
    for (const SecurityControl control : SecurityControls::allCases) {
        EXPECT_EQ(view.card(control)->status()->text(),
                  QString::fromUtf8("Couldn\u2019t be read \u00B7 confirm in macOS"));
    }
    // A check that could read nothing still counts as done: the line gives its time and 0 of 4,
    // not "Not checked yet".
    EXPECT_EQ(view.statusLine()->text(), QString::fromUtf8("Checked just now \u00B7 0 of 4 on"));
}

TEST(SorvelSecurityOverview, InformationPanelsAndHandoffMessages) {
    FakeTools tools;
    auto store = tools.store();
    SorvelSecurityOverview view(*store);
    std::vector<std::string> opened;
    bool answer = true;
    // The callback records each address and answers at once with the current value of answer. It
    // captures that by reference, so the test can turn later openings into failures.
    view.setOpenURL([&](const std::string& url, QObject*, std::function<void(bool)> answered) {
        opened.push_back(url);
        answered(answer);
    });
    view.resize(760, 400);
    view.show();
    test::processEvents();

    QTest::mouseClick(view.card(SecurityControl::systemIntegrity)->infoButton(), Qt::LeftButton);
    ASSERT_NE(view.infoPanel(), nullptr);
    EXPECT_EQ(view.infoControl(), SecurityControl::systemIntegrity);
    // System Integrity Protection offers guidance only, while Gatekeeper below also has a settings
    // button. The panel leaves out an action its control does not have.
    EXPECT_EQ(pillTitles(view.infoPanel()), QStringList{"Apple guidance"});
    EXPECT_EQ(view.card(SecurityControl::systemIntegrity)->infoButton()->toolTip(),
              "About System Integrity Protection");

    // A QPointer becomes null when its object is destroyed, so the old panel's end can be seen
    // without touching freed memory. Opening a second panel replaces the first, which may go only
    // once events run, hence the wait.
    QPointer<Popover> first = view.infoPanel();
    view.showInfo(SecurityControl::gatekeeper);
    test::waitUntil([&] { return first.isNull(); });
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(pillTitles(view.infoPanel()), (QStringList{"Open System Settings", "Apple guidance"}));

    for (auto* button : view.infoPanel()->findChildren<SorvelPillButton*>())
        if (button->text() == "Open System Settings") QTest::mouseClick(button, Qt::LeftButton);
    // This has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "x-apple.systempreferences:com.apple.preference.security");
    // Following the link also closes the panel, and infoControl must be emptied with it, or the
    // view would still name a control with no panel open.
    EXPECT_TRUE(test::waitUntil([&] { return view.infoPanel() == nullptr; }));
    EXPECT_FALSE(view.infoControl().has_value());
    EXPECT_TRUE(view.handoffText()->text().startsWith("In System Settings, confirm Gatekeeper."));
    EXPECT_FALSE(view.handoffText()->isHidden());

    // The answer is still true here, and a guidance page that opens clears the hint left by the
    // settings button. Only the failure below puts a message back.
    view.openGuidance(SecurityControl::gatekeeper);
    EXPECT_TRUE(view.handoffText()->isHidden());
    answer = false;
    view.openGuidance(SecurityControl::fileVault);
    EXPECT_EQ(view.handoffText()->text(),
              QString::fromUtf8("Apple\u2019s guidance could not be opened. Check your default browser."));
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // address begins with the support host.
    EXPECT_TRUE(opened.back().rfind(std::string(SecurityControls::supportHost), 0) == 0);
}

// The last card's panel stays inside the window, rather than hanging past its edge as it did centred on its button.
TEST(SorvelSecurityOverview, TheInformationPanelsStayInsideTheWindow) {
    FakeTools tools;
    auto store = tools.store();
    SorvelSecurityOverview view(*store);
    // The window starts 100 from the left, so a panel that hung over its left edge would have room
    // to do so and be caught.
    view.setGeometry(100, 300, 760, 400);
    view.show();
    test::processEvents();
    const QRect window = view.frameGeometry();
    for (const SecurityControl control : SecurityControls::allCases) {
        SCOPED_TRACE(SecurityControls::rawValue(control));
        view.showInfo(control);
        ASSERT_NE(view.infoPanel(), nullptr);
        // frameGeometry is in screen coordinates for top-level windows, which is what lets the
        // panel and the window be compared directly.
        const QRect panel = view.infoPanel()->frameGeometry();
        EXPECT_GE(panel.left(), window.left());
        EXPECT_LE(panel.right(), window.right());
    }
}

TEST(SorvelSecurityOverview, SystemSettingsPanesCannotBeOpenedHere) {
    FakeTools tools;
    auto store = tools.store();
    // The extra arguments preset the message and the control whose panel is open. Both are read
    // only after the view is shown and events have run.
    SorvelSecurityOverview view(*store, QStringLiteral("kept message"), SecurityControl::firewall);
    view.resize(760, 400);
    view.show();
    test::processEvents();
    EXPECT_EQ(view.handoffText()->text(), "kept message");
    ASSERT_NE(view.infoPanel(), nullptr);
    EXPECT_EQ(view.infoControl(), SecurityControl::firewall);

    // No open callback was set, so the view's default one is used and must report failure here.
    // The new message replaces the kept one.
    view.openSettings(SecurityControl::firewall,
                      std::string(*SecurityControls::settingsURL(SecurityControl::firewall)));
    EXPECT_EQ(view.handoffText()->text(),
              "System Settings could not be opened. Open it from the Apple menu and search for Firewall.");
}

// The panel closed by Escape takes its control along; a panel still open goes with the view.
TEST(SorvelSecurityOverview, InfoPanelGoesByItselfAndWithTheView) {
    FakeTools tools;
    auto store = tools.store();
    // The view is held by pointer so that it can be destroyed in the middle of the test.
    auto view = std::make_unique<SorvelSecurityOverview>(*store);
    view->resize(760, 400);
    view->show();
    test::processEvents();
    view->showInfo(SecurityControl::firewall);
    QPointer<Popover> panel = view->infoPanel();
    ASSERT_TRUE(panel);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    EXPECT_FALSE(view->infoControl().has_value());

    view->showInfo(SecurityControl::gatekeeper);
    panel = view->infoPanel();
    ASSERT_TRUE(panel);
    // No events run between this and the next line, so the view must destroy its open panel
    // directly and not leave it for a later turn of the event loop.
    view.reset();
    EXPECT_TRUE(panel.isNull());
}

}  // namespace
}  // namespace sorvel
