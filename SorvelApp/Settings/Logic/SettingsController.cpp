/*
 * Binds the settings window to the stored defaults and passes its commands to the services it was
 * given. The constructor attaches observers to some of the settings; while the window is shown, a
 * change to one of these sends a usage event or, for the two sharing switches, the consents.
 * appeared() and disappeared() open and close that gate. Reminder changes go through the reminder
 * service rather than the stored values, and the helper's messages come back through a callback
 * into adminHelperMessage. Services given as functions may be empty, so they are tested before the
 * call.
 */
#include "SorvelApp/Settings/Logic/SettingsController.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/DesignSystem/Logic/DisplayPreferenceKeys.h"
#include "SorvelApp/DesignSystem/Logic/SorvelListDensity.h"
#include "SorvelApp/DesignSystem/Logic/SorvelTextSize.h"
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Shared/Logic/MenuBarPreferences.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "platform/UserDefaults.h"

namespace sorvel {

namespace {

// Gives the StoredDefault constructors an owned string made from a key constant.
std::string key(std::string_view name) { return std::string(name); }

}  // namespace

// Members are initialised in the order of their declaration in the class. helperSetUp_ reads
// services_.adminHelper, so services_ must stay declared before it, whatever the order written
// here.
SettingsController::SettingsController(Services services)
    : selectedTab(std::string("General")),
      appearance(services.defaults, key(SorvelAppearance::defaultsKey), "system", services.executor),
      textSize(services.defaults, key(TextSize::defaultsKey), "standard", services.executor),
      density(services.defaults, key(ListDensity::defaultsKey), std::string(ListDensity::comfortable),
              services.executor),
      menuBarMonitor(services.defaults, key(MenuBarPreferences::monitorKey), MenuBarPreferences::monitorDefault,
                     services.executor),
      reduceAnimations(services.defaults, key(ReducedMotion::defaultsKey), false, services.executor),
      scanSystemJunk(services.defaults, key(SystemJunkController::scanSystemJunkKey), true, services.executor),
      shareAnonymousAnalytics(services.defaults, key(TelemetryConsent::analyticsKey), false, services.executor),
      shareCrashDiagnostics(services.defaults, key(TelemetryConsent::crashDiagnosticsKey), false, services.executor),
      onboardingReplay(services.defaults, key(TelemetryConsent::onboardingReplayKey), false, services.executor),
      weeklyReminder(services.defaults, key(SorvelReminders::enabledKey), false, services.executor),
      reminderWeekday(services.defaults, key(SorvelReminders::weekdayKey), 2, services.executor),
      reminderHour(services.defaults, key(SorvelReminders::hourKey), 10, services.executor),
      reminderMinute(services.defaults, key(SorvelReminders::minuteKey), 0, services.executor),
      services_(std::move(services)),
      helperSetUp_(services_.adminHelper,
                   [this](std::optional<std::string> text) { adminHelperMessage = std::move(text); }) {
    // Observes a setting and runs `action` on its changes. shown_ is tested when the change
    // arrives, not when the observer is attached, so a value written while the window is hidden
    // sends nothing.
    const auto onChange = [this](auto& setting, auto action) {
        subscriptions_.push_back(setting.value.observeChanges([this, action](const auto&) {
            if (shown_) action();
        }));
    };
    onChange(appearance, [this] { track(TelemetryAction::appearance); });
    onChange(density, [this] { track(TelemetryAction::density); });
    onChange(textSize, [this] { track(TelemetryAction::textSize); });
    // Not done through onChange, because the event carries the new value and an onChange action
    // gets no argument.
    subscriptions_.push_back(menuBarMonitor.value.observeChanges([this](bool enabled) {
        if (!shown_) return;
        services_.telemetry.trackFeatureAction(SorvelFeature::settings, TelemetryAction::menuBarMonitor,
                                               {{"enabled", SorvelTelemetryProperty::flag(enabled)}});
    }));
    // Only a switch to true is a request to replay; the flag going back to false is not reported.
    subscriptions_.push_back(onboardingReplay.value.observeChanges([this](bool requested) {
        if (requested && shown_) track(TelemetryAction::replayOnboarding);
    }));
    // setConsent() takes both answers at once, so a change to either switch sends the pair.
    const auto applyConsent = [this] {
        services_.telemetry.setConsent(shareAnonymousAnalytics.get(), shareCrashDiagnostics.get());
    };
    onChange(shareAnonymousAnalytics, applyConsent);
    onChange(shareCrashDiagnostics, applyConsent);
}

// subscriptions_ is declared last and therefore destroyed first, ahead of the settings and
// services_ that the callbacks use.
SettingsController::~SettingsController() = default;

void SettingsController::track(TelemetryAction action) {
    services_.telemetry.trackFeatureAction(SorvelFeature::settings, action);
}

void SettingsController::selectTab(const std::string& title) {
    // Published tells its observers about equal values too, so choosing the current tab again is
    // stopped here.
    if (selectedTab.get() != title) selectedTab = title;
}

void SettingsController::appeared() {
    shown_ = true;
    services_.skippedFolders.reload();
    if (services_.reprobeAccess) services_.reprobeAccess();
}

void SettingsController::addSkippedFolder() {
    // Counted before the chooser opens, so a cancelled choice is reported as well.
    track(TelemetryAction::exclusions);
    // A missing chooser is treated like a cancelled one: nothing is added.
    const auto chosen = services_.chooseFolder ? services_.chooseFolder() : std::nullopt;
    if (chosen) services_.skippedFolders.add(*chosen);
}

void SettingsController::removeSkippedFolder(const std::string& entry) {
    track(TelemetryAction::exclusions);
    services_.skippedFolders.remove(entry);
}

void SettingsController::setReminderEnabled(bool enabled) { services_.reminders.setEnabled(enabled); }

void SettingsController::setReminderDay(int weekday) {
    // setTime() needs day, hour and minute together, so the half not being changed has to come
    // from somewhere. Say 10:00 is in force and the user picks 8:30, then day 5 straight after.
    // The second call sends 5, 8, 30; asking the service for the time could still give 10:00 and
    // undo the first choice.
    auto& reminders = services_.reminders;
    // A time chosen a moment ago may still wait behind an earlier operation: it goes with the new day.
    const auto time = chosenTime_.value_or(std::pair(reminders.hour(), reminders.minute()));
    chosenDay_ = weekday;
    reminders.setTime(weekday, time.first, time.second);
}

void SettingsController::setReminderTime(int hour, int minute) {
    auto& reminders = services_.reminders;
    // Remembered before the request goes out, so that a day chosen next carries this time. The day
    // is found the same way: the one last chosen here, else the service's.
    chosenTime_ = std::pair(hour, minute);
    reminders.setTime(chosenDay_.value_or(reminders.weekday()), hour, minute);
}

void SettingsController::showWelcome() {
    // The request is stored before the main window is brought forward, so it is already there when
    // that window comes up.
    onboardingReplay.set(true);
    if (services_.openMainWindow) services_.openMainWindow();
}

void SettingsController::sendTestEvent() { services_.telemetry.sendTestEvent(); }

void SettingsController::openLink(const std::string& url, std::function<void(bool opened)> answered) {
    // Without an opener the answer comes at once, inside this call; otherwise the opener takes
    // over `answered`. The caller must pass a callable function, since it is called without a
    // test.
    if (!services_.openURL) return answered(false);
    services_.openURL(url, std::move(answered));
}

void SettingsController::changeAccessSettings() {
    track(TelemetryAction::accessSettings);
    accessAttempted = true;
    // False both when there is no function to open the settings and when that function reports
    // that nothing opened; accessAttempted tells these apart from never having tried.
    accessSettingsOpened = services_.openAccessSettings && services_.openAccessSettings();
}

void SettingsController::relaunch() {
    if (services_.relaunch) services_.relaunch();
}

void SettingsController::turnOnHelper() { helperSetUp_.turnOn(); }

void SettingsController::turnOffHelper() { helperSetUp_.turnOff(); }

void SettingsController::openHelperSettings() { helperSetUp_.openApprovalSettings(); }

}  // namespace sorvel
