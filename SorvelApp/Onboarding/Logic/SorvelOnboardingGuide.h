// The first-run guide's step machine: which step shows, the answers it keeps for one showing, the full-scan
// preset, starting the guide's own first scan and moving on to its results once that scan has stopped, the resume
// after a relaunch for Full Disk Access, turning on the administrator helper, and the one call of `finish`.
//
// Main thread only. The Home scan, the cleanup lock, telemetry and time come in as calls, so the machine runs on a
// virtual clock in tests.
#pragma once

#include "SorvelApp/Controllers/AdminHelperSetUp.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"
#include "model/FullDiskAccessStatus.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

class SorvelAdminHelper;
class UserDefaults;

// Pins the guide's starting point and replaces live statuses; the application passes the default.
struct SorvelOnboardingStaging {
    SorvelOnboardingStep step = SorvelOnboardingStep::welcome;
    std::optional<FullDiskAccessStatus> fullDiskAccess = std::nullopt;
    bool fullDiskAccessAttempted = false;
    bool holdsProcessing = false;
};

// The telemetry feature a step reports under.
std::string_view onboardingFeature(SorvelOnboardingStep step);

class SorvelOnboardingGuide {
public:
    struct Services {
        UserDefaults& defaults;
        std::function<double()> uptime;
        // Runs the work on the main thread once the seconds have passed.
        std::function<void(double seconds, std::function<void()> work)> after;
        std::function<bool()> scanning;
        std::function<bool()> cleanupBusy;
        // How many Home scans ran to their end so far.
        std::function<std::uint64_t()> completedScans;
        // A Home scan of every category; the controller may refuse it.
        std::function<void()> startScan;
        std::function<void()> presetFullScan;
        std::function<void(std::string_view feature, std::string_view action)> track;
        std::function<void(bool startScan)> finish;
        SorvelOnboardingStaging staging = {};
        // The helper the permissions step turns on; without one its buttons do nothing.
        SorvelAdminHelper* adminHelper = nullptr;
    };

    static constexpr double minimumScanningSeconds = 1.5;
    static constexpr double pollSeconds = 0.1;

    explicit SorvelOnboardingGuide(Services services);
    SorvelOnboardingGuide(const SorvelOnboardingGuide&) = delete;
    SorvelOnboardingGuide& operator=(const SorvelOnboardingGuide&) = delete;

    Published<SorvelOnboardingStep> page;
    Published<bool> accessAttempted{false};
    Published<bool> accessSettingsOpened{false};
    Published<bool> accessDeclined{false};
    Published<bool> helperDeclined{false};
    Published<std::optional<std::string>> helperMessage;

    const SorvelOnboardingStaging& staging() const { return services_.staging; }
    bool completionCommitted() const { return completionCommitted_; }
    bool visitedPreferences() const { return visitedPreferences_; }
    bool scanLaunched() const { return scanLaunched_; }
    // The Home scan that ran since the guide's last start is the guide's own and has run to its end.
    bool ownScanCompleted() const;
    bool canStartFirstScan() const;

    void go(SorvelOnboardingStep target);
    void skipSetup();
    void startFirstScan();
    // Each time the guide is shown: resumes at the permissions step after a relaunch for Full Disk Access.
    void appear();

    // The answers, read and written in their stored form.
    std::optional<SorvelOnboardingGoal> storedGoal() const;
    std::set<SorvelOnboardingPain> storedPains() const;
    void chooseGoal(SorvelOnboardingGoal goal);
    void togglePain(SorvelOnboardingPain pain);
    // Set before relaunching for Full Disk Access; the next showing opens at permissions.
    void rememberResumeAtAccess();
    // What the person did on the permissions step, and what the helper answered.
    void accessSettingsTried(bool opened);
    void declineAccess();
    void helperRequested();
    void declineHelper();
    void helperAnswered(std::optional<std::string> message);
    // Asks for the helper, taking back an earlier refusal; its answer becomes `helperMessage`.
    void turnOnHelper();
    void openHelperApproval();

private:
    void setPage(SorvelOnboardingStep step);
    void advanceAfterScan();
    void poll(std::uint64_t generation, double startedAt);

    Services services_;
    bool completionCommitted_ = false;
    bool visitedPreferences_ = false;
    bool scanLaunched_ = false;
    std::uint64_t scansBeforeStart_ = 0;
    std::uint64_t pageGeneration_ = 0;
    AdminHelperSetUp helperSetUp_;
    Lifetime lifetime_;
};

}  // namespace sorvel
