#include "SorvelApp/Frame/ScanReportMode.h"

#include "SorvelApp/Home/HomeJunkScanController.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "SorvelApp/Shared/Notifications.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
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

ScanReportMode::~ScanReportMode() {
    if (armed_) services_.controller.resultDidChange = kept_;
}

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
    if (services_.cleanup.busy.get() || controller.scanning.get() || controller.preparingCleanup.get()) {
        report(std::string(busyMessage));
        return true;
    }

    kept_ = controller.resultDidChange;
    keptMode_ = controller.scanMode.get();
    reportRan_ = false;
    armed_ = true;
    controller.resultDidChange = [this, output = *output](const JunkScanResult& result) {
        // This function is replaced below while it runs: what it needs afterwards is copied out first.
        ScanReportMode* mode = this;
        const FileURL destination = output;
        if (mode->kept_) mode->kept_(result);
        mode->reportRan_ = true;
        mode->services_.controller.resultDidChange = mode->kept_;
        mode->writeScanReport(result, destination);
    };
    observer_ = controller.scanning.observeChanges([this](bool scanning) {
        if (!scanning) scanDidNotFinish();
    });
    controller.scanMode = JunkScanMode::deep;
    services_.notifications.post(Notifications::Navigate{"overview"});
    controller.startScan(std::nullopt);
    if (armed_ && !controller.scanning.get()) {
        // The controller declined: nothing armed stays behind.
        controller.scanMode = keptMode_;
        disarm();
        report(std::string(busyMessage));
    }
    return true;
}

void ScanReportMode::writeScanReport(const JunkScanResult& result, const FileURL& output) {
    try {
        const auto identity = services_.identity ? services_.identity() : runningAppIdentity();
        ScanDiagnosticReport::write(ScanDiagnosticReport::encode(result, identity), output, services_.fileOptions);
        services_.controller.message = std::string(savedMessage);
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
    services_.controller.resultDidChange = kept_;
    kept_ = nullptr;
    observer_.cancel();
}

void ScanReportMode::report(const std::string& message) {
    services_.controller.message = message;
    const std::string line = "Sorvel: " + message;
    if (services_.printLine) {
        services_.printLine(line);
    } else {
        printToStandardError(line);
    }
}

}  // namespace sorvel
