// The application's usage-analytics client: queues validated events in the data folder and sends them in
// batches over HTTPS to the endpoint configured under the user default "telemetryEndpoint", every 60 seconds
// and when asked. With no endpoint configured (the default) each flushed batch is dropped unsent. Consent
// is read again just before every upload. Main thread only.
#pragma once

#include "SorvelApp/Telemetry/Logic/AnalyticsClient.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryQueue.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QSslCertificate>

#include <chrono>
#include <cstddef>
#include <vector>

class QNetworkReply;

namespace sorvel {

class UserDefaults;

class SorvelAnalyticsClient : public QObject, public AnalyticsClient {
    Q_OBJECT

public:
    struct Options {
        FileURL dataFolder;  // the application data folder in the application
        std::chrono::milliseconds flushInterval{60'000};
        // Queued events reach the disk at most this long after they were tracked (and at every flush).
        std::chrono::milliseconds saveDelay{1'000};
        std::chrono::milliseconds transferTimeout{30'000};
        std::size_t capacity = TelemetryQueue::defaultCapacity;
        // Authorities trusted in addition to the system's (a test's own). Certificates are always verified.
        QList<QSslCertificate> additionalCertificateAuthorities;
        SorvelTelemetry::LogSink log = SorvelTelemetry::systemLog;
    };

    SorvelAnalyticsClient(UserDefaults& defaults, Options options, QObject* parent = nullptr);
    // Writes what is queued and not yet saved.
    ~SorvelAnalyticsClient() override;

    void start() override;
    void stop() override;
    void discardUnsent() override;
    void track(std::string_view event, const TelemetryProperties& properties) override;
    void flush() override;
    bool isConfigured() const override;

    bool isStarted() const { return started_; }
    bool isSending() const { return !reply_.isNull(); }
    const TelemetryQueue& queue() const { return queue_; }
    const Uuid& installIdentifier() const { return installID_; }

signals:
    // A flush has run its course: the queue was sent or dropped to the end, or an upload failed and what is
    // left waits for the next one.
    void flushFinished();

private:
    void sendNextBatch();
    void uploadFinished(QNetworkReply* reply, const std::vector<Uuid>& sent);
    void finishFlush();
    void saveQuietly();
    void discardQuietly();
    void abortUpload();

    UserDefaults& defaults_;
    Options options_;
    TelemetryQueue queue_;
    Uuid installID_;
    bool started_ = false;
    bool flushAgain_ = false;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QTimer flushTimer_;
    QTimer saveTimer_;
};

}  // namespace sorvel
