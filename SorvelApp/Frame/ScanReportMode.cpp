#include "SorvelApp/Frame/ScanReportMode.h"

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Junk/ScanDiagnosticOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sorvel {

namespace {

void printToStandardError(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

ScanReportMode::ScanReportMode(Services services) : services_(std::move(services)) {}

ScanReportMode::~ScanReportMode() = default;

bool ScanReportMode::runIfRequested() {
    const auto& arguments = services_.arguments;
    if (std::find(arguments.begin(), arguments.end(), ScanDiagnosticReport::reportOption) == arguments.end())
        return false;

    std::optional<FileURL> output;
    try {
        output = ScanDiagnosticReport::outputURL(arguments);
        if (output) ScanDiagnosticReport::checkOutput(*output);
    } catch (const std::exception& error) {
        report(std::string("Diagnostic report: ") + error.what());
        return true;
    }
    if (!output) return true;

    HomeJunkScanController& controller = services_.controller;
    // Apps quitting before a cleanup hold the engine's lock: the engine is busy then too.
    if (services_.cleanup.busy.get() || controller.scanning.get()) {
        report(std::string(busyMessage));
        return true;
    }

    keptMode_ = controller.scanMode.get();
    reportRan_ = false;
    armed_ = true;
    completion_ =
        controller.completedScans.observeChanges([this, output = *output](std::uint64_t) { scanCompleted(output); });
    observer_ = controller.scanning.observeChanges([this](bool scanning) {
        if (!scanning) scanDidNotFinish();
    });
    controller.setScanMode(JunkScanMode::deep);
    services_.notifications.post(Notifications::Navigate{"overview"});
    controller.startScan(std::nullopt);
    if (armed_ && !controller.scanning.get()) {
        // The controller declined: nothing armed stays behind.
        controller.setScanMode(keptMode_);
        disarm();
        report(std::string(busyMessage));
    }
    return true;
}

void ScanReportMode::scanCompleted(const FileURL& output) {
    // The watch ends here, while it runs: what it needs afterwards is copied out first.
    const FileURL destination = output;
    reportRan_ = true;
    completion_.cancel();
    if (const auto& result = services_.controller.result.get()) writeScanReport(*result, destination);
}

void ScanReportMode::writeScanReport(const JunkScanResult& result, const FileURL& output) {
    try {
        const auto identity = services_.identity ? services_.identity() : runningAppIdentity();
        ScanDiagnosticReport::write(ScanDiagnosticReport::encode(result, identity), output, services_.fileOptions);
        services_.controller.showMessage(std::string(savedMessage));
    } catch (const std::exception& error) {
        report(std::string("Diagnostic report: ") + error.what());
    }
}

void ScanReportMode::scanDidNotFinish() {
    const bool written = reportRan_;
    disarm();
    // Cancelled or failed, also after some categories finished: the report is only ever of a whole scan.
    if (!written) report(std::string(unfinishedMessage));
}

void ScanReportMode::disarm() {
    if (!armed_) return;
    armed_ = false;
    completion_.cancel();
    observer_.cancel();
}

void ScanReportMode::report(const std::string& message) {
    services_.controller.showMessage(message);
    const std::string line = "Sorvel: " + message;
    if (services_.printLine) {
        services_.printLine(line);
    } else {
        printToStandardError(line);
    }
}

}  // namespace sorvel
