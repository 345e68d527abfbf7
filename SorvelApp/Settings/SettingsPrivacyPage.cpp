// The Privacy tab: the two consents, the analytics connection with its test event, and the links.
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsBindings.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/SettingsPages.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QPointer>

namespace sorvel {

void SettingsPages::addPrivacy(Box* column, SettingsController& c) {
    auto& telemetry = c.telemetry();
    auto* card = new SettingsCard();
    auto* analyticsSwitch = boundSwitch(c.shareAnonymousAnalytics, QStringLiteral("Share usage analytics"));
    auto* analytics = new SettingsRowHeading(QStringLiteral("Share usage analytics"), {});
    card->addRow(settingsRow(nullptr, analytics, {analyticsSwitch}));
    auto* crashSwitch = boundSwitch(c.shareCrashDiagnostics, QStringLiteral("Share crash diagnostics"));
    auto* crash = new SettingsRowHeading(QStringLiteral("Share crash diagnostics"), {});
    card->addRow(settingsRow(nullptr, crash, {crashSwitch}));
    auto* connection = new SettingsRowHeading(QStringLiteral("Analytics connection"), {});
    auto* test = new SorvelButton(QStringLiteral("Send test event"), false);
    QObject::connect(test, &QAbstractButton::clicked, test, [&c] { c.sendTestEvent(); });
    card->addRow(settingsRow(nullptr, connection, {test}));

    const auto& links = SorvelServiceConfiguration::shared();
    QWidget* privacyLink = nullptr;
    QWidget* supportLink = nullptr;
    if (links.privacyURL) {
        auto* button = new SorvelButton(QStringLiteral("Privacy"), false);
        QObject::connect(button, &QAbstractButton::clicked, button, [&c, url = *links.privacyURL, button] {
            c.openLink(url, [button = QPointer(button)](bool opened) {
                if (!opened && button) DesktopOpening::sayNotOpened(button, DesktopOpening::pageText());
            });
        });
        privacyLink = button;
    }
    if (links.supportURL) {
        auto* button = new SorvelButton(QStringLiteral("Support"), false);
        QObject::connect(button, &QAbstractButton::clicked, button, [&c, url = *links.supportURL, button] {
            c.openLink(url, [button = QPointer(button)](bool opened) {
                if (!opened && button) DesktopOpening::sayNotOpened(button, DesktopOpening::pageText());
            });
        });
        supportLink = button;
    } else {
        supportLink = new SymbolView("hand.raised", 13, SorvelPalette::violet);
    }
    card->addRow(settingsRow(
        nullptr,
        new SettingsRowHeading(QStringLiteral("Your choice"),
                               QStringLiteral("Anonymous usage analytics is on by default for new installs; crash "
                                              "reporting is off until you turn it on. Change either here at any "
                                              "time. Scanning and cleanup work the same either way.")),
        {HStack(Qt::AlignVCenter, 8, {privacyLink, supportLink})}));

    const auto render = [=, &telemetry] {
        analytics->detail()->setText(
            QString::fromStdString(SettingsPresenter::analyticsHelp(telemetry.analyticsConfigured.get())));
        analyticsSwitch->setEnabled(telemetry.analyticsConfigured.get());
        crash->detail()->setText(
            QString::fromStdString(SettingsPresenter::crashDiagnosticsHelp(telemetry.crashReportingConfigured.get())));
        crashSwitch->setEnabled(telemetry.crashReportingConfigured.get());
        connection->detail()->setText(QString::fromStdString(telemetry.connectionStatus.get()));
        test->setEnabled(telemetry.trackingActive.get());
    };
    render();
    Observe::changes(card, telemetry.analyticsConfigured, telemetry.crashReportingConfigured, telemetry.trackingActive,
                     telemetry.connectionStatus, render);
    auto* section = settingsSection(QStringLiteral("Privacy & diagnostics"), card);
    SorvelFadeUp::apply(section);
    column->add(fillWidth(section));
}

}  // namespace sorvel
