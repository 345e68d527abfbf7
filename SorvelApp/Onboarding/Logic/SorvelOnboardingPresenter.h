// The first-run guide's texts and decisions, from plain facts: each step's heading, the footer's controls and
// hint, the results notes, and what the two permission cards show.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingFindings.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"
#include "model/FullDiskAccessStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct SorvelOnboardingNoteText {
    std::string text;
    std::string symbol;
    bool operator==(const SorvelOnboardingNoteText&) const = default;
};

// How the guide's own scan went, as far as the results step tells.
struct SorvelOnboardingScanFacts {
    enum class Stop { none, cancelled, failed };
    // The guide's own scan left a result (complete or partial) and no scan runs.
    bool finished = false;
    bool launched = false;
    Stop stop = Stop::none;
    std::string failure;
    SorvelOnboardingFindings findings;
    bool protectedSkips = false;
    FullDiskAccessStatus fullDiskAccess = FullDiskAccessStatus::unknown;
};

struct SorvelOnboardingHeading {
    std::string eyebrow;
    std::string title;
    std::string subtitle;
    bool operator==(const SorvelOnboardingHeading&) const = default;
};

SorvelOnboardingHeading onboardingHeading(SorvelOnboardingStep step, const SorvelOnboardingScanFacts& scan);
std::string onboardingStopMessage(const SorvelOnboardingScanFacts& scan);
std::string onboardingCounterText(SorvelOnboardingStep step);
std::string onboardingCounterAccessibility(SorvelOnboardingStep step);

struct SorvelOnboardingResults {
    bool chart = false;
    std::vector<SorvelOnboardingNoteText> notes;
};
SorvelOnboardingResults onboardingResults(const SorvelOnboardingScanFacts& scan);

struct SorvelOnboardingFooterFacts {
    SorvelOnboardingStep step = SorvelOnboardingStep::welcome;
    bool goalStored = false;
    bool painsStored = false;
    bool scanLaunched = false;
    bool canStartFirstScan = false;
    bool cleanupBusy = false;
    bool scanning = false;
    bool cancellationRequested = false;
    bool fullDiskAccessGranted = false;
    bool helperOn = false;
    bool hasResult = false;
};

struct SorvelOnboardingFooter {
    enum class Left { skip, back, cancel };
    Left left = Left::skip;
    std::string leftText;
    std::string leftTooltip;
    std::optional<std::string> leftSymbol;
    bool leftEnabled = true;
    std::optional<SorvelOnboardingStep> backTarget;
    std::optional<std::string> primary;  // none on the scanning step
    bool primaryEnabled = true;
    std::string hint;
};
SorvelOnboardingFooter onboardingFooter(const SorvelOnboardingFooterFacts& facts);

struct SorvelOnboardingButton {
    std::string text;
    enum class Kind { primaryPill, secondaryPill, link } kind = Kind::primaryPill;
    bool enabled = true;
    bool operator==(const SorvelOnboardingButton&) const = default;
};

struct SorvelOnboardingAccessCard {
    enum class State { granted, opened, notOpened, skipped, offered };
    State state = State::offered;
    std::string headline;
    std::vector<std::string> bullets;
    bool steps = false;
    std::optional<SorvelOnboardingNoteText> note;
    bool explanation = false;
    std::vector<SorvelOnboardingButton> buttons;  // Reopen, Open again / Turn on, Not now
};
struct SorvelOnboardingAccessFacts {
    bool granted = false;
    bool attempted = false;
    bool settingsOpened = false;
    bool declined = false;
    bool busy = false;  // a Home scan runs or a file operation holds the lock
};
SorvelOnboardingAccessCard onboardingAccessCard(const SorvelOnboardingAccessFacts& facts);

struct SorvelOnboardingHelperCard {
    enum class Tone { attention, ready, neutral };
    std::string chip;
    Tone tone = Tone::neutral;
    std::string chipSymbol;
    std::optional<SorvelOnboardingNoteText> note;
    std::vector<SorvelOnboardingButton> buttons;  // Turn on, Not now / Open System Settings
};
struct SorvelOnboardingHelperFacts {
    enum class Status { unavailable, off, awaitingApproval, on };
    Status status = Status::off;
    std::string reason;
    std::optional<std::string> message;
    bool declined = false;
};
SorvelOnboardingHelperCard onboardingHelperCard(const SorvelOnboardingHelperFacts& facts);

namespace SorvelOnboardingTexts {
inline constexpr std::string_view accessExplanation =
    "This grants broad access to files, including other apps\u2019 data. Sorvel only reads what a scan needs, and "
    "you can turn access off later in System Settings.";
inline constexpr std::string_view quickScanDescription =
    "Quick scan: app and browser caches, logs and reports, and developer caches.";
inline constexpr std::string_view fullScanDescription =
    "Full scan: app and browser caches, logs, developer caches, shared caches and larger app data.";
}  // namespace SorvelOnboardingTexts

}  // namespace sorvel
