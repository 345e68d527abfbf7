// The crash-reporting client the telemetry starts and closes with the user's crash-report switch.
#pragma once

#include <chrono>

namespace sorvel {

class CrashReportingClient {
public:
    virtual ~CrashReportingClient() = default;

    virtual void start() = 0;
    virtual void close() = 0;
    // Sends what was caught, waiting at most `timeout`.
    virtual void flush(std::chrono::milliseconds timeout) = 0;
};

}  // namespace sorvel
