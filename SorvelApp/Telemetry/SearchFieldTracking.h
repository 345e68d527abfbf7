// Reports the searches typed into one search field once the user pauses (SearchTracker): each change of the
// field's text restarts the wait with the result count the screen gives for that text; the pending report
// goes away with the field.
#pragma once

#include "SorvelApp/Telemetry/Logic/SearchTracker.h"
#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;

namespace sorvel {

class SorvelTelemetry;
class TelemetryTimer;

class SearchFieldTracking : public QObject {
    Q_OBJECT

public:
    // The count of results the screen shows for a query.
    using ResultCount = std::function<std::int64_t(const QString& query)>;

    // A child of `field`. Without a timer, the pause is timed by a QTimer on the monotonic clock.
    SearchFieldTracking(QLineEdit* field, SorvelFeature feature, ResultCount resultCount, SorvelTelemetry& telemetry,
                        std::unique_ptr<TelemetryTimer> timer = nullptr);

private:
    ResultCount resultCount_;
    SearchTracker tracker_;
};

}  // namespace sorvel
