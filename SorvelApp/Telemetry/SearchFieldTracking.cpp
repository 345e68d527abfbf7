#include "SorvelApp/Telemetry/SearchFieldTracking.h"

#include "SorvelApp/Telemetry/QtTelemetryTimer.h"

#include <QtWidgets/QLineEdit>

namespace sorvel {

SearchFieldTracking::SearchFieldTracking(QLineEdit* field, SorvelFeature feature, ResultCount resultCount,
                                         SorvelTelemetry& telemetry, std::unique_ptr<TelemetryTimer> timer)
    : QObject(field),
      resultCount_(std::move(resultCount)),
      tracker_(telemetry, feature, timer ? std::move(timer) : std::make_unique<QtTelemetryTimer>()) {
    // Connected after the screen's own filtering, the count is the one shown for this text.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& query) {
        tracker_.update(query.toStdString(), resultCount_ ? resultCount_(query) : 0);
    });
    if (!field->text().isEmpty())
        tracker_.update(field->text().toStdString(), resultCount_ ? resultCount_(field->text()) : 0);
}

}  // namespace sorvel
