#include "SorvelAnalyticsClient.h"

#include "SorvelApp/Telemetry/Logic/AnalyticsBatch.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsEndpoint.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsInstallIdentifier.h"
#include "SorvelApp/Telemetry/HttpsRequest.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "platform/FileError.h"
#include "platform/UserDefaults.h"

#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <chrono>

namespace sorvel {

namespace {

std::vector<Uuid> identifiers(const std::vector<QueuedTelemetryEvent>& events) {
    std::vector<Uuid> result;
    result.reserve(events.size());
    for (const auto& event : events) result.push_back(event.insertID);
    return result;
}

// The endpoint as a URL Qt will send to, or an empty one when none is configured.
QUrl endpointURL(const UserDefaults& defaults) {
    const auto address = AnalyticsEndpoint::configured(defaults);
    if (!address) return {};
    return HttpsRequest::httpsURL(*address).value_or(QUrl());
}

// A refusal that retrying the same batch will not change.
bool isPermanentRejection(int status) { return status >= 400 && status < 500 && status != 408 && status != 429; }

}  // namespace

SorvelAnalyticsClient::SorvelAnalyticsClient(UserDefaults& defaults, Options options, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      options_(std::move(options)),
      queue_(options_.dataFolder.appending(TelemetryQueue::fileName), options_.capacity) {
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    flushTimer_.setTimerType(Qt::CoarseTimer);
    connect(&flushTimer_, &QTimer::timeout, this, &SorvelAnalyticsClient::flush);
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &SorvelAnalyticsClient::saveQuietly);
}

SorvelAnalyticsClient::~SorvelAnalyticsClient() {
    abortUpload();
    if (started_) saveQuietly();
}

void SorvelAnalyticsClient::start() {
    if (started_) return;
    started_ = true;
    flushAgain_ = false;
    queue_.load();
    try {
        installID_ = AnalyticsInstallIdentifier::loadOrCreate(
            options_.dataFolder.appending(AnalyticsInstallIdentifier::fileName));
    } catch (const FileError& error) {
        installID_ = Uuid::random();
        options_.log(std::string("Analytics install identifier not stored: ") + error.what());
    }
    flushTimer_.start(options_.flushInterval);
}

void SorvelAnalyticsClient::stop() {
    started_ = false;
    flushAgain_ = false;
    flushTimer_.stop();
    saveTimer_.stop();
    abortUpload();
    discardQuietly();
}

void SorvelAnalyticsClient::discardUnsent() {
    if (started_) return;
    discardQuietly();
}

void SorvelAnalyticsClient::track(std::string_view event, const TelemetryProperties& properties) {
    if (!started_) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    queue_.append({Uuid::random(), std::string(event), properties,
                   std::chrono::duration_cast<std::chrono::seconds>(now).count()});
    if (!saveTimer_.isActive()) saveTimer_.start(options_.saveDelay);
}

bool SorvelAnalyticsClient::isConfigured() const { return AnalyticsEndpoint::configured(defaults_).has_value(); }

void SorvelAnalyticsClient::flush() {
    if (!started_) return;
    saveQuietly();
    if (isSending()) {
        flushAgain_ = true;
        return;
    }
    sendNextBatch();
}

void SorvelAnalyticsClient::sendNextBatch() {
    // The switch may have been turned off since the events were queued; then none of them may leave.
    if (!TelemetryConsent::analyticsAllowed(defaults_)) {
        discardQuietly();
        finishFlush();
        return;
    }
    const QUrl url = endpointURL(defaults_);
    if (url.isEmpty()) {
        // Nowhere to send to: what was flushed is dropped, and nothing leaves the machine.
        discardQuietly();
        finishFlush();
        return;
    }
    const auto batch = queue_.oldest(AnalyticsBatch::maximumEvents);
    if (batch.empty()) {
        finishFlush();
        return;
    }

    const QNetworkRequest request = HttpsRequest::make(
        url, {options_.transferTimeout, options_.additionalCertificateAuthorities}, QStringLiteral("application/json"));
    const std::string body = AnalyticsBatch::body(installID_, batch);
    QNetworkReply* reply = network_.post(request, QByteArray::fromStdString(body));
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, sent = identifiers(batch)] { uploadFinished(reply, sent); });
}

void SorvelAnalyticsClient::uploadFinished(QNetworkReply* reply, const std::vector<Uuid>& sent) {
    reply->deleteLater();
    if (reply_ == reply) reply_.clear();
    if (!started_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        queue_.remove(sent);
        saveQuietly();
        if (!queue_.events().empty()) {
            sendNextBatch();
            return;
        }
    } else if (isPermanentRejection(status)) {
        options_.log("Analytics batch refused with status " + std::to_string(status) + "; dropped");
        queue_.remove(sent);
        saveQuietly();
    } else {
        options_.log("Analytics upload failed: " + reply->errorString().toStdString());
    }
    finishFlush();
}

void SorvelAnalyticsClient::finishFlush() {
    emit flushFinished();
    if (flushAgain_ && started_ && !isSending()) {
        flushAgain_ = false;
        sendNextBatch();
    }
}

void SorvelAnalyticsClient::saveQuietly() {
    saveTimer_.stop();
    try {
        queue_.save();
    } catch (const FileError& error) {
        options_.log(std::string("Analytics queue not saved: ") + error.what());
    }
}

void SorvelAnalyticsClient::discardQuietly() {
    try {
        queue_.discard();
    } catch (const FileError& error) {
        options_.log(std::string("Analytics queue not deleted: ") + error.what());
    }
}

void SorvelAnalyticsClient::abortUpload() {
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

}  // namespace sorvel
