/*
 * Turns a scan result into a JSON text of sums and counts. encode() is the way in: it calls
 * makeReport(), which passes each candidate to several Totals through Totals::add(), and then
 * hands the filled Report to the small Json helpers. Reason and owner texts go through reasonKey()
 * or ownerKey() first, so those map keys come from fixed words, tool rules or strings shaped like
 * bundle identifiers. AppIdentity::read() stands apart: a caller obtains the identity first and
 * passes it in. Nothing is kept between calls except the constant reason table.
 */
#include "ScanDiagnosticReport.h"
#include "platform/SaturatingMath.h"
#include "platform/UnicodeText.h"

#include "JunkRules.h"
#include "model/FileIdentity.h"
#include "platform/CodeIdentity.h"
#include "platform/EncodingError.h"
#include "platform/HexDigits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <set>

namespace sorvel::ScanDiagnosticReport {

namespace {

using Json = nlohmann::json;

// The views refer to string literals, which live as long as the program, so a row needs no copies.
struct ReasonRow {
    std::vector<std::string_view> words;
    std::string_view key;
};

// Row order decides when a text holds words of several rows, because reasonKey() stops at the
// first hit: "Volume is unavailable" gives "volume_boundary", not "unavailable". Words must be
// lower case, since only the searched text is lowered. Adding a row means changing the array size
// in both places.
const std::array<ReasonRow, 11>& reasonRows() {
    static const std::array<ReasonRow, 11> rows{{
        {{"permission", "access denied", "not permitted"}, "access_denied"},
        {{"excluded"}, "excluded"},
        {{"depth", "limit"}, "scan_limit"},
        {{"partial", "changed", "stable"}, "changed_or_partial"},
        {{"cloud", "placeholder"}, "cloud_placeholder"},
        {{"symlink", "linked", "hard link"}, "linked_content"},
        {{"running", "quit", "process"}, "running_owner_or_tool"},
        {{"owner", "unrecognized"}, "owner_unverified"},
        {{"protected", "shared", "inspection", "managed"}, "protected_or_managed"},
        {{"volume", "mount"}, "volume_boundary"},
        {{"unavailable", "unreadable", "inaccessible", "cannot"}, "unavailable"},
    }};
    return rows;
}

// Spelled out as ranges so that the answer does not depend on the C locale, as std::isalnum would.
bool isAsciiAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// "^[A-Za-z0-9][A-Za-z0-9.-]{0,199}$"
bool looksLikeBundleIdentifier(const std::string& text) {
    // 200 is the pattern's first character plus up to 199 more. The empty test has to come before
    // front(), which is undefined on an empty string.
    if (text.empty() || text.size() > 200 || !isAsciiAlphanumeric(text.front())) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return isAsciiAlphanumeric(c) || c == '.' || c == '-'; });
}

// A missing key and a value that is not text both give nullopt, so the caller can leave the member
// out instead of writing an empty string.
std::optional<std::string> text(const PropertyListValue::Dictionary& info, std::string_view key) {
    const auto found = info.find(key);
    if (found == info.end() || found->second.stringValue() == nullptr) return std::nullopt;
    return UnicodeText::decodedForDisplay(*found->second.stringValue());  // JSON text is UTF-8
}

std::string isoDate(std::chrono::system_clock::time_point date) {
    // floor() rounds towards the past even before 1970: half a second before the epoch becomes -1,
    // where a plain cast would give 0.
    const std::time_t seconds =
        static_cast<std::time_t>(std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count());
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // A four-digit year needs 20 characters and the closing NUL, which fits in 32.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

// JSON has no NaN or infinity and nlohmann would write null for them, so the encoding stops with
// the member's name instead.
void requireFinite(double seconds, std::string_view member) {
    if (!std::isfinite(seconds))
        throw EncodingError("The scan timing value \u201C" + std::string(member) + "\u201D is not a finite number.");
}

Json totalsJson(const Totals& totals) {
    return Json{{"locations", totals.locations},
                {"allocatedBytes", totals.allocatedBytes},
                {"logicalBytes", totals.logicalBytes},
                {"logicalMeasuredLocations", totals.logicalMeasuredLocations},
                {"discoveredLocations", totals.discoveredLocations},
                {"discoveredBytes", totals.discoveredBytes},
                {"readyLocations", totals.readyLocations},
                {"readyBytes", totals.readyBytes},
                {"closeAppsOrToolsLocations", totals.closeAppsOrToolsLocations},
                {"closeAppsOrToolsBytes", totals.closeAppsOrToolsBytes},
                {"blockedJunkLocations", totals.blockedJunkLocations},
                {"blockedJunkBytes", totals.blockedJunkBytes},
                {"partialLocations", totals.partialLocations},
                {"partialBytes", totals.partialBytes},
                {"inspectionLocations", totals.inspectionLocations},
                {"inspectionBytes", totals.inspectionBytes},
                {"locationsWithObservedRunningOwner", totals.locationsWithObservedRunningOwner}};
}

// Starting from Json::object() makes an empty map come out as {}; a default Json would be null.
Json totalsMapJson(const std::map<std::string, Totals>& map) {
    Json object = Json::object();
    for (const auto& [key, totals] : map) object[key] = totalsJson(totals);
    return object;
}

Json countsJson(const std::map<std::string, std::int64_t>& map) {
    Json object = Json::object();
    for (const auto& [key, count] : map) object[key] = count;
    return object;
}

// Only members that have a value are put in, so a reader has to treat a missing key as "not
// known"; null is not written.
Json identityJson(const AppIdentity& app) {
    Json object = Json::object();
    const auto put = [&object](const char* key, const std::optional<std::string>& value) {
        if (value) object[key] = *value;
    };
    put("bundleIdentifier", app.bundleIdentifier);
    put("version", app.version);
    put("build", app.build);
    put("buildRevision", app.buildRevision);
    put("buildTimestamp", app.buildTimestamp);
    if (app.executableModifiedAt) object["executableModifiedAt"] = isoDate(*app.executableModifiedAt);
    put("executableSHA256", app.executableSHA256);
    return object;
}

// Checks each seconds value before anything is converted, so that a bad one is reported by name.
Json performanceJson(const ScanPerformance& performance) {
    requireFinite(performance.applicationSeconds, "applicationSeconds");
    requireFinite(performance.discoverySeconds, "discoverySeconds");
    for (const auto& location : performance.locations) {
        requireFinite(location.enumerationSeconds, "enumerationSeconds");
        requireFinite(location.checkingSeconds, "checkingSeconds");
    }
    // The parentheses matter: they pick the to_json overload for ScanPerformance, while braces
    // could wrap the object in a one-element array.
    return Json(performance);
}

}  // namespace

// Each candidate lands in exactly one of four groups: ready, close apps or tools, blocked junk, or
// inspection. The first three add up to the discovered figures, and discovered plus inspection
// locations equal all locations. Byte sums saturate rather than overflow, so at the limit the byte
// groups may no longer add up.
void Totals::add(const JunkCandidate& candidate) {
    const std::int64_t bytes = candidate.bytes;
    locations += 1;
    allocatedBytes = SaturatingMath::addBytes(allocatedBytes, bytes);
    // The candidate's own logical size wins over the one in its details. With neither, nothing is
    // added, and logicalMeasuredLocations tells how many locations the logical sum really covers.
    const std::optional<std::int64_t> logical =
        candidate.logicalBytes ? candidate.logicalBytes
                               : (candidate.details ? std::optional(candidate.details->logicalBytes) : std::nullopt);
    if (logical) {
        logicalBytes = SaturatingMath::addBytes(logicalBytes, *logical);
        logicalMeasuredLocations += 1;
    }
    if (candidate.isDiscoveredJunk()) {
        discoveredLocations += 1;
        discoveredBytes = SaturatingMath::addBytes(discoveredBytes, bytes);
        // canReview separates the two cleanup groups: a cleanup candidate that cannot be reviewed
        // now is counted under close apps or tools, and the rest of the discovered junk under
        // blocked.
        if (candidate.isCleanupCandidate() && candidate.canReview) {
            readyLocations += 1;
            readyBytes = SaturatingMath::addBytes(readyBytes, bytes);
        } else if (candidate.isCleanupCandidate()) {
            closeAppsOrToolsLocations += 1;
            closeAppsOrToolsBytes = SaturatingMath::addBytes(closeAppsOrToolsBytes, bytes);
        } else {
            blockedJunkLocations += 1;
            blockedJunkBytes = SaturatingMath::addBytes(blockedJunkBytes, bytes);
        }
    } else {
        inspectionLocations += 1;
        inspectionBytes = SaturatingMath::addBytes(inspectionBytes, bytes);
    }
    // Partial and running-owner figures cut across the groups above, so a location may be counted
    // as ready and as partial too. They must not be added to the group sums.
    if (candidate.scanPartial || (candidate.details && candidate.details->partial)) {
        partialLocations += 1;
        partialBytes = SaturatingMath::addBytes(partialBytes, bytes);
    }
    if (!candidate.runningOwnerBundleIDs.empty()) locationsWithObservedRunningOwner += 1;
}

// The dictionary members are read first and do not depend on the executable; without an executable
// they are the whole result.
AppIdentity AppIdentity::read(const PropertyListValue::Dictionary& info, const std::optional<FileURL>& executable) {
    AppIdentity identity;
    identity.bundleIdentifier = text(info, bundleIdentifierKey);
    identity.version = text(info, versionKey);
    identity.build = text(info, buildKey);
    identity.buildRevision = text(info, buildRevisionKey);
    identity.buildTimestamp = text(info, buildTimestampKey);
    if (!executable) return identity;
    // The modification time and the digest are fetched independently, so a failure to read the
    // first still lets the second be tried.
    try {
        identity.executableModifiedAt = FileIdentity::read(*executable).modifiedTime();
    } catch (const std::exception&) {
        // Left out, like every member that cannot be read.
    }
    if (const auto code = CodeIdentity::read(*executable)) {
        std::string digits;
        // Each byte gives two digits, high half first: 0xAF becomes "af", and 0x05 keeps its
        // leading zero as "05".
        for (std::uint8_t byte : code->executableSHA256) {
            digits += HexDigits::lower[byte >> 4];
            digits += HexDigits::lower[byte & 0xF];
        }
        identity.executableSHA256 = std::move(digits);
    }
    return identity;
}

// Matches by substring, not by whole word, so "unstable" also hits "stable". A text without a hit,
// the empty one included, gives "other".
std::string reasonKey(std::string_view text) {
    std::string lowered(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& row : reasonRows()) {
        for (std::string_view word : row.words) {
            if (lowered.find(word) != std::string::npos) return std::string(row.key);
        }
    }
    return "other";
}

// Collects identifiers from three places into one set, which removes duplicates and sorts them, so
// the same owners give the same key whatever order they were found in: "com.b.two" and "com.a.one"
// become "com.a.one + com.b.two".
std::string ownerKey(const JunkCandidate& candidate) {
    std::set<std::string> identifiers = candidate.ownerBundleIDs;
    if (candidate.details)
        identifiers.insert(candidate.details->ownerBundleIDs.begin(), candidate.details->ownerBundleIDs.end());
    if (candidate.ownerBundleID) identifiers.insert(*candidate.ownerBundleID);
    std::string key;
    for (const auto& identifier : identifiers) {
        // Strings of another shape are dropped here, which keeps arbitrary text out of the
        // report's keys.
        if (!looksLikeBundleIdentifier(identifier)) continue;
        if (!key.empty()) key += " + ";
        key += identifier;
    }
    if (!key.empty()) return key;
    const auto& rules = JunkRules::all();
    // The owner text is written only when a rule without a bundle identifier names exactly that
    // owner; other owner texts fall under the shared key.
    const bool tool = std::any_of(rules.begin(), rules.end(), [&candidate](const JunkRule& rule) {
        return !rule.bundleID && rule.owner == candidate.owner;
    });
    return tool ? "tool: " + candidate.owner : "unknown_or_non_app";
}

// Adds every candidate to the overall totals, its category and one owner key, so categories and
// owners each split the same set of locations. A candidate with two owners counts once, under the
// joined key.
Report makeReport(const JunkScanResult& result, const AppIdentity& identity) {
    Report report;
    report.app = identity;
    for (const auto& candidate : result.candidates) {
        report.totals.add(candidate);
        report.categories[std::string(rawValue(candidate.category))].add(candidate);
        report.owners[ownerKey(candidate)].add(candidate);
        // Depends on the reason alone, not on the blocked junk group, so these sums need not match
        // blockedJunkLocations.
        if (candidate.blockReason) report.blockedReasons[reasonKey(*candidate.blockReason)].add(candidate);
    }
    // Read after the candidate loop, when partialLocations is final; one partial candidate is
    // enough for a gap.
    bool coverageGap = report.totals.partialLocations > 0;
    for (const auto& entry : result.coverage) {
        report.coverageStates[std::string(rawValue(entry.state))] += 1;
        // Measured entries are counted by state only, so the reason counts cover just the entries
        // in other states.
        if (entry.state != CoverageState::measured) report.coverageReasons[reasonKey(entry.detail)] += 1;
        coverageGap = coverageGap || entry.state == CoverageState::partial || entry.state == CoverageState::unavailable;
    }
    for (const auto& issue : result.issues) report.issueReasons[reasonKey(issue)] += 1;
    // An unfinished scan takes precedence over coverage gaps, so its gaps show only in the counts.
    report.status = result.unfinished ? "interrupted_with_completed_categories"
                    : coverageGap     ? "completed_with_coverage_gaps"
                                      : "completed";
    report.scanDate = result.date;
    report.scanMode = result.mode == JunkScanMode::deep ? "deep" : "quick";
    report.scannedLocations = result.scannedLocations;
    report.configuredLocationCount = static_cast<std::int64_t>(result.configuredLocations.size());
    // Without a measured figure from the scan, the sum over the candidates stands in for it.
    report.measuredAllocatedBytes = result.measuredBytes.value_or(report.totals.allocatedBytes);
    report.issueCount = static_cast<std::int64_t>(result.issues.size());
    report.performance = result.performance;
    return report;
}

// The outer list becomes an object because every element is a pair that starts with a string; an
// element of another shape would turn the whole document into an array.
std::string encode(const JunkScanResult& result, const AppIdentity& identity) {
    const Report report = makeReport(result, identity);
    // nlohmann::json keeps object members in ascending key order at every level.
    const Json document{
        {"schemaVersion", report.schemaVersion},
        {"app", identityJson(report.app)},
        {"scanDate", isoDate(report.scanDate)},
        {"scanMode", report.scanMode},
        {"status", report.status},
        {"scannedLocations", report.scannedLocations},
        {"configuredLocationCount", report.configuredLocationCount},
        {"measuredAllocatedBytes", report.measuredAllocatedBytes},
        {"totals", totalsJson(report.totals)},
        {"categories", totalsMapJson(report.categories)},
        {"owners", totalsMapJson(report.owners)},
        {"coverageStates", countsJson(report.coverageStates)},
        {"coverageReasons", countsJson(report.coverageReasons)},
        {"issueCount", report.issueCount},
        {"issueReasons", countsJson(report.issueReasons)},
        {"blockedReasons", totalsMapJson(report.blockedReasons)},
        {"performance", performanceJson(report.performance)},
    };
    // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw. Other
    // non-ASCII text stays as it is, since escaping is off.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace sorvel::ScanDiagnosticReport
