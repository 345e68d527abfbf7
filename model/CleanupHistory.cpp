#include "CleanupHistory.h"

#include "model/AppStorageLocation.h"
#include "model/HistoryArchive.h"

#include <algorithm>
#include <limits>

namespace sorvel::CleanupHistory {

namespace {

constexpr std::string_view cleanupListKey = "records";

// Sums that stay in range whatever a hand-edited archive holds.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return result;
}

std::int64_t minus(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return result;
}

}  // namespace

FileURL directory() { return AppStorageLocation::directory(); }

std::vector<CleanupRecord> load(const FileURL& from) {
    return HistoryArchive::load<CleanupRecord>(from, fileName, cleanupListKey, limit);
}

LoadResult tryLoad(const FileURL& from) {
    try {
        return {load(from), std::nullopt};
    } catch (const std::exception& error) {
        return {{}, std::string(error.what())};
    }
}

std::vector<CleanupRecord> append(const CleanupRecord& record, const FileURL& to) {
    if (record.itemCount < 1) return load(to);
    std::vector<CleanupRecord> records = load(to);
    records.insert(records.begin(), record);
    if (records.size() > limit) records.resize(limit);
    HistoryArchive::save(records, to, fileName, cleanupListKey, limit);
    return records;
}

Totals totals(const std::vector<CleanupRecord>& records) {
    std::vector<const CleanupRecord*> ordered;
    ordered.reserve(records.size());
    for (const CleanupRecord& record : records) ordered.push_back(&record);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const CleanupRecord* a, const CleanupRecord* b) { return a->date < b->date; });
    Totals totals;
    for (const CleanupRecord* record : ordered) {
        switch (record->kind) {
        case CleanupRecord::Kind::deleted:
            totals.freed = plus(totals.freed, record->bytes);
            totals.cleanups = plus(totals.cleanups, 1);
            break;
        case CleanupRecord::Kind::movedToTrash:
            totals.moved = plus(totals.moved, record->bytes);
            totals.cleanups = plus(totals.cleanups, 1);
            break;
        case CleanupRecord::Kind::deletedFromTrash: totals.freed = plus(totals.freed, record->bytes); break;
        case CleanupRecord::Kind::putBack:
            totals.moved = std::max<std::int64_t>(minus(totals.moved, record->bytes), 0);
            break;
        }
    }
    return totals;
}

}  // namespace sorvel::CleanupHistory
