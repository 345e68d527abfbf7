// The usage-analytics client that the telemetry hands validated events to; started and stopped with the
// user's consent.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"

#include <string_view>

namespace sorvel {

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // Initialises the client anew and opts it in: what is queued on disk is picked up, the flush schedule
    // runs.
    virtual void start() = 0;
    // Opts out: the schedule stops and every unsent event is forgotten and deleted from disk.
    virtual void stop() = 0;
    // Deletes any unsent events left on disk; for a client that is not started.
    virtual void discardUnsent() = 0;
    // Queues one event; sending is the client's business.
    virtual void track(std::string_view event, const TelemetryProperties& properties) = 0;
    // Sends what is queued now instead of at the next scheduled flush.
    virtual void flush() = 0;
    // Whether anything could ever be sent: an endpoint is configured.
    virtual bool isConfigured() const = 0;
};

}  // namespace sorvel
