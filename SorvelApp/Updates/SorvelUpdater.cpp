/*
 * Drives an update as a chain of callbacks: a check fetches the feed, a newer version is published
 * as an offer, and the user's approval starts a second fetch whose bytes are verified, unpacked
 * and swapped in. `canCheck` is cleared when a check or installation begins and set again when an
 * offer is made or the cycle ends. The reply in flight and an installation held by the gate both
 * block further answers. Failures go through abort and other endings through updateCycleDidFinish;
 * both give the gate's lock back before they signal the end. start must come first, since it makes
 * the gate and sets `ready`.
 */
#include "SorvelUpdater.h"

#include "SorvelApp/Telemetry/AppInfoDictionary.h"
#include "SorvelApp/Updates/Logic/UpdateArchive.h"
#include "SorvelApp/Updates/Logic/UpdateError.h"
#include "SorvelApp/Updates/UpdateSignature.h"
#include "platform/UserDefaults.h"

#include <QtNetwork/QNetworkReply>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <vector>

namespace sorvel {

namespace {

// The largest feed and archive downloaded.
constexpr qint64 maximumFeedBytes = 1 << 20;
// 512 * 2^20 = 536,870,912 bytes. fetch applies this limit to both downloads while they run; the
// smaller feed limit is tested in feedArrived.
constexpr qint64 maximumArchiveBytes = 512ll << 20;

// A piece without leading digits counts as 0, and anything after the digits is ignored: "1.10"
// gives 1 and 10, "1.2-beta" gives 1 and 2.
std::vector<long> versionPieces(std::string_view version) {
    std::vector<long> pieces;
    while (!version.empty()) {
        long value = 0;
        const auto dot = version.find('.');
        const auto piece = version.substr(0, dot);
        std::from_chars(piece.data(), piece.data() + piece.size(), value);
        pieces.push_back(value);
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return pieces;
}

// "/opt/Sorvel" gives "/opt"; a path directly below the root, or one without a slash, gives "/".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Swaps the staged folder in for the installation in one step; the replaced installation is removed after.
void swapInstallation(const std::string& staging, const std::string& installation) {
    // An exchange needs both paths to exist. After it the staging path holds the replaced
    // installation, which is why that path is removed.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, installation.c_str(), RENAME_EXCHANGE) == 0) {
        UpdateArchive::removeTree(staging);
        return;
    }
    // ENOENT is taken as a first installation with nothing to exchange. RENAME_NOREPLACE then
    // fails if something has appeared at the target in the meantime.
    if (errno != ENOENT ||
        ::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, installation.c_str(), RENAME_NOREPLACE) != 0) {
        throw UpdateError("The update could not be installed.");
    }
}

}  // namespace

SorvelUpdater::SorvelUpdater(UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent), defaults_(defaults), options_(std::move(options)) {
    // The manager does not follow redirects by default; an answer such as 301 then fails the 200
    // to 299 test in fetch.
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    automaticTimer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&automaticTimer_, &QTimer::timeout, this, [this] {
        if (ready.get()) check(false);
    });
}

SorvelUpdater::~SorvelUpdater() {
    if (QNetworkReply* reply = reply_.data()) {
        // Disconnected first, because QNetworkReply::abort emits finished, and the handler would
        // run on an object that is being destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (!staging_.empty()) UpdateArchive::removeTree(staging_);
    if (installation_) installation_->releaseReservation();
}

std::string SorvelUpdater::defaultInstallationFolder() {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/opt/Sorvel";
}

bool SorvelUpdater::isNewer(std::string_view candidate, std::string_view current) {
    auto a = versionPieces(candidate);
    auto b = versionPieces(current);
    // Both lists are padded with zeros to one length and compared from the left: "1.10" is newer
    // than "1.9", while "1.2.0" is not newer than "1.2".
    a.resize(std::max(a.size(), b.size()));
    b.resize(a.size());
    return a > b;
}

void SorvelUpdater::start(CleanupEngine& cleanup, MainThreadExecutor& executor) {
    if (installation_) return;
    installation_ = std::make_unique<SorvelUpdateInstallationGate>(cleanup, executor);
    const auto configuration =
        options_.configuration ? options_.configuration() : SorvelUpdateConfiguration::make(AppInfoDictionary::main());
    // `status` keeps its initial "not configured" text here, and `ready` stays false.
    if (!configuration) return;
    configuration_ = configuration;
    // Our updater cannot run where it could not swap the installation: a folder the user cannot write.
    const std::string parent = parentOf(options_.installationFolder);
    // Makes just the last folder level; one that exists already is fine. Write access matters
    // because both the staging folder and the renames need it.
    const bool parentReady = ::mkdir(parent.c_str(), 0755) == 0 || errno == EEXIST;
    if (options_.installationFolder.empty() || !parentReady || ::access(parent.c_str(), W_OK) != 0) {
        status = std::string(statusFailedToStart);
        return;
    }
    ready = true;
    status = std::string(statusRunning);
    canCheck = true;
    automaticChecks = defaults_.boolForKey(automaticChecksKey);
    // The first automatic check comes one full interval after the start, not at once.
    if (automaticChecks.get()) automaticTimer_.start(options_.automaticCheckInterval);
}

void SorvelUpdater::checkForUpdates(const std::function<void(const std::string& status)>& unavailable) {
    if (!ready.get() || !configuration_) {
        if (unavailable) unavailable(status.get());
        return;
    }
    // While another cycle is under way this does nothing, and `unavailable` is not called either.
    check(true);
}

void SorvelUpdater::check(bool userInitiated) {
    if (!canCheck.get() || !configuration_) return;
    canCheck = false;
    // Kept in a member because the feed arrives later, and feedArrived needs it to decide whether
    // a skipped version counts.
    userInitiated_ = userInitiated;
    lastError = std::nullopt;
    fetch(configuration_->feedURL, [this](const QByteArray& bytes) { feedArrived(bytes); });
}

void SorvelUpdater::installUpdate() {
    const auto update = available.get();
    // A download in flight or an installation held by the gate means an earlier approval or check
    // is still being worked on. After an abort `available` is still set, so the same offer can be
    // installed again.
    if (!update || !ready.get() || reply_ || (installation_ && installation_->holding())) return;
    canCheck = false;
    const auto url = HttpsRequest::httpsURL(update->url);
    if (!url || !update->url.starts_with("https:")) {
        abort("The update was refused: its address is not https.");
        return;
    }
    // The offer is copied into the callback, so the archive is checked against the signature it
    // was offered with, even if `available` changes during the download.
    fetch(update->url, [this, update = *update](const QByteArray& bytes) { archiveArrived(update, bytes); });
}

void SorvelUpdater::remindLater() {
    // Once installing, the question has been answered.
    if (!available.get() || reply_ || (installation_ && installation_->holding())) return;
    available = std::nullopt;
    updateCycleDidFinish();
}

void SorvelUpdater::skipVersion() {
    const auto update = available.get();
    if (!update || reply_ || (installation_ && installation_->holding())) return;
    // Just the latest skipped version is remembered; feedArrived compares it as exact text, so a
    // later version is offered again.
    defaults_.set(skippedVersionKey, update->version);
    available = std::nullopt;
    updateCycleDidFinish();
}

void SorvelUpdater::setAutomaticChecks(bool on) {
    if (!ready.get()) return;
    defaults_.set(automaticChecksKey, on);
    automaticChecks = on;
    if (on) {
        automaticTimer_.start(options_.automaticCheckInterval);
    } else {
        automaticTimer_.stop();
    }
}

void SorvelUpdater::fetch(const std::string& address, std::function<void(const QByteArray& bytes)> done) {
    const auto url = HttpsRequest::httpsURL(address);
    if (!url) {
        abort("The update was refused: its address is not https.");
        return;
    }
    QNetworkReply* reply = network_.get(HttpsRequest::make(*url, options_.transport));
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        // Cleared before `done` or abort runs, because the user's answers are ignored while a
        // reply is set.
        reply_.clear();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP status the code is 0, which fails this test as well.
        if (reply->error() != QNetworkReply::NoError || code < 200 || code >= 300) {
            abort("The update could not be downloaded.");
            return;
        }
        done(reply->readAll());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > maximumArchiveBytes) {
            // Disconnected before the abort, whose finished signal would otherwise end the cycle a
            // second time.
            reply->disconnect(this);
            reply->abort();
            reply_.clear();
            abort("The update is too large.");
        }
    });
}

void SorvelUpdater::feedArrived(const QByteArray& bytes) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which fails
    // is_object below. The contains tests must come before the lookups, since [] on a constant
    // object needs the key to exist.
    const auto feed = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (bytes.size() > maximumFeedBytes || !feed.is_object() || !feed.contains("version") || !feed.contains("url") ||
        !feed.contains("signature") || !feed["version"].is_string() || !feed["url"].is_string() ||
        !feed["signature"].is_string()) {
        abort("The update feed could not be read.");
        return;
    }
    AvailableUpdate update{feed["version"], feed["url"], feed["signature"]};
    // The skipped version holds back automatic checks only; a check the user asked for offers it
    // again.
    const bool skipped = !userInitiated_ && defaults_.stringForKey(skippedVersionKey) == update.version;
    if (!isNewer(update.version, options_.currentVersion) || skipped) {
        available = std::nullopt;
        updateCycleDidFinish();
        return;
    }
    // The cycle stays open for the user's answer, so cycleEnded is not emitted here, but a new
    // check is allowed.
    available = update;
    canCheck = true;
}

void SorvelUpdater::archiveArrived(const AvailableUpdate& update, const QByteArray& bytes) {
    const std::string_view archive(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Must stay ahead of the unpacking, so that libarchive reads just bytes that match the
    // configured key.
    if (!configuration_ || !UpdateSignature::verify(configuration_->publicKey, archive, update.signature)) {
        abort("The update was refused: its signature does not check out.");
        return;
    }
    try {
        // Unpacking beside the installation keeps both on one file system under normal conditions,
        // which the renames in swapInstallation need.
        staging_ = UpdateArchive::unpack(archive, parentOf(options_.installationFolder));
    } catch (const UpdateError& error) {
        abort(error.what());
        return;
    }
    const std::string version = update.version;
    // The version is copied because the gate may run this long after `update` is gone. The gate
    // runs the closure itself only when it postponed; otherwise it has dropped it, and the next
    // line installs directly.
    const bool postponed = shouldPostponeRelaunch([this, version] { install(staging_, version); });
    if (!postponed) install(staging_, version);
}

void SorvelUpdater::install(const std::string& staging, const std::string& version) {
    try {
        swapInstallation(staging, options_.installationFolder);
    } catch (const UpdateError& error) {
        abort(error.what());
        return;
    }
    // Both callers pass `staging_` itself as `staging`, so the parameter is empty from here on.
    // Clearing it records that there is no staged folder left to remove.
    staging_.clear();
    // Later checks in this run compare against the version just installed.
    options_.currentVersion = version;
    available = std::nullopt;
    // Called before the cycle is finished, so the gate still holds the operation lock during the
    // relaunch call.
    if (options_.relaunch) options_.relaunch(options_.installationFolder);
    updateCycleDidFinish();
}

void SorvelUpdater::abort(const std::string& why) {
    if (!staging_.empty()) UpdateArchive::removeTree(std::exchange(staging_, std::string()));
    // Set before updateDidAbort, so a listener to cycleEnded already finds the reason.
    lastError = why;
    updateDidAbort();
}

bool SorvelUpdater::shouldPostponeRelaunch(SorvelUpdateInstallationGate::Continuation installation) {
    if (!installation_) return false;
    const bool postponed = installation_->shouldPostponeRelaunch(std::move(installation));
    // The waiting text stays until a later updateCycleDidFinish puts the normal one back.
    if (postponed) status = std::string(statusWaiting);
    return postponed;
}

void SorvelUpdater::updateDidAbort() {
    if (installation_) installation_->releaseReservation();
    canCheck = true;
    emit cycleEnded();
}

void SorvelUpdater::updateCycleDidFinish() {
    // A cycle that reserved nothing, such as a check without a result, passes through here
    // harmlessly, because the gate then has no token to return. Releasing comes before the signal,
    // so listeners find the reservation gone.
    if (installation_) installation_->releaseReservation();
    status = std::string(statusRunning);
    canCheck = true;
    emit cycleEnded();
}

}  // namespace sorvel
