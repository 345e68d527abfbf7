/*
 * Sends the user to the place where an app is updated and reports what came of the click.
 * display() stores the app and the lock state and picks the buttons to show; a click then runs
 * openPage() or openAppForUpdate(), which put their outcome in updateMessage_ and on the label. A
 * page may answer late through a callback, so messageEpoch_ is captured with the request and
 * compared on the answer. Starting the app gives its result at once and needs no such check.
 */
#include "SorvelApp/Applications/ApplicationUpdates.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelScanner/Policy/BundleInfo.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"

#include <QtCore/QProcess>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace ApplicationUpdates {

std::string explanation(const InstalledApplication& app, bool isProtected) {
    if (isProtected) return "Apple updates this app through macOS Software Update.";
    return "Installed version: " + app.version +
           ". Use the app's own Check for Updates command, or App Store for apps downloaded there.";
}

std::string pageMessage(std::string_view name, bool opened) {
    const std::string shown(name);
    return opened ? "Requested " + shown + ". Check and install updates there; Sorvel hasn't verified an update."
                  : "Couldn't open " + shown + ". Open it from the Apple menu instead.";
}

std::string appMessage(const InstalledApplication& app, const std::optional<std::string>& failure) {
    if (failure) return "Couldn't open this app: " + *failure;
    return "Opened " + app.name +
           ". Complete any update using its own menu or publisher instructions; no update was verified by Sorvel.";
}

// Each failure comes back as text: what the two reads throw, like the exception thrown below, ends
// in the catch and becomes its message. An empty result means the program was started.
std::optional<std::string> openApplication(const InstalledApplication& app) {
    try {
        const FileIdentity identity = FileIdentity::read(app.url);
        const std::string* name = nullptr;
        std::optional<PropertyListValue::Dictionary> info;
        // Anything but a directory with the extension "app" leaves info empty, so name stays null
        // and the check below refuses it. info is declared outside this test because name is taken
        // from one of its entries and is still used when the path is built.
        if (identity.isDirectory() && app.url.pathExtension() == "app") info = BundleInfo::read(app.url);
        if (info) {
            if (const auto found = info->find("CFBundleExecutable"); found != info->end())
                name = found->second.stringValue();
        }
        // A slash would let the name point outside Contents/MacOS. "Notes" passes and gives
        // <bundle>/Contents/MacOS/Notes; "../Notes" is refused.
        if (!name || name->empty() || name->find('/') != std::string::npos)
            throw ReviewFailure("This app is no longer available. Refresh the inventory.");
        const std::string program = app.url.path + "/Contents/MacOS/" + *name;
        if (!QProcess::startDetached(qs(program), {})) return "The app could not be started.";
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

}  // namespace ApplicationUpdates

ApplicationUpdatesSection::ApplicationUpdatesSection(SorvelTelemetry& telemetry, Actions actions, QWidget* parent)
    : View(parent), telemetry_(telemetry), actions_(std::move(actions)) {
    auto* title = HStack(
        Qt::AlignVCenter, 6,
        {new SymbolView("arrow.triangle.2.circlepath", 12),
         new Text(QStringLiteral("Application updates"), TextStyle{.size = 12, .weight = FontWeight::semibold})});
    explanation_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    openApp_ = new SorvelButton(QStringLiteral("Open app to update"), false);
    store_ = new SorvelButton(QStringLiteral("App Store updates"), false);
    softwareUpdate_ = new SorvelButton(QStringLiteral("Open Software Update"), false);
    connect(openApp_, &QAbstractButton::clicked, this, [this] { openAppForUpdate(); });
    connect(store_, &QAbstractButton::clicked, this,
            [this] { openPage(ApplicationUpdates::appStoreUpdatesURL, "App Store"); });
    connect(softwareUpdate_, &QAbstractButton::clicked, this,
            [this] { openPage(ApplicationUpdates::softwareUpdateURL, "Software Update"); });
    message_ = new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(explanation_);
    layout->addWidget(HStack(Qt::AlignVCenter, 10, {openApp_, store_, softwareUpdate_, Spacer{}}));
    layout->addWidget(message_);
}

void ApplicationUpdatesSection::display(const InstalledApplication& app, bool isProtected, bool busy) {
    // Another app drops the last message and starts a new epoch; a repeated display of the same
    // app, as on an ordinary refresh, keeps the message.
    if (!app_ || app_->id() != app.id()) {
        updateMessage_.reset();
        ++messageEpoch_;
    }
    app_ = app;
    busy_ = busy;
    explanation_->setText(qs(ApplicationUpdates::explanation(app, isProtected)));
    openApp_->setVisible(!isProtected);
    store_->setVisible(!isProtected);
    softwareUpdate_->setVisible(isProtected);
    // The lock holds back just the launch; the two page buttons stay usable while busy.
    openApp_->setEnabled(!busy);
    message_->setText(qs(updateMessage_.value_or(std::string(ApplicationUpdates::idleText))));
}

// The epoch must move together with the reset: otherwise a page's answer still on its way would
// pass the check in openPage() and bring the old message back.
void ApplicationUpdatesSection::forgetMessage() {
    updateMessage_.reset();
    ++messageEpoch_;
    message_->setText(qs(std::string(ApplicationUpdates::idleText)));
}

void ApplicationUpdatesSection::openPage(std::string_view url, std::string_view name) {
    // Counted at the click, before it is known whether the page opens.
    telemetry_.trackFeatureAction(SorvelFeature::applications, TelemetryAction::updateHandoff);
    const auto answered = [this, name = std::string(name), asked = messageEpoch_](bool opened) {
        // An answer that comes after the section started over (another app, a new measuring) is dropped.
        if (asked != messageEpoch_) return;
        updateMessage_ = ApplicationUpdates::pageMessage(name, opened);
        message_->setText(qs(*updateMessage_));
    };
    // Without an opener the answer is given here, so the user still reads the "Couldn't open"
    // text.
    if (!actions_.openPage) return answered(false);
    actions_.openPage(url, this, answered);
}

void ApplicationUpdatesSection::openAppForUpdate() {
    // Tested before the telemetry operation starts, so a refused click leaves no operation behind.
    if (!app_ || busy_) return;
    const auto operation = telemetry_.startOperation(SorvelFeature::applications, SorvelOperation::appUpdate);
    const auto failure = actions_.openApp(*app_);
    telemetry_.finishOperation(operation,
                               failure ? TelemetryOperationStatus::failed : TelemetryOperationStatus::succeeded);
    updateMessage_ = ApplicationUpdates::appMessage(*app_, failure);
    message_->setText(qs(*updateMessage_));
}

}  // namespace sorvel
