/*
 * Moves the guide from step to step and keeps the answers in UserDefaults. Both go and appear end
 * in setPage, which starts polling when the scanning step opens; the poll later calls go to show
 * the results. The flag completionCommitted_ closes the machine: once set, navigation, scan starts
 * and pending polls do nothing. Helper requests go out through helperSetUp_ and come back as
 * helperMessage.
 */
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingGuide.h"

#include "platform/UserDefaults.h"

namespace sorvel {

std::string_view onboardingFeature(SorvelOnboardingStep step) {
    switch (step) {
    case SorvelOnboardingStep::welcome:
    case SorvelOnboardingStep::goal:
    case SorvelOnboardingStep::pains:
    case SorvelOnboardingStep::plan: return "onboarding_welcome";
    case SorvelOnboardingStep::permissions: return "onboarding_access";
    case SorvelOnboardingStep::preferences:
    case SorvelOnboardingStep::scanning:
    case SorvelOnboardingStep::results: return "onboarding_scan";
    }
    // Reached only by a value outside the enum, since each named step returns above.
    return "onboarding_welcome";
}

// Members initialise in declaration order: page and accessAttempted read the parameter before
// services_ moves from it, and helperSetUp_ comes after services_ because it reads it. The
// callback holds this, so the guide must stay at one address.
SorvelOnboardingGuide::SorvelOnboardingGuide(Services services)
    : page(services.staging.step),
      accessAttempted(services.staging.fullDiskAccessAttempted),
      services_(std::move(services)),
      helperSetUp_(services_.adminHelper,
                   [this](std::optional<std::string> text) { helperAnswered(std::move(text)); }) {}

bool SorvelOnboardingGuide::canStartFirstScan() const {
    return !completionCommitted_ && !services_.cleanupBusy() && !services_.scanning();
}

// The count must have grown past the one noted at the start: with 3 scans before, this turns true
// at 4, once scanning has stopped.
bool SorvelOnboardingGuide::ownScanCompleted() const {
    return scanLaunched_ && !services_.scanning() && services_.completedScans() > scansBeforeStart_;
}

void SorvelOnboardingGuide::go(SorvelOnboardingStep target) {
    if (completionCommitted_) return;
    // Tracked before setPage, so the event belongs to the step being left. A target equal to the
    // current page reports "previous_step".
    services_.track(onboardingFeature(page.get()),
                    rawValue(target) > rawValue(page.get()) ? "next_step" : "previous_step");
    // The preset gets one chance, on the first visit, so returning here does not override a mode
    // picked since. The flag is set even when no goal is stored or a scan is running.
    if (target == SorvelOnboardingStep::preferences && !visitedPreferences_) {
        visitedPreferences_ = true;
        auto goal = storedGoal();
        if (goal && suggestsFullScan(*goal) && !services_.scanning()) services_.presetFullScan();
    }
    setPage(target);
}

void SorvelOnboardingGuide::skipSetup() {
    if (completionCommitted_) return;
    services_.track(onboardingFeature(page.get()), "skip");
    // Set before finish, so a call back into the guide from there cannot finish twice.
    completionCommitted_ = true;
    services_.finish(false);
}

void SorvelOnboardingGuide::startFirstScan() {
    if (!canStartFirstScan()) return;
    services_.track("onboarding_scan", "start_scan");
    // Read before the start, so this scan's own end raises the count above it.
    scansBeforeStart_ = services_.completedScans();
    services_.startScan();
    // The controller may refuse the scan, so the flag records whether one is running now. The
    // scanning step opens either way.
    scanLaunched_ = services_.scanning();
    go(SorvelOnboardingStep::scanning);
}

void SorvelOnboardingGuide::appear() {
    auto resume = services_.defaults.object(SorvelOnboardingStored::resumeAtAccessKey);
    if (resume && resume->boolValue().value_or(false)) {
        // Removed on use, so the resume happens once. Going straight to setPage also leaves out
        // go's telemetry and preset.
        services_.defaults.removeObject(SorvelOnboardingStored::resumeAtAccessKey);
        setPage(SorvelOnboardingStep::permissions);
    }
}

// A missing value, one that is not text and an unknown name all give no goal.
std::optional<SorvelOnboardingGoal> SorvelOnboardingGuide::storedGoal() const {
    auto stored = services_.defaults.object(SorvelOnboardingStored::goalKey);
    const auto* text = stored ? stored->stringValue() : nullptr;
    return text ? onboardingGoal(*text) : std::nullopt;
}

std::set<SorvelOnboardingPain> SorvelOnboardingGuide::storedPains() const {
    auto stored = services_.defaults.object(SorvelOnboardingStored::painsKey);
    const auto* text = stored ? stored->stringValue() : nullptr;
    return text ? SorvelOnboardingStored::parsePains(*text) : std::set<SorvelOnboardingPain>{};
}

void SorvelOnboardingGuide::chooseGoal(SorvelOnboardingGoal goal) {
    services_.defaults.set(SorvelOnboardingStored::goalKey, PropertyListValue(std::string(rawValue(goal))));
}

void SorvelOnboardingGuide::togglePain(SorvelOnboardingPain pain) {
    auto stored = services_.defaults.object(SorvelOnboardingStored::painsKey);
    const auto* text = stored ? stored->stringValue() : nullptr;
    services_.defaults.set(SorvelOnboardingStored::painsKey,
                           PropertyListValue(SorvelOnboardingStored::toggledPains(text ? *text : "", pain)));
}

void SorvelOnboardingGuide::rememberResumeAtAccess() {
    services_.defaults.set(SorvelOnboardingStored::resumeAtAccessKey, PropertyListValue(true));
}

void SorvelOnboardingGuide::setPage(SorvelOnboardingStep step) {
    // Outdates polls scheduled for the previous page, so leaving and re-entering the scanning step
    // cannot leave two poll chains running.
    ++pageGeneration_;
    page = step;
    advanceAfterScan();
}

void SorvelOnboardingGuide::advanceAfterScan() {
    if (page.get() != SorvelOnboardingStep::scanning || services_.staging.holdsProcessing) return;
    poll(pageGeneration_, services_.uptime());
}

void SorvelOnboardingGuide::poll(std::uint64_t generation, double startedAt) {
    if (generation != pageGeneration_ || completionCommitted_) return;
    if (services_.scanning() || services_.uptime() - startedAt < minimumScanningSeconds) {
        services_.after(pollSeconds, lifetime_.guard([this, generation, startedAt] { poll(generation, startedAt); }));
        return;
    }
    if (page.get() == SorvelOnboardingStep::scanning) go(SorvelOnboardingStep::results);
}

// A failed opening still counts as an attempt; accessSettingsOpened holds the outcome of the
// latest one.
void SorvelOnboardingGuide::accessSettingsTried(bool opened) {
    accessAttempted = true;
    accessSettingsOpened = opened;
}

void SorvelOnboardingGuide::declineAccess() { accessDeclined = true; }

void SorvelOnboardingGuide::helperRequested() { helperDeclined = false; }

void SorvelOnboardingGuide::declineHelper() { helperDeclined = true; }

void SorvelOnboardingGuide::helperAnswered(std::optional<std::string> message) { helperMessage = std::move(message); }

void SorvelOnboardingGuide::turnOnHelper() {
    services_.track("onboarding_access", "login_items");
    helperRequested();
    helperSetUp_.turnOn();
}

// Reports the same action as turnOnHelper, so telemetry does not tell the two apart, and leaves
// helperDeclined as it is.
void SorvelOnboardingGuide::openHelperApproval() {
    services_.track("onboarding_access", "login_items");
    helperSetUp_.openApprovalSettings();
}

}  // namespace sorvel
