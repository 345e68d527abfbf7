#include "SorvelApp/Frame/SorvelAppDelegate.h"

#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelScanner/Cleanup/OperationLock.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsClient.h"
#include "SorvelApp/Telemetry/Logic/CrashReportingClient.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "model/AppStorageLocation.h"
#include "model/PreferencesMigration.h"
#include "platform/UserDefaults.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <algorithm>
#include <chrono>

namespace sorvel {

SorvelAppDelegate::SorvelAppDelegate(UserDefaults& defaults, SorvelTelemetry& telemetry,
                                     NotificationCenter& notifications, std::vector<std::string> arguments,
                                     QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      telemetry_(telemetry),
      notifications_(notifications),
      arguments_(std::move(arguments)) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

bool SorvelAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !quitApproved_ &&
        terminationReply() != TerminationReply::terminateNow)
        return true;
    return QObject::eventFilter(watched, event);
}

bool SorvelAppDelegate::isScanReportMode() const {
    return std::find(arguments_.begin(), arguments_.end(), scanReportOption) != arguments_.end();
}

void SorvelAppDelegate::finishLaunching() {
    PreferencesMigration::runIfNeeded(defaults_.domain(), defaults_);
    AppStorageLocation::adoptLegacyRecordsIfNeeded();
    ProtectedDataGate::setConsentDialogProbe(&SorvelAppDelegate::isConsentDialogVisible);
    SorvelInputModality::shared();
    if (refreshReminders) refreshReminders();
    if (!isScanReportMode()) telemetry_.appDidStart();
    if (activateApplication) activateApplication();
}

SorvelAppDelegate::TerminationReply SorvelAppDelegate::terminationReply() {
    if (lock_ == nullptr) return TerminationReply::terminateNow;
    if (updateRelaunchReserved && updateRelaunchReserved()) return TerminationReply::terminateNow;
    if (!lock_->busy()) return TerminationReply::terminateNow;
    // A file operation runs: explain on the window the user works in, once per window.
    DialogSheet::present(QStringLiteral("A file operation is still running"), std::nullopt,
                         QStringLiteral("Let cleanup or the SSD operation finish before quitting Sorvel."), {},
                         QStringLiteral("Keep Sorvel Open"), SorvelDialog::Intent::information, [] {});
    return TerminationReply::terminateCancel;
}

bool SorvelAppDelegate::requestQuit() {
    if (terminationReply() != TerminationReply::terminateNow) return false;
    // Asked once: the Quit event that follows is not asked again.
    quitApproved_ = true;
    QCoreApplication::quit();
    quitApproved_ = false;
    return true;
}

void SorvelAppDelegate::flushTelemetry() {
    if (isScanReportMode()) return;
    if (telemetry_.analyticsStarted() && telemetry_.analyticsClient() != nullptr) telemetry_.analyticsClient()->flush();
    if (telemetry_.crashReportingStarted() && telemetry_.crashReportingClient() != nullptr &&
        telemetry_.defaults().boolForKey(TelemetryConsent::crashDiagnosticsKey)) {
        telemetry_.crashReportingClient()->flush(std::chrono::seconds(2));
    }
}

bool SorvelAppDelegate::isConsentDialogVisible() { return false; }

void SorvelAppDelegate::handleNotificationResponse(std::string_view identifier) {
    if (identifier != reminderIdentifier) return;
    notifications_.post(Notifications::Navigate{"overview"});
    if (activateApplication) activateApplication();
}

}  // namespace sorvel
