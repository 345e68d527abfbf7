// A settings window on its own user defaults, telemetry, reminder service, Full Disk Access store and helper
// status, with a folder chooser the test answers.
#pragma once

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Reminders/Logic/tests/FakeReminderCenter.h"
#include "SorvelApp/Reminders/Logic/SorvelReminders.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/SorvelSettings.h"
#include "SorvelApp/Settings/SorvelSettingsTab.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::settings_testing {

using FakeReminderCenter = reminders_testing::FakeReminderCenter;

// Members are built in the order they are declared at the end of the struct: the telemetry harness
// with its defaults and the fake centre come before the reminders and the skipped folders that are
// constructed from them. Several services hold functions that capture `this`, so a harness has to
// stay where it was created.
struct SettingsHarness {
    explicit SettingsHarness(bool withUpdates = true)
        : reminders(center, telemetry.defaults),
          access([this] { return accessStatus; }),
          helper(SorvelAdminHelper::Environment{.executable = "/nowhere/SorvelApp",
                                                .installedApplication = "/usr/local/bin/SorvelApp",
                                                .control = {}},
                 QtMainThreadExecutor::shared()),
          withUpdates_(withUpdates) {
        // The answer is read from settingsOpen at each call, so a test can still change it after
        // construction.
        access.openPrivacySettings = [this] { return settingsOpen; };
        // Usage events are recorded only while analytics runs.
        telemetry.telemetry.setConsent(true, false);
        // Events recorded during set-up are dropped, so a test can compare actions() with a
        // complete list.
        telemetry.analytics.events.clear();
    }
    ~SettingsHarness() {
        // Deleted here and not left to the members, because the window's controller calls
        // functions that read them. The pointer is still null when open() never ran, and deleting
        // null does nothing.
        delete window;
        // The override sits in an instance shared by the whole process; left set, it would colour
        // the windows of later tests.
        SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
    }

    // Call once per harness: `window` holds a single pointer and the destructor deletes only that
    // one. Defaults that the window should find when it is built are set before this call.
    SorvelSettings* open() {
        auto controller = std::make_unique<SettingsController>(SettingsController::Services{
            .defaults = telemetry.defaults,
            .telemetry = telemetry.telemetry,
            .reminders = reminders,
            .accessStatus = access.status,
            .reprobeAccess = [this] { access.reprobe(); },
            .openAccessSettings = [this] { return access.openSettings(); },
            .relaunch = [this] { access.relaunch(); },
            .skippedFolders = skippedFolders,
            .adminHelper = &helper,
            .executor = QtMainThreadExecutor::shared(),
            .chooseFolder = [this] { return chosen; },
            .openMainWindow = [this] { ++mainWindowOpened; },
            .openURL =
                [this](const std::string& url, std::function<void(bool)> answered) {
                    // Recorded before the answer goes out, so the address is already in `opened`
                    // when the failure is handled.
                    opened.push_back(url);
                    answered(false);  // as on this desktop, which has no System Settings
                },
        });
        SorvelSettings::Services services{.controller = std::move(controller), .home = home};
        if (withUpdates_) {
            services.makeUpdateControls = [] {
                auto* label = new QWidget();
                label->setObjectName(QStringLiteral("update-controls"));
                label->setMinimumHeight(60);
                return label;
            };
        }
        // The window takes over the controller here; from now on tests reach it through
        // controller().
        window = new SorvelSettings(std::move(services));
        window->resize(900, 860);
        window->show();
        test::processEvents();
        return window;
    }

    // This and the helpers below that look things up in the window need open() to have run, since
    // they dereference `window` unchecked.
    SettingsController& controller() const { return window->controller(); }
    UserDefaults& defaults() { return telemetry.defaults; }

    void choose(const std::string& title) { click(window->tab(title)); }
    // The named feature actions sent so far, in order.
    std::vector<std::string> actions() const {
        std::vector<std::string> names;
        for (const auto& event : telemetry.analytics.events) {
            // A feature action without a text "action" property still adds an empty string, so the
            // size of the result equals the number of feature actions.
            if (event.name != "feature_action") continue;
            const auto found = event.properties.find("action");
            const std::string* text = found == event.properties.end() ? nullptr : found->second.textValue();
            names.push_back(text ? *text : std::string());
        }
        return names;
    }
    template <class Widget>
    Widget* find(const QString& name) const {
        return window->findChild<Widget*>(name);
    }
    // The first button (of the page shown) whose text or accessible name is `title`.
    QAbstractButton* button(const QString& title) const {
        for (auto* candidate : window->findChildren<QAbstractButton*>()) {
            // isVisibleTo() leaves out buttons on hidden pages or in hidden rows, which is why a
            // null result can prove that a button is not offered.
            if ((candidate->text() == title || candidate->accessibleName() == title) &&
                candidate->isVisibleTo(window)) {
                return candidate;
            }
        }
        return nullptr;
    }
    static void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        test::processEvents();
    }

    telemetry_testing::TelemetryHarness telemetry;
    FakeReminderCenter center;
    SorvelReminders reminders;
    FullDiskAccessStatus accessStatus = FullDiskAccessStatus::notGranted;
    bool settingsOpen = true;
    SorvelFullDiskAccess access;
    SorvelAdminHelper helper;
    SkippedFolders skippedFolders{telemetry.defaults, QtMainThreadExecutor::shared()};
    std::optional<std::string> chosen;
    std::string home = "/home/ada";
    int mainWindowOpened = 0;
    std::vector<std::string> opened;
    SorvelSettings* window = nullptr;

private:
    bool withUpdates_;
};

}  // namespace sorvel::settings_testing
