// Scan summaries and cleanup records for the history screen's tests.
#pragma once

#include "model/CleanupRecord.h"
#include "model/ScanSummary.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

namespace sorvel::history_testing {

inline constexpr std::int64_t GB = 1'000'000'000;

// 2026-12-14 08:37:05 UTC, minus some hours.
inline std::chrono::system_clock::time_point at(int hoursBefore = 0) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1797237425 - hoursBefore * 3600));
}

// A complete logical scan of /Volumes/Work/Projects on volume "VOL", comparable with every other one made here.
inline ScanSummary summary(std::int64_t bytes, int hoursBefore = 0, SizeTable folders = {}, SizeTable categories = {}) {
    ScanSummary s;
    s.id = Uuid::random();
    s.date = at(hoursBefore);
    s.root = "/Volumes/Work/Projects";
    s.volume = "VOL";
    s.rootInode = 42;
    s.mode = "Logical";
    s.bytes = bytes;
    s.folders = std::move(folders);
    s.categories = std::move(categories);
    return s;
}

inline ScanSummary otherRoot(ScanSummary s, std::string root) {
    s.root = std::move(root);
    return s;
}

inline CleanupRecord record(CleanupRecord::Kind kind, std::int64_t items, std::int64_t bytes, std::int64_t stayed = 0,
                            int hoursBefore = 0) {
    return CleanupRecord(kind, items, bytes, stayed, at(hoursBefore));
}

}  // namespace sorvel::history_testing
