/*
 * Checks how relocation journals are kept on disk and how records of version 1 are turned into
 * version 2. The storage tests save journals into a scratch folder and load them back, looking at
 * file names, permissions, order and what makes a load fail. The migration tests build a version 1
 * record as JSON, alter some fields and decode its text. One builder per version supplies a valid
 * record, so a test states only what it changes. The last test joins both halves: an old file is
 * loaded, saved and loaded again.
 */
#include "SorvelScanner/Relocation/LegacyRelocationJournal.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/UnicodeText.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/DecodingError.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

namespace sorvel {
namespace {

using testing::ScratchFolder;
using Kind = RelocationEntry::Kind;

// The id may be in either letter case but must parse, since the result is dereferenced at once.
// Without `createdAt` the journal stays undated, which puts it behind the dated ones in a load.
RelocationJournal journal(std::string_view id, std::optional<double> createdAt = std::nullopt) {
    RelocationJournal j;
    j.id = *Uuid::parse(id);
    j.name = "Photos";
    j.source = FileURL("/Users/u/Photos", true);
    j.destination = FileURL("/Volumes/Backup/Sorvel/Photos", true);
    j.backup = FileURL("/Users/u/Photos.Sorvel-backup-" + Uuid::parse(id)->uuidString(), true);
    j.sourceVolume = "S";
    j.destinationVolume = "D";
    j.destinationVolumeName = "Backup";
    // The empty path stands for the moved folder itself, here the only entry.
    j.sourceInventory = {{"", {Kind::directory, 0, 0755, 1, 0, 0, std::nullopt, std::nullopt, std::nullopt}}};
    // Seconds from the reference date, so 200 is newer than 100.
    if (createdAt) j.createdAt = FoundationJson::fromReferenceDate(*createdAt);
    return j;
}

// Shortens each journal to the first eight characters of its id and keeps the order. Ids within
// one test must therefore differ in those eight.
std::vector<std::string> names(const std::vector<RelocationJournal>& journals) {
    std::vector<std::string> result;
    for (const auto& j : journals) result.push_back(j.id.uuidString().substr(0, 8));
    return result;
}

// Expected word for word for versions 3, 0 and -1 alike.
const std::string newerText = "A move record was written by a newer Sorvel. Update Sorvel before continuing.";

TEST(RelocationStorageTest, JournalsDirectoryIsInTheApplicationData) {
    ScratchFolder t;
    const char* previous = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    ::setenv("HOME", t.path().c_str(), 1);
    // An EXPECT, not an ASSERT: a failed ASSERT would return here and leave HOME pointing at the
    // scratch folder for later tests.
    EXPECT_EQ(Relocation::journalsDirectory().path, t.path() + "/Library/Application Support/Sorvel/Relocations");
    // `saved` is empty both for an unset and for an empty HOME, so the pointer decides which of
    // the two is restored.
    if (previous)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// Saving the same journal twice must leave one file with the second state. The id goes in with
// small letters and the file name comes out in capitals, so the name follows the parsed id and not
// the text given.
TEST(RelocationStorageTest, SaveWritesOneProtectedFilePerJournal) {
    ScratchFolder t;
    const FileURL directory(t / "Support/Sorvel/Relocations", true);  // parents created on the way
    RelocationJournal j = journal("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    Relocation::save(j, directory);
    j.userTested = true;
    Relocation::save(j, directory);

    std::vector<std::string> files;
    // The whole folder is listed, so a temporary file left behind by a save would show up as a
    // second name.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json"});
    struct stat status {};
    ASSERT_EQ(::stat((directory.path + "/" + files[0]).c_str(), &status), 0);
    // The mask drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(directory.path.c_str(), &status), 0);
    // Only the bits of group and others count for the folder: 0700 passes, 0750 does not.
    EXPECT_EQ(status.st_mode & 0077, 0u);

    std::ifstream in(directory.path + "/" + files[0], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // `j` has userTested set by now, so the bytes of the first save would not match.
    EXPECT_EQ(bytes, Relocation::encoded(j));
    EXPECT_EQ(Relocation::load(directory), std::vector<RelocationJournal>{j});
}

// A regular file stands where the journal folder would have to be made.
TEST(RelocationStorageTest, SaveIntoAFileFails) {
    ScratchFolder t;
    t.file("blocked", "x");
    EXPECT_THROW(Relocation::save(journal("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), FileURL(t / "blocked", true)),
                 FileError);
}

// Having nothing to read is no error, but a file in the folder's own place is. Names without the
// exact extension are passed over unread: `{}` in a .json file would fail the load.
TEST(RelocationStorageTest, LoadOfEmptyOrMissingFolders) {
    ScratchFolder t;
    EXPECT_TRUE(Relocation::load(FileURL(t / "missing", true)).empty());
    t.file("file", "x");
    EXPECT_TRUE(Relocation::load(FileURL(t / "file/below", true)).empty());  // nothing exists there
    t.folder("empty");
    EXPECT_TRUE(Relocation::load(FileURL(t / "empty", true)).empty());
    t.file("others/notes.txt", "hello");
    t.file("others/.DS_Store", "\0\0");
    t.file("others/move.JSON", "{}");  // the extension is case-sensitive
    t.file("others/.json", "{}");  // a hidden name, no extension
    EXPECT_TRUE(Relocation::load(FileURL(t / "others", true)).empty());
    EXPECT_THROW(Relocation::load(FileURL(t / "file", true)), FileError);
}

// One unreadable record makes the load throw instead of returning the rest, so a partial list is
// not passed off as complete.
TEST(RelocationStorageTest, OneBadFileFailsTheWholeLoad) {
    struct Case {
        std::string label;
        std::function<void(ScratchFolder&)> make;
    };
    const std::vector<Case> cases = {
        {"empty object", [](ScratchFolder& t) { t.file("r/move.json", "{}"); }},
        {"not JSON", [](ScratchFolder& t) { t.file("r/move.json", "version 2"); }},
        {"a folder named like a journal", [](ScratchFolder& t) { t.folder("r/old.json"); }},
        {"a link named like a journal",
         [](ScratchFolder& t) { t.symlink(t.file("elsewhere.txt", "{}"), "r/link.json"); }},
    };
    for (const Case& c : cases) {
        ScratchFolder t;
        // A good journal lies beside each bad entry: a load that merely skipped the bad one would
        // return normally and fail the check.
        Relocation::save(journal("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), FileURL(t / "r", true));
        c.make(t);
        EXPECT_ANY_THROW(Relocation::load(FileURL(t / "r", true))) << c.label;
    }
    // Versions on both sides of 1 and 2. The record holds nothing but its version, so the version
    // must be judged before other fields are asked for; otherwise a missing field would be
    // reported instead of the expected text.
    for (int version : {3, 0, -1}) {
        ScratchFolder t;
        Relocation::save(journal("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), FileURL(t / "r", true));
        t.file("r/next.json", R"({"version":)" + std::to_string(version) + "}");
        try {
            Relocation::load(FileURL(t / "r", true));
            // Reached only when load returns. An exception of another type leaves the test body
            // and fails it too.
            ADD_FAILURE() << version;
        } catch (const ReviewFailure& failure) {
            EXPECT_EQ(failure.reason(), newerText);
        }
    }
}

// The file is called x.json while the journal has its own id, which must come from the content.
TEST(RelocationStorageTest, FileNamesPlayNoPartInReading) {
    ScratchFolder t;
    const RelocationJournal j = journal("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    t.file("r/x.json", Relocation::encoded(j));
    EXPECT_EQ(Relocation::load(FileURL(t / "r", true)), std::vector<RelocationJournal>{j});
}

// Dated journals come newest first, 200 before 100, and undated ones follow. The pair at 100 and
// the undated pair come out in ascending id order, which here is also the order of saving.
TEST(RelocationStorageTest, NewestFirstThenUndated) {
    ScratchFolder t;
    const FileURL directory(t / "r", true);
    Relocation::save(journal("11111111-0000-0000-0000-000000000000"), directory);
    Relocation::save(journal("22222222-0000-0000-0000-000000000000", 100), directory);
    Relocation::save(journal("33333333-0000-0000-0000-000000000000"), directory);
    Relocation::save(journal("44444444-0000-0000-0000-000000000000", 200), directory);
    Relocation::save(journal("55555555-0000-0000-0000-000000000000", 100), directory);
    EXPECT_EQ(names(Relocation::load(directory)),
              (std::vector<std::string>{"44444444", "22222222", "55555555", "11111111", "33333333"}));
}

// A marker counts in either letter case and also in a component above the last, so what lies
// inside a backup is marked too. A folder called just Sorvel is not. The last check ties the first
// entry of the policy's marker list to the lower-cased backup marker, so reordering that list
// fails here.
TEST(RelocationStorageTest, MarkersInPaths) {
    struct Case {
        std::string path;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"/Applications/Example.app.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
        {"/Applications/Example.app.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F/Contents/Info.plist", true},
        {"/Applications/.SORVEL-LINK-X", true},
        {"/Users/u/.Photos.sorvel-return-1/a", true},
        {"/Users/u/Photos.quenlow-backup-0001", true},
        {"/Users/u/Photos.Quenlow-Backup-0001", true},
        {"/Volumes/Drive/Sorvel/Example.app", false},
        {"/Users/u/Photos.Sorvel/backup-1", false},  // split across two components
        {"/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Relocation::isSorvelMarker(FileURL(c.path)), c.marked) << c.path;
    // The review policy knows the same backup marker.
    EXPECT_EQ(FilePolicy::relocationBackupMarkers[0], UnicodeText::lowercased(Relocation::backupMarker));
}

// Version 1: identities instead of entries.
nlohmann::json identity(uint64_t inode, uint16_t mode, int64_t size) {
    // The modification time follows the inode, so inode 11 gives 1011 and entries can be told
    // apart in the migrated text. Device, owner, links, change time and flags do not reach that
    // text.
    return {{"device", 16777220},
            {"inode", inode},
            {"mode", mode},
            {"owner", 501},
            {"links", 1},
            {"size", size},
            {"modifiedSeconds", 1000 + inode},
            {"modifiedNanoseconds", 7},
            {"changedSeconds", 2000},
            {"changedNanoseconds", 8},
            {"flags", 0}};
}

// Full st_mode values, type bits and permissions together. Migration splits them: 0100644 becomes
// kind file with permissions 420, which is 0644 in decimal, and 040755 becomes a directory with
// 493, which is 0755.
constexpr uint16_t folderMode = 040755, fileMode = 0100644, linkMode = 0120755, pipeMode = 010644;

// nlohmann::json turns a braced list into an object when each item is a pair starting with a
// string, so the inventories become objects keyed by path. The pipe `p` shows that an entry which
// is neither file, folder nor link migrates as a file.
nlohmann::json legacyJournal(std::string phase) {
    return {{"version", 1},
            {"id", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
            {"source", "file:///Users/u/Photos/"},
            {"destination", "file:///Volumes/Backup/Sorvel/Photos/"},
            {"backup", "file:///Users/u/Photos.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F/"},
            {"sourceVolume", "S"},
            {"destinationVolume", "D"},
            {"destinationParentIdentity", identity(99, folderMode, 128)},
            {"sourceInventory",
             {{"", identity(1, folderMode, 96)},
              {"a", identity(2, fileMode, 10)},
              {"b", identity(3, fileMode, 20)},
              {"l", identity(4, linkMode, 30)},
              {"p", identity(5, pipeMode, 0)}}},
            {"destinationInventory", {{"", identity(11, folderMode, 64)}}},
            {"backupInventory", nullptr},
            {"linkIdentity", identity(12, linkMode, 29)},
            {"createLink", true},
            {"phase", std::move(phase)},
            {"error", nullptr},
            {"userTested", true}};
}

// The record above in phase active, byte for byte: keys sorted, slashes escaped, absent values
// left out. `bytes` is 30, from files of 10 and 20; the link's 30 and the folder's 96 do not
// count. The volume name comes from the destination path. The new link's target is the destination
// without its closing slash, while `l` has none, because the old record keeps no targets.
// `activatedAt` is the default time point, 1970 counted in seconds from the 2001 reference date.
const std::string migratedGolden =
    R"({"activatedAt":-978307200,"archived":false,)"
    R"("backup":"file:\/\/\/Users\/u\/Photos.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F\/",)"
    R"("backupRemoved":false,"bytes":30,"destination":"file:\/\/\/Volumes\/Backup\/Sorvel\/Photos\/",)"
    R"("destinationFormat":"apfs","destinationInventory":{"":{"inode":11,"kind":"directory",)"
    R"("modifiedNanoseconds":7,"modifiedSeconds":1011,"permissions":493,"size":64}},)"
    R"("destinationParentInode":99,"destinationRemoved":false,"destinationRootInode":11,)"
    R"("destinationVolume":"D","destinationVolumeName":"Backup","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
    R"("kind":"folder","link":"symlink","linkInventory":{"":{"inode":12,"kind":"symlink",)"
    R"("linkTarget":"\/Volumes\/Backup\/Sorvel\/Photos","modifiedNanoseconds":7,"modifiedSeconds":1012,)"
    R"("permissions":493,"size":29}},"name":"Photos","phase":"active","returnVerified":false,)"
    R"("source":"file:\/\/\/Users\/u\/Photos\/","sourceInventory":{)"
    R"("":{"inode":1,"kind":"directory","modifiedNanoseconds":7,"modifiedSeconds":1001,"permissions":493,"size":96},)"
    R"("a":{"inode":2,"kind":"file","modifiedNanoseconds":7,"modifiedSeconds":1002,"permissions":420,"size":10},)"
    R"("b":{"inode":3,"kind":"file","modifiedNanoseconds":7,"modifiedSeconds":1003,"permissions":420,"size":20},)"
    R"("l":{"inode":4,"kind":"symlink","modifiedNanoseconds":7,"modifiedSeconds":1004,"permissions":493,"size":30},)"
    R"("p":{"inode":5,"kind":"file","modifiedNanoseconds":7,"modifiedSeconds":1005,"permissions":420,"size":0}},)"
    R"("sourceVolume":"S","userTested":true,"version":2,"warnings":[]})";

TEST(LegacyMigrationTest, VersionOneBecomesVersionTwo) {
    const RelocationJournal migrated = Relocation::decoded(legacyJournal("active").dump());
    EXPECT_EQ(Relocation::encoded(migrated), migratedGolden);
    EXPECT_EQ(migrated.version, 2);
    EXPECT_TRUE(migrated.createLink());
    // The record's backupInventory is null, so there is no top entry to take an inode from.
    EXPECT_FALSE(migrated.backupRootInode);
}

TEST(LegacyMigrationTest, FieldRules) {
    // Goes through text, as a file would.
    auto migrate = [](nlohmann::json json) { return Relocation::decoded(json.dump()); };

    // The old record has no activation time, so the phase decides: none for copying, the default
    // time point for retiring and retired, as for active.
    EXPECT_FALSE(migrate(legacyJournal("copying")).activatedAt);
    for (const char* phase : {"retiring", "retired"})
        EXPECT_EQ(migrate(legacyJournal(phase)).activatedAt, FoundationJson::TimePoint{}) << phase;

    nlohmann::json noLink = legacyJournal("verified");
    noLink["createLink"] = false;
    noLink.erase("linkIdentity");
    const auto unlinked = migrate(noLink);
    EXPECT_EQ(unlinked.link, RelocationLink::none);
    EXPECT_FALSE(unlinked.createLink());
    EXPECT_FALSE(unlinked.linkInventory);

    // A root inode comes from the entry with the empty path. The destination lists only `a`, so
    // its inventory is kept but yields no root inode; the backup has a top entry and yields 31.
    nlohmann::json noTop = legacyJournal("verified");
    noTop["destinationInventory"] = {{"a", identity(21, fileMode, 1)}};
    noTop["backupInventory"] = {{"", identity(31, folderMode, 64)}};
    const auto topless = migrate(noTop);
    EXPECT_TRUE(topless.destinationInventory);
    EXPECT_FALSE(topless.destinationRootInode);
    EXPECT_EQ(topless.backupRootInode, 31u);

    // A path too short to name a volume gets a general wording instead.
    nlohmann::json shortPath = legacyJournal("verified");
    shortPath["destination"] = "file:///Photos";
    EXPECT_EQ(migrate(shortPath).destinationVolumeName, "the drive");

    // An app migrates as a plain folder and keeps its extension in the name. No source entry gains
    // a link target, not even the link `l`.
    nlohmann::json app = legacyJournal("verified");
    app["source"] = "file:///Applications/Example.app/";
    const auto migratedApp = migrate(app);
    EXPECT_EQ(migratedApp.kind, RelocationKind::folder);
    EXPECT_EQ(migratedApp.name, "Example.app");
    for (const auto& [path, entry] : migratedApp.sourceInventory) EXPECT_FALSE(entry.linkTarget) << path;
}

// Each case makes one change to a record that otherwise decodes, so that change alone explains the
// error. Mode 70000 is past 65535, the 16-bit maximum, and must be refused, not cut down. The NUL
// is added as a one-character string because a C string literal would end at it.
TEST(LegacyMigrationTest, StrictReading) {
    struct Case {
        std::string label;
        std::function<void(nlohmann::json&)> change;
    };
    const std::vector<Case> cases = {
        {"phase unknown", [](auto& j) { j["phase"] = "moving"; }},
        {"createLink missing", [](auto& j) { j.erase("createLink"); }},
        {"identity field missing", [](auto& j) { j["destinationParentIdentity"].erase("flags"); }},
        {"identity mode out of range", [](auto& j) { j["sourceInventory"]["a"]["mode"] = 70000; }},
        {"identity not an object", [](auto& j) { j["linkIdentity"] = 5; }},
        {"inventory missing", [](auto& j) { j.erase("sourceInventory"); }},
        {"NUL in a URL", [](auto& j) { j["source"] = "file:///Users/u/Documents" + std::string(1, '\0') + "/x/"; }},
    };
    for (const Case& c : cases) {
        nlohmann::json json = legacyJournal("active");
        c.change(json);
        EXPECT_THROW(Relocation::decoded(json.dump()), DecodingError) << c.label;
    }
}

// The total stops at the ends of the 64-bit range. With `a` and `b` both at the extreme, two
// maxima would wrap to -2 and two minima to 0.
TEST(LegacyMigrationTest, ByteTotalSaturates) {
    using Limits = std::numeric_limits<std::int64_t>;
    nlohmann::json huge = legacyJournal("active");
    for (const std::int64_t size : {Limits::max(), Limits::min()}) {
        huge["sourceInventory"]["a"]["size"] = size;
        huge["sourceInventory"]["b"]["size"] = size;
        EXPECT_EQ(Relocation::decoded(huge.dump()).bytes, size);
    }
}

// Reading from parsed text first makes the starting value what the reader takes from a file;
// writing it and reading it again must then lose nothing.
TEST(LegacyMigrationTest, WriterRoundTrip) {
    const auto legacy = nlohmann::json::parse(legacyJournal("active").dump()).get<LegacyRelocationJournal>();
    EXPECT_EQ(nlohmann::json(legacy).get<LegacyRelocationJournal>(), legacy);
}

// A version 1 record has no creation time, so once migrated it sorts as undated, behind a journal
// dated 5.
TEST(LegacyMigrationTest, MigratedJournalsComeAfterDatedOnes) {
    ScratchFolder t;
    const FileURL directory(t / "r", true);
    // Named as save would name it, so that the later save replaces this file and does not add a
    // second.
    const std::string oldFile = t.file("r/E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json", legacyJournal("active").dump());
    Relocation::save(journal("22222222-0000-0000-0000-000000000000", 5), directory);
    const auto loaded = Relocation::load(directory);
    EXPECT_EQ(names(loaded), (std::vector<std::string>{"22222222", "E621E1F8"}));
    // Reads the file itself at each call, past load and its migration.
    auto versionOnDisk = [&] {
        std::ifstream in(oldFile);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return nlohmann::json::parse(text)["version"].get<int>();
    };
    EXPECT_EQ(versionOnDisk(), 1);  // loading rewrites nothing
    Relocation::save(loaded[1], directory);
    EXPECT_EQ(versionOnDisk(), 2);  // the next save replaces it in version 2
    // The version 2 text gives back exactly what migration made, and there is still one file for
    // each journal.
    EXPECT_EQ(Relocation::load(directory), loaded);
}

}  // namespace
}  // namespace sorvel
