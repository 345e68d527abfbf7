// Where the shell's cleanup feedback belongs: the section a running cleanup started on and the result
// notice it may show afterwards, with the rules that move it along and the usage report of a finished
// cleanup.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct CleanupFeedbackScope {
    // The section selected when the running cleanup first reported progress.
    std::optional<std::string> operationSection = std::nullopt;
    // The section where the last result may be shown, and the outcome it may show.
    std::optional<std::string> resultSection = std::nullopt;
    std::optional<Uuid> resultID = std::nullopt;

    bool operator==(const CleanupFeedbackScope&) const = default;
};

// The cleanup engine's last outcome as the shell counts it: one entry per request, by status.
struct CleanupOutcomeCounts {
    Uuid id;
    std::int64_t requested = 0;
    std::int64_t deleted = 0;
    std::int64_t blocked = 0;
    std::int64_t failed = 0;
    std::int64_t unconfirmed = 0;  // the rest of the requests were cancelled

    // At least one entry, and every entry deleted.
    bool allDeleted() const { return requested > 0 && deleted == requested; }
    bool operator==(const CleanupOutcomeCounts&) const = default;
};

namespace CleanupFeedback {

// The outcome's entries counted by status.
CleanupOutcomeCounts counts(const CleanupOutcome& outcome);

enum class BottomBar { nothing, progress, resultNotice };

// What the bottom bar shows: the progress line while the lock is held; else the notice of the last
// outcome on the section it is scoped to (never on Home); else nothing.
BottomBar bottomBar(bool busy, const std::optional<Uuid>& lastOutcomeID, std::string_view section,
                    const CleanupFeedbackScope& scope);

// A value published for the engine's progress (absent values included).
void progressChanged(CleanupFeedbackScope& scope, bool progressPresent, std::string_view currentSection);
// A new identifier of the engine's last outcome; false when nothing changed (no identifier or no outcome),
// true when the outcome was scoped and should be reported.
bool outcomeChanged(CleanupFeedbackScope& scope, const std::optional<Uuid>& newID, bool outcomePresent,
                    std::string_view currentSection);
// The notice's dismiss action and every change of section.
void dismissed(CleanupFeedbackScope& scope);

// "cleanup_completed": requested, deleted, all-deleted, blocked, failed and unconfirmed counts.
TelemetryProperties cleanupCompletedProperties(const CleanupOutcomeCounts& outcome);

}  // namespace CleanupFeedback

}  // namespace sorvel
