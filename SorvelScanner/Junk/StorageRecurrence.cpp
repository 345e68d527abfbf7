/*
 * Maps each recurrence to its raw string and its explanatory sentence through one table indexed by
 * the enum's value, and back by searching the raw column. The JSON functions use the same mapping
 * in both directions.
 */
#include "StorageRecurrence.h"

#include "StorageVocabulary.h"

#include <array>
#include <utility>

namespace sorvel {

namespace {

// Row order has to follow the enum: returnsIfReused has the value 1 and reads row 1.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> recurrenceTexts = {{
    {"expectedToRebuild", "Expected to rebuild during normal use."},
    {"returnsIfReused", "May return when this project, model or environment is used again."},
    {"notExpectedWithoutReinstall", "Not expected to return without reinstalling the component."},
    {"unknown", "Whether this storage returns is unknown."},
}};

}  // namespace

std::string_view rawValue(StorageRecurrence recurrence) {
    return recurrenceTexts[static_cast<size_t>(recurrence)].first;
}

std::string_view explanation(StorageRecurrence recurrence) {
    return recurrenceTexts[static_cast<size_t>(recurrence)].second;
}

std::optional<StorageRecurrence> storageRecurrence(std::string_view raw) {
    return StorageVocabulary::caseWithRaw<StorageRecurrence>(
        recurrenceTexts, &std::pair<std::string_view, std::string_view>::first, raw);
}

void to_json(nlohmann::json& json, StorageRecurrence recurrence) { json = std::string(rawValue(recurrence)); }

// The string "unknown" decodes to that case, but an unrecognised string throws instead of falling
// back to it.
void from_json(const nlohmann::json& json, StorageRecurrence& recurrence) {
    recurrence = StorageVocabulary::decode(json, storageRecurrence, "storage recurrence");
}

}  // namespace sorvel
