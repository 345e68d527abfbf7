// The process's telemetry object, over the application's Qt clients; SorvelTelemetry itself needs no Qt.
#pragma once

namespace sorvel {

class SorvelTelemetry;

// The instance of the process, with the application's analytics client, the standard user defaults and the
// monotonic clock; made on first use, which must come after the QApplication exists.
SorvelTelemetry& sharedTelemetry();

}  // namespace sorvel
