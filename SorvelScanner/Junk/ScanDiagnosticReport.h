// The scan report: one Home scan summed up as JSON for troubleshooting, by readiness, category, owner and
// normalised reason, with the identity of the build that wrote it. It holds counts, byte sums, category names,
// owner keys and reason keys, never the path or name of a scanned item.
#pragma once

#include "JunkScanResult.h"
#include "ScanPerformance.h"
#include "platform/FileURL.h"
#include "platform/PropertyListValue.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::ScanDiagnosticReport {

inline constexpr std::int64_t schemaVersion = 2;

struct Totals {
    std::int64_t locations = 0;
    std::int64_t allocatedBytes = 0;
    std::int64_t logicalBytes = 0;
    std::int64_t logicalMeasuredLocations = 0;
    std::int64_t discoveredLocations = 0;
    std::int64_t discoveredBytes = 0;
    std::int64_t readyLocations = 0;
    std::int64_t readyBytes = 0;
    std::int64_t closeAppsOrToolsLocations = 0;
    std::int64_t closeAppsOrToolsBytes = 0;
    std::int64_t blockedJunkLocations = 0;
    std::int64_t blockedJunkBytes = 0;
    std::int64_t partialLocations = 0;
    std::int64_t partialBytes = 0;
    std::int64_t inspectionLocations = 0;
    std::int64_t inspectionBytes = 0;
    std::int64_t locationsWithObservedRunningOwner = 0;

    void add(const JunkCandidate& candidate);
    bool operator==(const Totals&) const = default;
};

// The build that writes the report; an absent member is left out of the document.
struct AppIdentity {
    static constexpr std::string_view bundleIdentifierKey = "CFBundleIdentifier";
    static constexpr std::string_view versionKey = "CFBundleShortVersionString";
    static constexpr std::string_view buildKey = "CFBundleVersion";
    static constexpr std::string_view buildRevisionKey = "SorvelBuildRevision";
    static constexpr std::string_view buildTimestampKey = "SorvelBuildDate";

    std::optional<std::string> bundleIdentifier = std::nullopt;
    std::optional<std::string> version = std::nullopt;
    std::optional<std::string> build = std::nullopt;
    std::optional<std::string> buildRevision = std::nullopt;
    std::optional<std::string> buildTimestamp = std::nullopt;
    std::optional<std::chrono::system_clock::time_point> executableModifiedAt = std::nullopt;
    std::optional<std::string> executableSHA256 = std::nullopt;  // 64 lower-case hexadecimal digits

    // From the information dictionary (a missing or non-text value stays absent) and the executable file, read
    // without following a link (unreadable: its two members stay absent). Never fails.
    static AppIdentity read(const PropertyListValue::Dictionary& info, const std::optional<FileURL>& executable);

    bool operator==(const AppIdentity&) const = default;
};

struct Report {
    std::int64_t schemaVersion = ScanDiagnosticReport::schemaVersion;
    AppIdentity app;
    std::chrono::system_clock::time_point scanDate;
    std::string scanMode;  // "deep" or "quick"
    std::string status;  // "completed", "completed_with_coverage_gaps", "interrupted_with_completed_categories"
    std::int64_t scannedLocations = 0;
    std::int64_t configuredLocationCount = 0;
    std::int64_t measuredAllocatedBytes = 0;
    Totals totals;
    std::map<std::string, Totals> categories;
    std::map<std::string, Totals> owners;
    std::map<std::string, std::int64_t> coverageStates;
    std::map<std::string, std::int64_t> coverageReasons;
    std::int64_t issueCount = 0;
    std::map<std::string, std::int64_t> issueReasons;
    std::map<std::string, Totals> blockedReasons;
    ScanPerformance performance;

    bool operator==(const Report&) const = default;
};

// One pass over the candidates, the coverage and the issues. Never fails.
Report makeReport(const JunkScanResult& result, const AppIdentity& identity);

// A block reason, coverage detail or issue to one of twelve keys, "access_denied" to "other".
std::string reasonKey(std::string_view text);
// The candidate's owner identifiers that look like bundle identifiers, sorted and joined by " + "; else
// "tool: " and the owner a tool rule names; else "unknown_or_non_app".
std::string ownerKey(const JunkCandidate& candidate);

// The document: pretty printed, keys in ascending order at every level, dates as whole UTC seconds with "Z".
// Throws EncodingError when a seconds value of the timing record is not a finite number.
std::string encode(const JunkScanResult& result, const AppIdentity& identity);

}  // namespace sorvel::ScanDiagnosticReport
