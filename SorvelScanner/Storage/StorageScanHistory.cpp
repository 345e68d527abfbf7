/*
 * Keeps the deep scans' snapshots in one JSON file that is bounded both in count and in bytes.
 * Data flows from save() through encodedWithin(), which trims until the text fits, to an atomic
 * write, and load() takes the way back with the same limits. Decoding is all or nothing: one
 * malformed snapshot fails the whole load instead of shortening the history.
 */
#include "StorageScanHistory.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "model/FileIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/FoundationJson.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace sorvel::StorageScanHistory {

namespace FJ = FoundationJson;

namespace {

// Written by encoded() and demanded by load(), which has no conversion for other values: raising
// it makes load() reject the files already stored.
constexpr std::int64_t currentVersion = 1;

// Nothing at the path, following links as a plain existence test does.
bool isAbsent(const FileURL& file) {
    struct stat status {};
    if (::stat(file.path.c_str(), &status) == 0) return false;
    // ENOTDIR means that a parent of the path is not a folder. Other errors, such as a refused
    // permission, are not absence: load() then goes on to the read instead of reporting an empty
    // history.
    return errno == ENOENT || errno == ENOTDIR;
}

std::string encoded(const std::vector<StorageScanSnapshot>& snapshots) {
    FJ::Json archive = FJ::Json::object();
    archive["version"] = currentVersion;
    FJ::Json list = FJ::Json::array();
    for (const StorageScanSnapshot& snapshot : snapshots) list.push_back(snapshot);
    archive["snapshots"] = std::move(list);
    return FJ::encode(archive);
}

// Takes the smallest entries out until about `excess` bytes of text are gone.
void dropSmallestEntries(StorageScanSnapshot& snapshot, std::size_t excess) {
    // Iterators spare copying the entries for the sort. Nothing may be erased while they are in
    // use, so the paths are collected first and erased at the end.
    std::vector<std::map<std::string, StorageScanSnapshot::Entry>::const_iterator> order;
    for (auto entry = snapshot.entries.cbegin(); entry != snapshot.entries.cend(); ++entry) order.push_back(entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->second.bytes < b->second.bytes; });
    std::vector<std::string> dropped;
    std::size_t removed = 0;
    for (const auto& entry : order) {
        // Stops at the first entry that reaches the goal: with an excess of 100 and entries of 60
        // bytes each, two go (120). The sum is an estimate, so encodedWithin() encodes again and
        // checks.
        if (removed >= excess) break;
        // The member's name, its value, the colon and the comma.
        removed += FJ::encode(FJ::Json(entry->first)).size() + FJ::encode(FJ::Json(entry->second)).size() + 2;
        dropped.push_back(entry->first);
    }
    for (const std::string& path : dropped) snapshot.entries.erase(path);
}

}  // namespace

std::string encodedWithin(std::vector<StorageScanSnapshot> snapshots, std::size_t limitBytes) {
    for (;;) {
        std::string text = encoded(snapshots);
        if (text.size() <= limitBytes) return text;
        if (snapshots.size() > 1) {
            // The list runs from newest to oldest, so the last one is the oldest.
            snapshots.pop_back();
        } else if (!snapshots.empty() && !snapshots.front().entries.empty()) {
            // The excess is at least 1 here, so each pass takes out at least one entry.
            dropSmallestEntries(snapshots.front(), text.size() - limitBytes);
        } else {
            snapshots.clear();
        }
    }
}

std::vector<StorageScanSnapshot> load(const FileURL& directory) {
    const FileURL file = directory.appending(fileName);
    if (isAbsent(file)) return {};
    const std::string bytes = FileIdentity::withParent(file, [&](int parent, const std::string& name) {
        return noFollowBoundedRead(parent, name, fileByteLimit, file);
    });
    const FJ::Json archive = FJ::decode(bytes);
    FJ::requireObject(archive);
    const std::int64_t version = FJ::decodeInt64(FJ::member(archive, "version"), "version");
    const FJ::Json& list = FJ::requireArray(FJ::member(archive, "snapshots"), "snapshots");
    std::vector<StorageScanSnapshot> snapshots;
    snapshots.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        try {
            from_json(list[i], snapshots.emplace_back());
        } catch (const DecodingError& error) {
            // Adds the element's index to the error, so it names the snapshot that failed.
            throw error.nestedIn(FJ::elementPath("snapshots", i));
        }
    }
    // Checked after the snapshots are decoded: a file of another version whose snapshots are
    // malformed too reports the decoding error, not this one.
    if (version != currentVersion) throw FileError::readCorruptFile();
    if (snapshots.size() > limit) snapshots.resize(limit);
    return snapshots;
}

void save(const std::vector<StorageScanSnapshot>& snapshots, const FileURL& directory) {
    createDirectories(directory);
    const std::size_t count = std::min(snapshots.size(), limit);
    // The trimming works on a copy; the caller's snapshots keep all their entries even when the
    // file holds fewer.
    const std::string text = encodedWithin({snapshots.begin(), snapshots.begin() + static_cast<std::ptrdiff_t>(count)},
                                           static_cast<std::size_t>(fileByteLimit));
    // The history holds the user's paths: readable by the owner alone.
    writeFileAtomically(directory.appending(fileName), text, 0600);
}

}  // namespace sorvel::StorageScanHistory
