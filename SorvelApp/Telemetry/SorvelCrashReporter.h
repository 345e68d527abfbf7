// The application's crash-reporting client. Started (with the user's crash-report switch on and an address
// configured) it installs the crash handler; at every launch sendPendingReports() takes each record the
// handler left, deletes it whatever happens, makes it an event, passes it through the filter with the consent
// read at that moment, and sends what is left to the crash-report address over HTTPS. Main thread only.
#pragma once

#include "SorvelApp/Telemetry/Logic/CrashEvent.h"
#include "SorvelApp/Telemetry/Logic/CrashReportingClient.h"
#include "SorvelApp/Telemetry/HttpsRequest.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"

#include <QtCore/QObject>
#include <QtNetwork/QNetworkAccessManager>

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class UserDefaults;

class SorvelCrashReporter : public QObject, public CrashReportingClient {
    Q_OBJECT

public:
    struct Options {
        // Where the handler writes its records: "CrashReports" in the application data folder in the app.
        std::string recordFolder;
        // A valid crash-report address, or none: then nothing is ever sent.
        std::optional<std::string> address;
        HttpsRequest::Options transport;
        SorvelTelemetry::LogSink log = SorvelTelemetry::systemLog;
    };

    SorvelCrashReporter(UserDefaults& defaults, Options options, QObject* parent = nullptr);

    // "<data folder>/CrashReports".
    static std::string defaultRecordFolder();
    // The endpoint an address names: the address without its key; the key travels in a header.
    static std::optional<QUrl> endpoint(const std::string& address);

    void start() override;
    void close() override;
    void flush(std::chrono::milliseconds) override {}

    // Handles every record in the folder; emits reportsHandled() when the last upload has ended.
    void sendPendingReports();
    int uploadsRunning() const { return uploads_; }

signals:
    void reportsHandled();

private:
    void send(const CrashEvent& event);
    void uploadEnded();

    UserDefaults& defaults_;
    Options options_;
    QNetworkAccessManager network_;
    int uploads_ = 0;
};

}  // namespace sorvel
