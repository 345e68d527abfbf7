/*
 * Exercises storage scan snapshots in two stages: building and comparing them in memory, then
 * saving and loading them as one JSON file. The helpers at the top build findings and results with
 * a fixed date, device and coverage, so a test varies only what it examines. The first two tests
 * use these directly. The fixture's tests write storage-scans.json in a scratch folder, spoil or
 * pad it, and load it again. Several of them start from a golden file, which must stay byte for
 * byte what saving the fixture's snapshots produces.
 */
#include "SorvelScanner/Storage/StorageScanHistory.h"
#include "model/IdentityError.h"
#include "platform/DecodingError.h"
#include "platform/FileError.h"
#include "platform/FoundationJson.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/tests/SourceFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;
namespace FJ = FoundationJson;

// Binary mode keeps the bytes exact for the comparisons with saved files. A file that cannot be
// opened gives an empty string, which goldenFile reports as a failure.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The expectation is not fatal: the test is marked as failed, but the caller still goes on with
// the empty string.
std::string goldenFile(const std::string& name) {
    const fs::path folder = testing::sourceFolder() / "SorvelScanner" / "Storage" / "tests" / "golden";
    const std::string bytes = readBytes(folder / name);
    EXPECT_FALSE(bytes.empty()) << (folder / name);
    return bytes;
}

// The device is fixed, so two findings for one path count as different objects only when the inode
// differs. Rule and revision end up joined in the snapshot entry, as in "ollama.models:1".
JunkCandidate storageFinding(std::string path, std::int64_t bytes, std::uint64_t inode,
                             std::string rule = "ollama.models", std::int64_t revision = 1, bool partial = false) {
    JunkCandidate candidate;
    candidate.url = FileURL(std::move(path), true);
    candidate.bytes = bytes;
    candidate.identity.device = 2049;
    candidate.identity.inode = inode;
    StorageDetails details;
    details.ruleID = std::move(rule);
    details.ruleRevision = revision;
    details.partial = partial;
    candidate.details = details;
    return candidate;
}

// Unlike storageFinding this sets no details, and the snapshot then labels the entry "quick:1"
// instead of with a rule.
JunkCandidate junk(std::string path, std::int64_t bytes, std::uint64_t inode, bool canReview) {
    JunkCandidate candidate;
    candidate.url = FileURL(std::move(path), true);
    candidate.bytes = bytes;
    candidate.identity.device = 2049;
    candidate.identity.inode = inode;
    candidate.canReview = canReview;
    return candidate;
}

// The coverage list has .ollama before .npm on purpose: the expected context has them the other
// way round, which shows that the snapshot sorts them.
JunkScanResult deepResult(std::vector<JunkCandidate> candidates) {
    JunkScanResult result;
    result.mode = JunkScanMode::deep;
    result.date = FJ::fromReferenceDate(735000000.5);
    result.candidates = std::move(candidates);
    result.coverage = {ScanCoverage(FileURL("/Users/a/.ollama", true), CoverageState::measured, "m"),
                       ScanCoverage(FileURL("/Users/a/.npm", true), CoverageState::partial, "p")};
    return result;
}

const FileURL home("/Users/a", true);

// The roots are passed with b before a, again the reverse of the order expected in the context.
StorageScanSnapshot snapshot(std::vector<JunkCandidate> candidates, std::vector<std::string> exclusions = {}) {
    return StorageScanSnapshot(deepResult(std::move(candidates)), home,
                               {FileURL("/Volumes/X/b"), FileURL("/Volumes/X/a")}, std::move(exclusions));
}

// Five candidates leave two entries. The partial one and the one that cannot be reviewed drop out,
// and the two for .ollama/models share one key, so the later 500 bytes with revision 2 replace the
// 9000 bytes with revision 1.
TEST(StorageScanSnapshotTest, ContextAndEntriesOfAResult) {
    std::vector<JunkCandidate> candidates = {
        storageFinding("/Users/a/.ollama/models", 9000, 11),
        storageFinding("/Users/a/.npm/x", 800, 12, "package.managed", 1, true),  // partial: not recorded
        junk("/Users/a/Library/Caches/pip", 700, 13, true),
        junk("/Users/a/Library/Caches/Held", 600, 14, false),  // not reviewable: not recorded
        storageFinding("/Users/a/.ollama/models", 500, 15, "ollama.models", 2),  // the later one replaces it
    };
    const StorageScanSnapshot made = snapshot(candidates, {"/Users/a/z", "/Users/a/Caf\u00e9"});
    EXPECT_EQ(made.date, FJ::fromReferenceDate(735000000.5));
    EXPECT_EQ(made.context,
              (std::vector<std::string>{"/Users/a", "deep", "root:/Volumes/X/a", "root:/Volumes/X/b",
                                        "excluded:/Users/a/Caf\u00e9", "excluded:/Users/a/z",
                                        "coverage:/Users/a/.npm:partial", "coverage:/Users/a/.ollama:measured"}));
    EXPECT_EQ(made.entries.size(), 2u);
    EXPECT_EQ(made.entries.at("/Users/a/.ollama/models"),
              (StorageScanSnapshot::Entry{500, 2049, 15, "ollama.models:2"}));
    EXPECT_EQ(made.entries.at("/Users/a/Library/Caches/pip"), (StorageScanSnapshot::Entry{700, 2049, 13, "quick:1"}));

    // Sizes fall as the number rises: /f/1999 has 501 bytes and /f/2000 has 500. With a cap of
    // 2000 entries the cut lies exactly between these two.
    std::vector<JunkCandidate> many;
    for (int i = 0; i < 2500; ++i) many.push_back(storageFinding("/f/" + std::to_string(i), 2500 - i, i));
    const StorageScanSnapshot capped = snapshot(many);
    EXPECT_EQ(capped.entries.size(), 2000u);
    EXPECT_TRUE(capped.entries.contains("/f/1999"));
    EXPECT_FALSE(capped.entries.contains("/f/2000"));
}

// A change is reported only when path, inode and rule with its revision agree and the size
// differs. Items found in just one of the two scans give nothing.
TEST(StorageScanSnapshotTest, ChangesOnlyBetweenComparableScansOfTheSameObject) {
    const StorageScanSnapshot older =
        snapshot({storageFinding("/Users/a/.ollama/models", 10000, 1), storageFinding("/Users/a/.lmstudio/m", 5000, 2),
                  storageFinding("/Users/a/.cache/huggingface/hub/x", 100, 3),
                  storageFinding("/Users/a/.android/avd", 100, 4, "android.component"),
                  storageFinding("/Users/a/Caf\u00e9", 100, 5), storageFinding("/Users/a/same", 100, 6),
                  storageFinding("/Users/a/gone", 100, 7)});
    // Of these, the inode going from 3 to 30, the rule revision going from 1 to 2, the equal size
    // and the new path must all stay out of the result. The accented name is spelled composed in
    // the older scan and decomposed here, and must still match as one path.
    const StorageScanSnapshot newer =
        snapshot({storageFinding("/Users/a/.ollama/models", 7000, 1),  // shrank 3000
                  storageFinding("/Users/a/.lmstudio/m", 7000, 2),  // grew 2000
                  storageFinding("/Users/a/.cache/huggingface/hub/x", 999, 30),  // recreated
                  storageFinding("/Users/a/.android/avd", 999, 4, "android.component", 2),
                  storageFinding("/Users/a/Cafe\u0301", 101, 5),  // one byte, decomposed
                  storageFinding("/Users/a/same", 100, 6), storageFinding("/Users/a/new", 100, 8)});
    // The order is by size of the change regardless of sign: 3000 shrunk, 2000 grown, then 1.
    // Sorting by the signed value would put -3000 next to 1 or at the end.
    const std::vector<StorageSizeChange> changes = newer.changes(older);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], (StorageSizeChange{FileURL("/Users/a/.ollama/models"), 10000, 7000}));
    EXPECT_EQ(changes[0].delta(), -3000);
    EXPECT_EQ(changes[1], (StorageSizeChange{FileURL("/Users/a/.lmstudio/m"), 5000, 7000}));
    // The change carries the newer scan's spelling of the path.
    EXPECT_EQ(changes[2].id(), "/Users/a/Cafe\u0301");
    EXPECT_EQ(changes[2].delta(), 1);
    EXPECT_TRUE(newer.changes(newer).empty());

    // Other conditions: nothing is compared.
    JunkScanResult otherCoverage = deepResult({storageFinding("/Users/a/.ollama/models", 1, 1)});
    // Index 1 is the .npm folder, which deepResult marks as partial, so this alone makes the
    // context differ.
    otherCoverage.coverage[1].state = CoverageState::measured;
    JunkScanResult quickMode = deepResult({storageFinding("/Users/a/.ollama/models", 1, 1)});
    quickMode.mode = JunkScanMode::quick;
    const std::vector<FileURL> roots = {FileURL("/Volumes/X/b"), FileURL("/Volumes/X/a")};
    // Each of the four snapshots differs from the older one in a single part of its context:
    // coverage, mode, roots or exclusions. Their model folder has the same path, inode and rule
    // but 1 byte instead of 10000, so a change would be reported if the contexts were not
    // compared.
    for (const StorageScanSnapshot& other :
         {StorageScanSnapshot(otherCoverage, home, roots, {}), StorageScanSnapshot(quickMode, home, roots, {}),
          StorageScanSnapshot(deepResult({storageFinding("/Users/a/.ollama/models", 1, 1)}), home,
                              {FileURL("/Volumes/X/a")}, {}),
          snapshot({storageFinding("/Users/a/.ollama/models", 1, 1)}, {"/Users/a/x"})})
        EXPECT_TRUE(other.changes(older).empty());
}

class StorageScanHistoryTest : public ::testing::Test {
protected:
    // The order of these three members matters: directory is made from scratch, and file from
    // directory.
    ScratchFolder scratch;
    FileURL directory = scratch.url("Library/Application Support/Sorvel", true);
    std::string file = directory.path + "/storage-scans.json";

    // Must describe the same data as the golden file, so a change to one needs a change to the
    // other. The device is the largest unsigned 64-bit number and the first inode is above the
    // signed range, so a detour through a signed or floating-point type would alter them. The
    // older snapshot covers a date before the reference date and an empty entry list.
    static std::vector<StorageScanSnapshot> goldenSnapshots() {
        StorageScanSnapshot newer;
        newer.date = FJ::fromReferenceDate(735000000.5);
        newer.context = {"/Users/ann", "deep", "root:/Volumes/Data/Caf\u00e9", "coverage:/Users/ann/.ollama:measured"};
        newer.entries["/Users/ann/.ollama/models"] = {123456789, 18446744073709551615ULL, 12345678901234567890ULL,
                                                      "ollama.models:1"};
        newer.entries["/Users/ann/Library/Caches/pip"] = {4096, 2049, 2, "quick:1"};
        StorageScanSnapshot older;
        older.date = FJ::fromReferenceDate(-86400);
        older.context = {"/Users/ann", "deep"};
        return {newer, older};
    }
};

// Comparing the text pins the written format; loading it back shows that nothing is lost on the
// way. Both are needed, since a round trip alone would pass with a changed format.
TEST_F(StorageScanHistoryTest, GoldenArchive) {
    StorageScanHistory::save(goldenSnapshots(), directory);
    EXPECT_EQ(readBytes(file), goldenFile("storage-scans.json"));
    EXPECT_EQ(StorageScanHistory::load(directory), goldenSnapshots());
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask leaves out the file type bits, so only the permissions are compared: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A missing file and a link whose target does not exist both count as an empty history, not as an
// error.
TEST_F(StorageScanHistoryTest, KeepsTwentyNewestFirst) {
    EXPECT_TRUE(StorageScanHistory::load(directory).empty());
    scratch.symlink(scratch / "nowhere", "Library/Application Support/Sorvel/storage-scans.json");
    EXPECT_TRUE(StorageScanHistory::load(directory).empty());
    // Removes the link itself, so that the save below starts without an entry of that name.
    fs::remove(file);

    std::vector<StorageScanSnapshot> many(25);
    // The dates run from 1000 down to 976, newest first. Keeping 20 leaves index 19, date 981, as
    // the last.
    for (int i = 0; i < 25; ++i) many[i].date = FJ::fromReferenceDate(1000.0 - i);
    StorageScanHistory::save(many, directory);
    const auto saved = StorageScanHistory::load(directory);
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(saved.front().date, many.front().date);
    EXPECT_EQ(saved.back().date, many[19].date);

    // A file holding 21 snapshots reads as its first 20.
    FJ::Json archive = FJ::decode(readBytes(file));
    // The saved archive holds 20 snapshots, so one copy of the first makes 21.
    archive["snapshots"].push_back(archive["snapshots"][0]);
    testing::writeFile(file, FJ::encode(archive));
    EXPECT_EQ(StorageScanHistory::load(directory).size(), 20u);
}

// One bad value makes the whole load throw instead of returning the snapshots that are still
// readable. The file is compared afterwards because a refused load must also leave it untouched.
TEST_F(StorageScanHistoryTest, DamagedFilesAreRefusedWhole) {
    const std::string golden = goldenFile("storage-scans.json");
    // Replaces the first occurrence only. If the golden file no longer contains the searched text,
    // find returns npos and replace throws, so an outdated case fails instead of testing an
    // undamaged file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = golden;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another version", replaced("\"version\":1", "\"version\":2")},
        {"a missing inode", replaced("\"inode\":2,", "")},
        {"an inode out of range", replaced("\"inode\":2,", "\"inode\":-2,")},
        {"a rule of the wrong type", replaced("\"quick:1\"", "1")},
        {"not JSON", golden.substr(0, golden.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(file, c.text);
        EXPECT_THROW(StorageScanHistory::load(directory), SorvelError);
        EXPECT_EQ(readBytes(file), c.text);
    }
    // Over the limit: refused by its size before anything is read.
    fs::resize_file(file, std::uintmax_t(StorageScanHistory::fileByteLimit) + 1);
    // The file has been grown to one byte over the limit, the smallest size that must be refused.
    EXPECT_THROW(StorageScanHistory::load(directory), IdentityError);
    EXPECT_EQ(fs::file_size(file), std::uintmax_t(StorageScanHistory::fileByteLimit) + 1);

    testing::writeFile(file, replaced("\"version\":1", "\"version\":2"));
    // The error's code is examined here, not just its type, so EXPECT_THROW is not enough.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        StorageScanHistory::load(directory);
        ADD_FAILURE();
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), FileError::readCorruptFile().code());
    }

    // A link to a real archive is not followed.
    testing::writeFile(scratch / "real.json", golden);
    // The regular file still holds the name that the link needs.
    fs::remove(file);
    scratch.symlink(scratch / "real.json", "Library/Application Support/Sorvel/storage-scans.json");
    // Differs from the link in KeepsTwentyNewestFirst: that one led nowhere and read as empty,
    // while this one has a valid target and must throw.
    EXPECT_THROW(StorageScanHistory::load(directory), IdentityError);
}

TEST_F(StorageScanHistoryTest, OversizedHistoryIsTrimmedOnWrite) {
    // Exactly at the reader's limit still reads.
    std::string exact = goldenFile("storage-scans.json");
    // Spaces after the JSON value carry no meaning, so they bring the file to exactly the limit
    // without changing its two snapshots.
    exact.append(static_cast<std::size_t>(StorageScanHistory::fileByteLimit) - exact.size(), ' ');
    testing::writeFile(file, exact);
    EXPECT_EQ(StorageScanHistory::load(directory).size(), 2u);

    // Entry i has i + 1 bytes, so the lowest numbers are the smallest. The 100 letters in each
    // path make every entry long enough that a small cut in the limit costs whole entries.
    const auto made = [](double date, std::size_t entries) {
        StorageScanSnapshot snapshot;
        snapshot.date = FJ::fromReferenceDate(date);
        snapshot.context = {"/Users/ann", "deep"};
        for (std::size_t i = 0; i < entries; ++i)
            snapshot.entries["/" + std::to_string(i) + std::string(100, 'p')] = {std::int64_t(i + 1), 1, i, "r:1"};
        return snapshot;
    };
    const std::vector<StorageScanSnapshot> three = {made(3, 40), made(2, 40), made(1, 40)};
    // With SIZE_MAX as the limit nothing is trimmed, which gives the full text sizes that the
    // limits below are derived from.
    const std::size_t oneSnapshot = StorageScanHistory::encodedWithin({three[0]}, SIZE_MAX).size();
    const std::size_t twoSnapshots = StorageScanHistory::encodedWithin({three[0], three[1]}, SIZE_MAX).size();

    // The oldest snapshots go first.
    std::string text = StorageScanHistory::encodedWithin(three, twoSnapshots);
    // The limit is inclusive: text of exactly that size is kept as it is.
    EXPECT_EQ(text.size(), twoSnapshots);
    testing::writeFile(file, text);
    EXPECT_EQ(StorageScanHistory::load(directory), (std::vector<StorageScanSnapshot>{three[0], three[1]}));

    // Then the newest one's smallest entries, until it fits.
    text = StorageScanHistory::encodedWithin(three, oneSnapshot - 300);
    EXPECT_LE(text.size(), oneSnapshot - 300);
    testing::writeFile(file, text);
    const auto kept = StorageScanHistory::load(directory);
    ASSERT_EQ(kept.size(), 1u);
    // The 300 missing bytes cost two of the 40 entries. Those are numbers 0 and 1, with 1 and 2
    // bytes, while number 39 with 40 bytes is the largest and stays.
    EXPECT_EQ(kept[0].entries.size(), 38u);  // each entry takes about 150 bytes of text
    EXPECT_FALSE(kept[0].entries.contains("/0" + std::string(100, 'p')));
    EXPECT_FALSE(kept[0].entries.contains("/1" + std::string(100, 'p')));
    EXPECT_TRUE(kept[0].entries.contains("/39" + std::string(100, 'p')));
}

}  // namespace
}  // namespace sorvel
