// The application's updater, one per run: reads the update settings, checks the https feed when asked (or
// daily with automatic checks on), and installs an update the user approved: the archive is downloaded over
// https, its Ed25519 signature checked over the exact bytes, unpacked into a fresh private staging folder and
// swapped atomically for the per-user installation, only while the installation gate holds the one-operation
// lock. Publishes its state for the menu command and the settings section, and each update found for the
// prompt that asks the user; a version the user skipped is not offered again by an automatic check. Main
// thread only.
//
// Feed (JSON): {"version": "1.2", "url": "https://…/Sorvel-1.2.tar.gz", "signature": "<base64 Ed25519>"}.
#pragma once

#include "SorvelApp/Telemetry/HttpsRequest.h"
#include "SorvelApp/Updates/SorvelUpdateConfiguration.h"
#include "SorvelApp/Updates/Logic/SorvelUpdateInstallationGate.h"
#include "platform/Published.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QNetworkReply;

namespace sorvel {

class CleanupEngine;
class UserDefaults;

class SorvelUpdater : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view statusNotConfigured = "Updates are not configured in this build.";
    static constexpr std::string_view statusFailedToStart =
        "The updater could not start. Please download Sorvel from its official download page.";
    static constexpr std::string_view statusRunning =
        "Check for a new version of Sorvel. Installation requires your approval.";
    static constexpr std::string_view statusWaiting =
        "The update will install when the current file operation finishes.";
    static constexpr std::string_view automaticChecksKey = "SorvelAutomaticallyCheckForUpdates";
    static constexpr std::string_view skippedVersionKey = "SorvelSkippedUpdateVersion";

    struct AvailableUpdate {
        std::string version;
        std::string url;
        std::string signature;
        bool operator==(const AvailableUpdate&) const = default;
    };

    struct Options {
        // The settings, read at start; the information dictionary's when empty.
        std::function<std::optional<SorvelUpdateConfiguration>()> configuration;
        // The per-user installation an update replaces; its parent must be the user's to write.
        std::string installationFolder;
        std::string currentVersion;
        HttpsRequest::Options transport;
        std::chrono::milliseconds automaticCheckInterval{24 * 60 * 60 * 1000};
        // Starts the installed program after a swap; the application then quits.
        std::function<void(const std::string& installationFolder)> relaunch;
    };

    SorvelUpdater(UserDefaults& defaults, Options options, QObject* parent = nullptr);
    ~SorvelUpdater() override;

    // "~/.local/opt/Sorvel".
    static std::string defaultInstallationFolder();
    // Compares dotted version numbers piece by piece; a missing piece counts as 0.
    static bool isNewer(std::string_view candidate, std::string_view current);

    Published<bool> ready{false};
    Published<bool> canCheck{true};
    Published<bool> automaticChecks{false};
    Published<std::string> status{std::string(statusNotConfigured)};
    // A newer version the last check found, waiting for the user's answer: each assignment of a value is a new
    // offer to ask about. An automatic check does not offer the version the user skipped.
    Published<std::optional<AvailableUpdate>> available;
    // Why the last update cycle ended without installing; none after a success.
    Published<std::optional<std::string>> lastError;

    // Once per run: makes the gate, then reads the settings and starts checking when they are valid.
    void start(CleanupEngine& cleanup, MainThreadExecutor& executor);
    // A check the user asked for; without a running updater `unavailable` is called with the status.
    void checkForUpdates(const std::function<void(const std::string& status)>& unavailable = {});
    // The user's answers to the update found: install it now, ask again at the next check, or not again for
    // this version unless the user checks.
    void installUpdate();
    void remindLater();
    void skipVersion();
    // The settings switch; nothing while the updater is not running.
    void setAutomaticChecks(bool on);

    SorvelUpdateInstallationGate* installation() const { return installation_.get(); }
    const std::optional<SorvelUpdateConfiguration>& configuration() const { return configuration_; }
    const std::string& currentVersion() const { return options_.currentVersion; }

    // The installation gate's side of an update cycle.
    bool shouldPostponeRelaunch(SorvelUpdateInstallationGate::Continuation installation);
    void updateDidAbort();
    void updateCycleDidFinish();

signals:
    // An update cycle (a check that found nothing, an installation, a refusal) has ended.
    void cycleEnded();

private:
    void check(bool userInitiated);
    void fetch(const std::string& url, std::function<void(const QByteArray& bytes)> done);
    void feedArrived(const QByteArray& bytes);
    void archiveArrived(const AvailableUpdate& update, const QByteArray& bytes);
    void install(const std::string& staging, const std::string& version);
    void abort(const std::string& why);

    UserDefaults& defaults_;
    Options options_;
    std::optional<SorvelUpdateConfiguration> configuration_;
    std::unique_ptr<SorvelUpdateInstallationGate> installation_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QTimer automaticTimer_;
    std::string staging_;
    bool userInitiated_ = false;
};

}  // namespace sorvel
