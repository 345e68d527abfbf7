#include "SorvelApp/Frame/Logic/CleanupFeedbackScope.h"

namespace sorvel::CleanupFeedback {

CleanupOutcomeCounts counts(const CleanupOutcome& outcome) {
    CleanupOutcomeCounts counts{outcome.id};
    counts.requested = static_cast<std::int64_t>(outcome.entries.size());
    for (const auto& entry : outcome.entries) {
        switch (entry.status) {
        case CleanupStatus::deleted: ++counts.deleted; break;
        case CleanupStatus::blocked: ++counts.blocked; break;
        case CleanupStatus::failed: ++counts.failed; break;
        case CleanupStatus::unconfirmed: ++counts.unconfirmed; break;
        case CleanupStatus::cancelled: break;
        }
    }
    return counts;
}

BottomBar bottomBar(bool busy, const std::optional<Uuid>& lastOutcomeID, std::string_view section,
                    const CleanupFeedbackScope& scope) {
    if (busy) return BottomBar::progress;
    // Home shows its own results.
    if (lastOutcomeID && section != "overview" && scope.resultSection == section && scope.resultID == lastOutcomeID) {
        return BottomBar::resultNotice;
    }
    return BottomBar::nothing;
}

void progressChanged(CleanupFeedbackScope& scope, bool progressPresent, std::string_view currentSection) {
    if (!progressPresent || scope.operationSection) return;
    scope.operationSection = std::string(currentSection);
    scope.resultSection.reset();
    scope.resultID.reset();
}

bool outcomeChanged(CleanupFeedbackScope& scope, const std::optional<Uuid>& newID, bool outcomePresent,
                    std::string_view currentSection) {
    if (!newID || !outcomePresent) return false;
    const std::string section = scope.operationSection.value_or(std::string(currentSection));
    scope.operationSection.reset();
    scope.resultSection = section;
    // A cleanup that finishes after the user left its section shows no notice anywhere.
    if (section == currentSection) {
        scope.resultID = newID;
    } else {
        scope.resultID.reset();
    }
    return true;
}

void dismissed(CleanupFeedbackScope& scope) {
    scope.resultSection.reset();
    scope.resultID.reset();
}

TelemetryProperties cleanupCompletedProperties(const CleanupOutcomeCounts& outcome) {
    return {
        {"requested_count", SorvelTelemetryProperty::number(outcome.requested)},
        {"deleted_count", SorvelTelemetryProperty::number(outcome.deleted)},
        {"all_deleted", SorvelTelemetryProperty::flag(outcome.allDeleted())},
        {"blocked_count", SorvelTelemetryProperty::number(outcome.blocked)},
        {"failed_count", SorvelTelemetryProperty::number(outcome.failed)},
        {"unconfirmed_count", SorvelTelemetryProperty::number(outcome.unconfirmed)},
    };
}

}  // namespace sorvel::CleanupFeedback
