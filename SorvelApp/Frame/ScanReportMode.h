// The command-line scan report: started with "--sorvel-scan-report" and an absolute path, the application shows
// Home, runs a Full Home scan and writes its report to a new file there; nothing is cleaned. Every failure is
// the Home status message and one "Sorvel: " line on standard error; the application keeps running.
//
// Main thread only. Armed, the mode watches the controller for its next completed scan and for the scan's end;
// either ending drops both watches.
#pragma once

#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "platform/FileURL.h"
#include "platform/NewFile.h"
#include "platform/Subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupEngine;
class HomeJunkScanController;
class NotificationCenter;

class ScanReportMode {
public:
    struct Services {
        HomeJunkScanController& controller;
        CleanupEngine& cleanup;
        NotificationCenter& notifications;
        // The process's arguments, the program's path first.
        std::vector<std::string> arguments;
        // One line to standard error; the process's when empty.
        std::function<void(std::string_view line)> printLine = {};
        // The identity put in the report; the running build's when empty.
        std::function<ScanDiagnosticReport::AppIdentity()> identity = {};
        // How the report file is written (a test's failing write).
        NewFileOptions fileOptions = {};
    };

    explicit ScanReportMode(Services services);
    ~ScanReportMode();
    ScanReportMode(const ScanReportMode&) = delete;
    ScanReportMode& operator=(const ScanReportMode&) = delete;

    // False without the option; true with it, whatever happened next.
    bool runIfRequested();
    // A run is waiting for its scan.
    bool armed() const { return armed_; }

    static constexpr std::string_view savedMessage = "Local diagnostic report saved. No files were removed.";
    static constexpr std::string_view busyMessage =
        "Diagnostic scan was not started because another operation is running.";
    static constexpr std::string_view unfinishedMessage = "Diagnostic scan did not finish. No report was written.";

private:
    void scanCompleted(const FileURL& output);
    void writeScanReport(const JunkScanResult& result, const FileURL& output);
    void scanDidNotFinish();
    void report(const std::string& message);
    void disarm();

    Services services_;
    JunkScanMode keptMode_ = JunkScanMode::deep;
    Subscription completion_;
    Subscription observer_;
    bool armed_ = false;
    bool reportRan_ = false;
};

}  // namespace sorvel
