// The settings window's tabs and the controls of General, Privacy and Updates against the user defaults.
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/SorvelTimePicker.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/SorvelMenuBarPreferences.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/SorvelSafetyHero.h"
#include "SorvelApp/Settings/tests/SettingsTestKit.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace settings_testing;
using Strings = std::vector<std::string>;

// The section titles of the page shown, top to bottom.
Strings sectionsShown(const SettingsHarness& h) {
    Strings titles;
    for (auto* box : h.window->currentPage()->findChildren<Box*>()) {
        if (box->objectName().startsWith(QStringLiteral("section-"))) {
            // Cuts the eight characters of the prefix: "section-Menu bar" becomes "Menu bar". The
            // result is the object name's spelling, not the capitals that the header shows.
            titles.push_back(box->objectName().mid(8).toStdString());
        }
    }
    return titles;
}

// Searches the whole window, not only the current page, and returns the first picker with exactly
// this accessible name, or null.
SorvelPicker* settingsPicker(const SettingsHarness& h, const QString& name) {
    for (auto* candidate : h.window->findChildren<SorvelPicker*>()) {
        if (candidate->accessibleName() == name) return candidate;
    }
    return nullptr;
}

// Works like settingsPicker(). Most callers use the result unchecked, so a renamed switch crashes
// the test instead of failing an expectation.
SorvelSwitchToggle* settingsToggle(const SettingsHarness& h, const QString& name) {
    for (auto* candidate : h.window->findChildren<SorvelSwitchToggle*>()) {
        if (candidate->accessibleName() == name) return candidate;
    }
    return nullptr;
}

// Plays a user's pick: the index is set first, so that whoever handles `activated` finds the new
// option current. The signal goes out even when the index stays the same, which lets a test choose
// one option twice.
void chooseOption(SorvelPicker* picker, const QString& option) {
    const int index = picker->findText(option);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
    test::processEvents();
}

// Walks through the tabs and comes back to General, comparing complete section lists, so an added,
// missing or reordered section fails here.
TEST(SorvelSettings, OpensOnGeneralAndEachTabShowsItsSectionsFromTheTop) {
    SettingsHarness h;
    h.open();
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("General"));
    EXPECT_TRUE(h.window->tab("General")->isSelected());
    EXPECT_EQ(sectionsShown(h), (Strings{"Appearance", "Menu bar", "Reminders", "About Sorvel"}));
    // Scrolls away from the top so that the check for 0, after the other tabs have been shown,
    // tests a return to the top.
    h.window->currentPage()->verticalScrollBar()->setValue(400);

    h.choose("Privacy");
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Privacy"));
    EXPECT_EQ(sectionsShown(h), (Strings{"Privacy & diagnostics"}));
    EXPECT_FALSE(h.window->tab("General")->isSelected());
    // Assistive technologies hear which tab is the selected one, and only that one.
    for (const char* title : {"General", "Scan & safety", "Privacy", "Updates"}) {
        QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(h.window->tab(title));
        ASSERT_NE(tab, nullptr) << title;
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << title;
        // The string_view makes this a comparison of characters; two `const char*` values would be
        // compared by address.
        EXPECT_EQ(tab->state().selected, std::string_view(title) == "Privacy") << title;
    }

    h.choose("Scan & safety");
    EXPECT_NE(h.window->currentPage()->findChild<SorvelSafetyHero*>(), nullptr);
    EXPECT_EQ(sectionsShown(h),
              (Strings{"Always protected", "What Sorvel can see", "Mac security check", "Welcome & access"}));
    h.choose("Updates");
    EXPECT_NE(h.window->currentPage()->findChild<QWidget*>(QStringLiteral("update-controls")), nullptr);

    h.choose("General");
    EXPECT_EQ(h.window->currentPage()->verticalScrollBar()->value(), 0);
    // Headers in capitals.
    const auto headers = h.window->currentPage()->findChildren<Text*>();
    // Compares the text held by the label, so the capitals must be in the string itself and not
    // come from the font. The section's object name keeps its normal spelling.
    EXPECT_TRUE(
        std::any_of(headers.begin(), headers.end(), [](Text* t) { return t->text() == QStringLiteral("MENU BAR"); }));
}

// How much ink the tab's symbol and title put on the window: the darkness summed over the label.
double labelInk(SorvelSettings* window, SorvelSettingsTab* tab) {
    const QImage image = window->grab().toImage();
    // Joins the title's rectangle with a copy moved up 24 pixels, to take in the symbol above it.
    // A title covering rows 30 to 44 gives rows 6 to 44.
    const QRect label = tab->title()->geometry().united(tab->title()->geometry().translated(0, -24));
    double ink = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            // A white pixel adds 0 and a black one 255, so on a light background the sum comes
            // mainly from the drawn symbol and title. Coordinates are mapped from the tab to the
            // window because the image shows the whole window.
            ink += 255 - qGray(image.pixel(tab->mapTo(window, QPoint(x, y))));
        }
    }
    return ink;
}

// Measures the same area twice, released and held down, and compares the two sums. With 10000
// released, the pressed sum must lie between 6000 and 9000: clearly fainter, but not gone.
TEST(SorvelSettings, APressedTabFadesWithItsSymbolAndTitle) {
    SettingsHarness h;
    // labelInk() counts darkness, so the measurement needs dark drawing on a light background. The
    // harness takes the override back in its destructor.
    SystemAppearance::instance().setColorSchemeOverride(ColorScheme::light);
    h.open();
    auto* tab = h.window->tab("Privacy");
    const double released = labelInk(h.window, tab);
    // Only the press is sent, so the tab is still held down while the second picture is taken; the
    // release follows after it.
    QTest::mousePress(tab, Qt::LeftButton, {}, tab->rect().center());
    const double pressed = labelInk(h.window, tab);
    QTest::mouseRelease(tab, Qt::LeftButton, {}, tab->rect().center());
    EXPECT_LT(pressed, released * 0.9);
    EXPECT_GT(pressed, released * 0.6);
}

// Passing false leaves makeUpdateControls unset. The empty list shows that nothing on the page is
// named as a section, so a footer does not count as one.
TEST(SorvelSettings, WithoutUpdateControlsTheUpdatesTabHoldsOnlyTheFooter) {
    SettingsHarness h(false);
    h.open();
    h.choose("Updates");
    EXPECT_EQ(sectionsShown(h), Strings{});
    EXPECT_EQ(h.window->currentPage()->findChild<QWidget*>(QStringLiteral("update-controls")), nullptr);
}

// Goes through both directions in turn: the defaults as first shown, controls writing their keys,
// keys changed elsewhere moving the controls, and at last a hidden window. The later counts build
// on the events of the earlier steps.
TEST(SorvelSettings, GeneralControlsFollowAndWriteTheirKeys) {
    SettingsHarness h;
    h.open();
    auto* appearance = settingsPicker(h, QStringLiteral("Color appearance"));
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(appearance->currentText(), QStringLiteral("System"));
    EXPECT_EQ(settingsPicker(h, QStringLiteral("Text size"))->currentText(), QStringLiteral("Standard"));
    EXPECT_EQ(settingsPicker(h, QStringLiteral("List density"))->currentText(), QStringLiteral("Comfortable"));
    auto* monitor = settingsToggle(h, QStringLiteral("Show storage in the menu bar"));
    EXPECT_FALSE(monitor->isOn());
    EXPECT_FALSE(settingsToggle(h, QStringLiteral("Reduce animations"))->isOn());
    auto* freeSpace = settingsToggle(h, QStringLiteral("Free space"));
    EXPECT_TRUE(freeSpace->isOn());
    // The meter shows its own setting, on, but cannot be changed while the menu bar monitor is
    // off. Switching the monitor on below enables it.
    EXPECT_FALSE(freeSpace->isEnabled());
    EXPECT_FALSE(settingsToggle(h, QStringLiteral("Memory in use"))->isOn());
    EXPECT_TRUE(settingsToggle(h, QStringLiteral("Low-space warning"))->isOn());
    // The meters are the menu-bar extra's own preferences, shown in the "Menu bar" section.
    auto* menuBarSection = h.find<QWidget>(QStringLiteral("section-Menu bar"));
    ASSERT_NE(menuBarSection, nullptr);
    auto* preferences = menuBarSection->findChild<SorvelMenuBarPreferences*>();
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->isAncestorOf(freeSpace));

    chooseOption(appearance, QStringLiteral("Dark"));
    // Choosing Dark again changes nothing, and the list of actions below holds "appearance" once:
    // four choices, three events.
    chooseOption(appearance, QStringLiteral("Dark"));
    chooseOption(settingsPicker(h, QStringLiteral("Text size")), QStringLiteral("Larger"));
    chooseOption(settingsPicker(h, QStringLiteral("List density")), QStringLiteral("Compact"));
    // The key holds a lower-case word, not the option's title. That is why "Dark", written to the
    // same key further down, matches no option.
    EXPECT_EQ(h.defaults().stringForKey("appearance"), "dark");
    EXPECT_EQ(h.defaults().stringForKey("textSize"), "larger");
    EXPECT_EQ(h.defaults().stringForKey("density"), "compact");
    EXPECT_EQ(h.actions(), (Strings{"appearance", "text_size", "density"}));

    SettingsHarness::click(monitor);
    EXPECT_TRUE(h.defaults().boolForKey("menuBarMonitor"));
    EXPECT_TRUE(freeSpace->isEnabled());
    SettingsHarness::click(settingsToggle(h, QStringLiteral("Memory in use")));
    EXPECT_TRUE(h.defaults().boolForKey("menuBarShowMemory"));
    SettingsHarness::click(settingsToggle(h, QStringLiteral("Reduce animations")));
    EXPECT_TRUE(h.defaults().boolForKey("reduceAnimations"));
    const auto& last = h.telemetry.analytics.events.back();
    // The monitor's event is still the last one although two more switches were clicked after it:
    // the memory meter and the reduced animations write their keys without sending an event.
    EXPECT_EQ(*last.properties.at("action").textValue(), "menu_bar_monitor");
    EXPECT_EQ(last.properties.at("enabled").flagValue(), true);

    // Written elsewhere: shown at once, with its event; a value no option carries selects none.
    h.defaults().set("menuBarMonitor", false);
    h.defaults().set("appearance", "Dark");
    test::processEvents();
    EXPECT_FALSE(monitor->isOn());
    // Switching the monitor off disables the meters but leaves their stored choices alone, as the
    // memory key in the next line shows.
    EXPECT_FALSE(freeSpace->isEnabled());
    EXPECT_TRUE(h.defaults().boolForKey("menuBarShowMemory"));
    // -1 is the index of a picker with nothing selected.
    EXPECT_EQ(appearance->currentIndex(), -1);
    // Three choices, the click on the monitor and the two values written from outside: 3 + 1 + 2 =
    // 6.
    EXPECT_EQ(h.actions().size(), 6u);
    // A value of the wrong type reads as the default.
    h.defaults().set("density", 1);
    test::processEvents();
    // The number replaced the stored "compact", so the picker falls back to the default and does
    // not keep the option it showed before.
    EXPECT_EQ(settingsPicker(h, QStringLiteral("List density"))->currentText(), QStringLiteral("Comfortable"));
    // Closed, the window sends nothing for changes made elsewhere.
    const auto sent = h.actions().size();
    // The count was taken just before hiding, so an event from the density change is already in it
    // and only the text size written next is tested.
    h.window->hide();
    h.defaults().set("textSize", "large");
    test::processEvents();
    EXPECT_EQ(h.actions().size(), sent);
}

// The permission is asked for and answered in separate steps: each click is followed by
// answerAll(), which delivers the fake centre's answer, and by a round of events, before the
// switch is read.
TEST(SorvelSettings, RemindersGoThroughTheReminderAndShowItsState) {
    SettingsHarness h;
    h.open();
    auto* reminder = h.find<SorvelSwitchToggle>(QStringLiteral("reminder-switch"));
    auto* day = h.find<SorvelPicker>(QStringLiteral("reminder-day"));
    EXPECT_FALSE(reminder->isOn());
    EXPECT_FALSE(day->isVisibleTo(h.window));
    EXPECT_EQ(h.button(QStringLiteral("Open Notification Settings")), nullptr);

    // Refused: the switch goes back off and the row says why.
    h.center.grant = false;
    SettingsHarness::click(reminder);
    h.center.answerAll();
    test::processEvents();
    EXPECT_FALSE(reminder->isOn());
    ASSERT_NE(h.button(QStringLiteral("Open Notification Settings")), nullptr);
    SettingsHarness::click(h.button(QStringLiteral("Open Notification Settings")));
    // The harness records the address and answers false, which leads to the note looked for next.
    EXPECT_EQ(h.opened, Strings{"x-apple.systempreferences:com.apple.Notifications-Settings.extension"});
    bool said = false;
    // The note is a child of the window, so its text is found among the window's descendants.
    // isVisible() keeps a text that exists but is hidden from counting.
    for (const auto* text : h.window->findChildren<Text*>())
        said = said || (text->isVisible() && text->text() == QStringLiteral("System Settings could not be opened. Open "
                                                                            "it from the Apple menu and search for "
                                                                            "Notifications."));
    EXPECT_TRUE(said) << "the button said nothing when nothing opened";

    h.center.grant = true;
    SettingsHarness::click(reminder);
    h.center.answerAll();
    test::processEvents();
    EXPECT_TRUE(reminder->isOn());
    EXPECT_TRUE(day->isVisibleTo(h.window));
    EXPECT_EQ(h.button(QStringLiteral("Open Notification Settings")), nullptr);
    // Qt numbers the days from Monday as 1, so the reminder starts out on Monday. The name comes
    // from the system's locale, as the picker's does, so the test holds in any language.
    EXPECT_EQ(day->currentText(), QLocale::system().standaloneDayName(1));
    auto* time = h.find<SorvelTimePicker>(QStringLiteral("reminder-time"));
    // The expected text is formatted for the system's locale, so ten o'clock matches with a
    // 12-hour clock as well as a 24-hour one.
    EXPECT_EQ(time->text(), TimeFieldFormat::of(QLocale::system()).text(10, 0));

    // A day and then a time, chosen before the service answered: the last choice holds both.
    chooseOption(day, QLocale::system().standaloneDayName(3));
    time->setFocus();
    // Typed without a separator: the first two digits become hour 7 and the last two minute 30.
    QTest::keyClicks(time, QStringLiteral("0730"));
    h.center.answerAll();
    test::processEvents();
    // Day 3 in Qt's numbering is Wednesday and is stored as 4, which fits a week counted from
    // Sunday as 1. The day must survive the time typed after it, before any answer had come.
    EXPECT_EQ(h.defaults().integerForKey("reminderWeekday"), 4);
    EXPECT_EQ(h.defaults().integerForKey("reminderHour"), 7);
    EXPECT_EQ(h.defaults().integerForKey("reminderMinute"), 30);
    ASSERT_FALSE(h.center.pending.empty());
}

// The note saying System Settings could not be opened belongs to the settings window: it goes when the window
// closes, rather than hanging over the main window until the next click.
TEST(SorvelSettings, TheNotOpenedNoteGoesWithTheWindow) {
    SettingsHarness h;
    h.open();
    h.center.grant = false;
    SettingsHarness::click(h.find<SorvelSwitchToggle>(QStringLiteral("reminder-switch")));
    h.center.answerAll();
    test::processEvents();
    ASSERT_NE(h.button(QStringLiteral("Open Notification Settings")), nullptr);
    SettingsHarness::click(h.button(QStringLiteral("Open Notification Settings")));
    // The guarded pointer turns null when the note is destroyed, so it can still be examined after
    // the window has closed.
    const QPointer<Popover> note = h.window->findChild<Popover*>();
    ASSERT_FALSE(note.isNull());
    // Makes sure the note is on screen in a native window of its own; without this, the last check
    // would pass for a note that never appeared.
    ASSERT_TRUE(note->windowHandle() != nullptr && note->windowHandle()->isVisible());

    h.window->close();
    test::processEvents();
    // Objects given to deleteLater() are not reliably destroyed by a plain round of event
    // processing, so their deletion is delivered here explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Any of three ends will do: the note was destroyed, it lost its native window, or that window
    // is hidden.
    EXPECT_TRUE(note.isNull() || note->windowHandle() == nullptr || !note->windowHandle()->isVisible());
}

// The second click finds the request already set: the main window is brought up again, but no
// second action is recorded. Clearing the key from outside sends none either.
TEST(SorvelSettings, ShowWelcomeAsksForTheGuideOnce) {
    SettingsHarness h;
    h.open();
    h.choose("Scan & safety");
    auto* show = h.button(QStringLiteral("Show welcome"));
    SettingsHarness::click(show);
    SettingsHarness::click(show);
    EXPECT_TRUE(h.defaults().boolForKey("onboardingReplayRequested"));
    EXPECT_EQ(h.mainWindowOpened, 2);
    EXPECT_EQ(h.actions(), Strings{"replay_onboarding"});
    h.defaults().set("onboardingReplayRequested", false);
    test::processEvents();
    EXPECT_EQ(h.actions(), Strings{"replay_onboarding"});
}

// The harness gives consent to analytics but not to crash reports, which is why the first switch
// starts on. The steps then turn analytics off, crash reports on and analytics on again, reading
// defaults, tracking and status text along the way.
TEST(SorvelSettings, PrivacySwitchesPassBothConsentsAndTheTestEventFollowsTracking) {
    SettingsHarness h;
    h.open();
    h.choose("Privacy");
    auto* analytics = settingsToggle(h, QStringLiteral("Share usage analytics"));
    auto* crash = settingsToggle(h, QStringLiteral("Share crash diagnostics"));
    auto* test = h.button(QStringLiteral("Send test event"));
    EXPECT_TRUE(analytics->isOn());
    EXPECT_TRUE(test->isEnabled());

    SettingsHarness::click(analytics);
    EXPECT_FALSE(h.defaults().boolForKey("shareAnonymousAnalytics"));
    EXPECT_FALSE(h.telemetry.telemetry.trackingActive.get());
    // The button follows the tracking state, so no test event can be asked for while analytics is
    // off.
    EXPECT_FALSE(test->isEnabled());
    EXPECT_EQ(h.telemetry.telemetry.connectionStatus.get(), "Analytics is off. No new usage events are sent.");

    // Only the crash switch: the unchanged analytics consent goes with it.
    SettingsHarness::click(crash);
    EXPECT_TRUE(h.defaults().boolForKey("shareCrashDiagnostics"));
    EXPECT_FALSE(h.defaults().boolForKey("shareAnonymousAnalytics"));
    EXPECT_EQ(h.telemetry.telemetry.connectionStatus.get(), "Analytics is off. No new usage events are sent.");
    SettingsHarness::click(analytics);
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(h.telemetry.telemetry.connectionStatus.get(),
              "Analytics is on. Events are queued and normally sent within 60 seconds.");
}

}  // namespace
}  // namespace sorvel
