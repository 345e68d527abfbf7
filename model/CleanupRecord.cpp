#include "CleanupRecord.h"

#include <algorithm>
#include <array>

namespace sorvel {

namespace FJ = FoundationJson;

namespace {
constexpr std::array<std::pair<CleanupRecord::Kind, std::string_view>, 4> rawValues{{
    {CleanupRecord::Kind::deleted, "deleted"},
    {CleanupRecord::Kind::movedToTrash, "movedToTrash"},
    {CleanupRecord::Kind::deletedFromTrash, "deletedFromTrash"},
    {CleanupRecord::Kind::putBack, "putBack"},
}};
}  // namespace

CleanupRecord::CleanupRecord(Kind kind, std::int64_t itemCount, std::int64_t bytes, std::int64_t notMovedCount,
                             std::chrono::system_clock::time_point date, Uuid id)
    : id(id),
      date(FJ::roundedToReferenceDate(date)),
      kind(kind),
      itemCount(std::max<std::int64_t>(itemCount, 0)),
      bytes(std::max<std::int64_t>(bytes, 0)),
      notMovedCount(std::max<std::int64_t>(notMovedCount, 0)) {}

std::string_view CleanupRecord::rawValue(Kind kind) {
    for (const auto& [k, text] : rawValues)
        if (k == kind) return text;
    return {};
}

std::optional<CleanupRecord::Kind> CleanupRecord::kindFromRawValue(std::string_view text) {
    for (const auto& [k, raw] : rawValues)
        if (raw == text) return k;
    return std::nullopt;
}

void to_json(FJ::Json& json, const CleanupRecord& record) {
    json = FJ::Json::object();
    json["id"] = FJ::encodeUuid(record.id);
    json["date"] = FJ::encodeDate(record.date);
    json["kind"] = CleanupRecord::rawValue(record.kind);
    json["itemCount"] = record.itemCount;
    json["bytes"] = record.bytes;
    json["notMovedCount"] = record.notMovedCount;
}

void from_json(const FJ::Json& json, CleanupRecord& record) {
    CleanupRecord r;
    r.id = FJ::decodeUuid(FJ::member(json, "id"), "id");
    r.date = FJ::decodeDate(FJ::member(json, "date"), "date");
    const std::string kind = FJ::decodeString(FJ::member(json, "kind"), "kind");
    auto parsed = CleanupRecord::kindFromRawValue(kind);
    if (!parsed)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "kind",
                            "Cannot initialize Kind from invalid String value " + kind);
    r.kind = *parsed;
    r.itemCount = FJ::decodeInt64(FJ::member(json, "itemCount"), "itemCount");
    r.bytes = FJ::decodeInt64(FJ::member(json, "bytes"), "bytes");
    r.notMovedCount = FJ::decodeInt64(FJ::member(json, "notMovedCount"), "notMovedCount");
    record = r;
}

}  // namespace sorvel
