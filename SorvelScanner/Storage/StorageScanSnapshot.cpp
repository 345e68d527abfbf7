/*
 * Turns a scan result into a compact record and compares two such records. The constructor writes
 * down the conditions of the scan and one entry per recorded finding; changes() first demands
 * equal conditions, then pairs entries by path and checks that object and rule are the same. The
 * JSON functions carry a snapshot to text and back, and their keys must stay in step with each
 * other.
 */
#include "StorageScanSnapshot.h"

#include "platform/FoundationJson.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace sorvel {

namespace FJ = FoundationJson;

namespace {

// Code-point order of the composed forms.
void sortCanonically(std::vector<std::string>& group) {
    // changes() compares the conditions position by position, so the order in which folders or
    // exclusions were given must not matter.
    std::stable_sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
        return UnicodeText::nfc(a) < UnicodeText::nfc(b);
    });
}

std::vector<std::string> conditions(const JunkScanResult& result, const FileURL& home,
                                    const std::vector<FileURL>& additionalRoots,
                                    const std::vector<std::string>& exclusions) {
    std::vector<std::string> context{home.path, result.mode == JunkScanMode::deep ? "deep" : "quick"};
    // Each group is sorted by itself and appended after the former. Added folders /b and /a with
    // the exclusion /c give home, "deep", "root:/a", "root:/b", "excluded:/c", then the coverage.
    const auto appendGroup = [&](std::vector<std::string> group) {
        sortCanonically(group);
        context.insert(context.end(), group.begin(), group.end());
    };
    std::vector<std::string> roots, excluded, coverage;
    for (const FileURL& root : additionalRoots) roots.push_back("root:" + root.path);
    for (const std::string& exclusion : exclusions) excluded.push_back("excluded:" + exclusion);
    // The state is part of the condition: a root that was measured in one scan and partial in the
    // next makes the two snapshots incomparable.
    for (const ScanCoverage& entry : result.coverage)
        coverage.push_back("coverage:" + entry.url.path + ":" + std::string(rawValue(entry.state)));
    appendGroup(std::move(roots));
    appendGroup(std::move(excluded));
    appendGroup(std::move(coverage));
    return context;
}

// Only complete storage findings and reviewable junk are comparable from one scan to the next.
bool isRecorded(const JunkCandidate& candidate) {
    return candidate.details ? !candidate.details->partial : candidate.canReview;
}

// Ranks a loss of 30 bytes above a gain of 20.
std::int64_t magnitude(std::int64_t delta) { return delta < 0 ? -delta : delta; }

}  // namespace

StorageScanSnapshot::StorageScanSnapshot(const JunkScanResult& result, const FileURL& home,
                                         const std::vector<FileURL>& additionalRoots,
                                         const std::vector<std::string>& exclusions)
    : date(result.date), context(conditions(result, home, additionalRoots, exclusions)) {
    // Limits the candidates looked at, not the entries made: if 200 of the first 2000 are not
    // recorded, the snapshot holds at most 1800, and later candidates do not fill the gap.
    const std::size_t visited = std::min(result.candidates.size(), entryLimit);
    for (std::size_t i = 0; i < visited; ++i) {
        const JunkCandidate& candidate = result.candidates[i];
        if (!isRecorded(candidate)) continue;
        // The revision is part of the text, so raising a rule's revision ends the comparison with
        // findings of the former one.
        const std::string rule = candidate.details
                                     ? candidate.details->ruleID + ":" + std::to_string(candidate.details->ruleRevision)
                                     : "quick:1";
        // A later candidate with the same path replaces the earlier one.
        entries[candidate.url.path] = Entry{candidate.bytes, candidate.identity.device, candidate.identity.inode, rule};
    }
}

std::vector<StorageSizeChange> StorageScanSnapshot::changes(const StorageScanSnapshot& older) const {
    // Must come before the loop, which indexes both lists with the same position.
    if (context.size() != older.context.size()) return {};
    for (std::size_t i = 0; i < context.size(); ++i)
        if (!UnicodeText::canonicallyEqual(context[i], older.context[i])) return {};

    // Holds pointers into `older`, which stays unchanged for the whole call.
    std::unordered_map<std::string, const Entry*> previous;
    previous.reserve(older.entries.size());
    // Paths that differ only in how their accents are composed meet under one key; if two old
    // paths do so, the first is kept.
    for (const auto& [path, entry] : older.entries) previous.emplace(UnicodeText::nfc(path), &entry);
    std::vector<StorageSizeChange> found;
    for (const auto& [path, entry] : entries) {
        const auto match = previous.find(UnicodeText::nfc(path));
        if (match == previous.end()) continue;
        const Entry& before = *match->second;
        // A folder replaced by another of the same name has a different inode, so its size is not
        // compared with its predecessor's.
        if (before.device != entry.device || before.inode != entry.inode || before.rule != entry.rule ||
            before.bytes == entry.bytes)
            continue;
        found.push_back({FileURL(path), before.bytes, entry.bytes});
    }
    // Changes of equal magnitude stay in path order, as the map delivered them.
    std::stable_sort(found.begin(), found.end(), [](const StorageSizeChange& a, const StorageSizeChange& b) {
        return magnitude(a.delta()) > magnitude(b.delta());
    });
    return found;
}

void to_json(FJ::Json& json, const StorageScanSnapshot::Entry& entry) {
    json = FJ::Json::object();
    json["bytes"] = entry.bytes;
    json["device"] = entry.device;
    json["inode"] = entry.inode;
    json["rule"] = entry.rule;
}

void from_json(const FJ::Json& json, StorageScanSnapshot::Entry& entry) {
    // Decoded into a local first, so a missing or malformed key leaves the caller's entry
    // untouched.
    StorageScanSnapshot::Entry e;
    e.bytes = FJ::decodeInt64(FJ::member(json, "bytes"), "bytes");
    e.device = FJ::decodeUInt64(FJ::member(json, "device"), "device");
    e.inode = FJ::decodeUInt64(FJ::member(json, "inode"), "inode");
    e.rule = FJ::decodeString(FJ::member(json, "rule"), "rule");
    entry = std::move(e);
}

void to_json(FJ::Json& json, const StorageScanSnapshot& snapshot) {
    json = FJ::Json::object();
    json["date"] = FJ::encodeDate(snapshot.date);
    json["context"] = snapshot.context;
    FJ::Json entries = FJ::Json::object();
    for (const auto& [path, entry] : snapshot.entries) entries[path] = entry;
    json["entries"] = std::move(entries);
}

void from_json(const FJ::Json& json, StorageScanSnapshot& snapshot) {
    StorageScanSnapshot s;
    s.date = FJ::decodeDate(FJ::member(json, "date"), "date");
    const FJ::Json& context = FJ::requireArray(FJ::member(json, "context"), "context");
    for (std::size_t i = 0; i < context.size(); ++i)
        s.context.push_back(FJ::decodeString(context[i], FJ::elementPath("context", i)));
    // Each value decodes into its own place in the local map, and a failure is rethrown with the
    // path of its member.
    for (const auto& [path, value] : FJ::requireObject(FJ::member(json, "entries"), "entries").items()) {
        try {
            from_json(value, s.entries[path]);
        } catch (const DecodingError& error) {
            throw error.nestedIn(FJ::memberPath("entries", path));
        }
    }
    snapshot = std::move(s);
}

}  // namespace sorvel
