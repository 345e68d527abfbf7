// Publishes a telemetry object's four observable values as Qt signals, one per value, emitted on every
// assignment; the settings window, the onboarding pages and the screen hooks bind to them.
#pragma once

#include "SorvelApp/Telemetry/SorvelTelemetry.h"

#include <QtCore/QObject>

namespace sorvel {

class SorvelTelemetryPublisher : public QObject {
    Q_OBJECT

public:
    // Becomes the telemetry's one published-value observer until destroyed.
    explicit SorvelTelemetryPublisher(SorvelTelemetry& telemetry, QObject* parent = nullptr);
    ~SorvelTelemetryPublisher() override;

    // The publisher of SorvelTelemetry::shared(), which it makes: the application's analytics client on the
    // data folder, the standard user defaults, the monotonic clock. First use after the QApplication exists.
    static SorvelTelemetryPublisher& shared();

    SorvelTelemetry& telemetry() const { return telemetry_; }

signals:
    void analyticsConfiguredChanged();
    void crashReportingConfiguredChanged();
    void trackingActiveChanged();
    void connectionStatusChanged();

private:
    SorvelTelemetry& telemetry_;
};

}  // namespace sorvel
