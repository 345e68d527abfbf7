// One cleanup that removed or moved files, as the cleanup history keeps it.
#pragma once

#include "platform/FoundationJson.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvel {

struct CleanupRecord {
    enum class Kind {
        deleted,  // removed permanently
        movedToTrash,  // moved to the Trash
        deletedFromTrash,  // removed from the Trash
        putBack,  // put back from the Trash
    };

    Uuid id;
    std::chrono::system_clock::time_point date;  // when the cleanup finished
    Kind kind = Kind::deleted;
    std::int64_t itemCount = 0;  // items the cleanup handled
    std::int64_t bytes = 0;  // bytes the cleanup handled
    std::int64_t notMovedCount = 0;  // items left where they were

    CleanupRecord() = default;
    // Negative counts are stored as 0; the date is kept as Foundation's Date holds it (a double of
    // seconds), so that a stored and reloaded record is equal to this one.
    CleanupRecord(Kind kind, std::int64_t itemCount, std::int64_t bytes, std::int64_t notMovedCount = 0,
                  std::chrono::system_clock::time_point date = std::chrono::system_clock::now(),
                  Uuid id = Uuid::random());

    // "deleted", "movedToTrash", "deletedFromTrash", "putBack".
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view text);

    bool operator==(const CleanupRecord&) const = default;
};

void to_json(FoundationJson::Json& json, const CleanupRecord& record);
// Numbers are kept as stored; an unknown kind text is a DecodingError (dataCorrupted).
void from_json(const FoundationJson::Json& json, CleanupRecord& record);

}  // namespace sorvel
