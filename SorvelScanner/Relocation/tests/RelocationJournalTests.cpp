/*
 * Pins the stored JSON form of relocation journals and the rules for comparing what they record.
 * Two fixtures, one with its optional fields unset and one with most of them filled, are encoded
 * and matched byte for byte against golden strings, then decoded back to equal journals. The
 * refusal and leniency tests parse the minimal golden string, alter it and decode the result, so a
 * fixture and its golden string have to change together. The remaining tests compare entries and
 * whole inventories, map enumerations to and from text, and derive a journal for a drive that is
 * gone.
 */
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/Relocation/RelocationNeedsCopyBack.h"
#include "SorvelScanner/Relocation/RelocationStatus.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/DecodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace sorvel {
namespace {

using Kind = RelocationEntry::Kind;

// Fills the entry by position, so the arguments must follow the member order of RelocationEntry.
// The two trailing empty values leave the change time and content digest unknown; tests that need
// them set them afterwards.
RelocationEntry entry(Kind kind, int64_t size, uint16_t permissions, uint64_t inode, int64_t seconds,
                      int64_t nanoseconds, std::optional<std::string> target = std::nullopt) {
    return {kind, size, permissions, inode, seconds, nanoseconds, std::move(target), std::nullopt, std::nullopt};
}

// Dereferences the parse result without a check, so the text has to be a well-formed UUID with its
// hyphens.
Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// Sets no optional field of the journal. Phase, flags and version keep their defaults, which the
// golden string shows as planned, false and 2.
RelocationJournal minimalJournal() {
    RelocationJournal j;
    j.id = uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    j.kind = RelocationKind::folder;
    j.name = "Photos";
    j.source = FileURL("/Users/u/Photos", true);
    j.destination = FileURL("/Volumes/Backup/Sorvel/Photos", true);
    j.backup = FileURL("/Users/u/Photos.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true);
    j.sourceVolume = "SRC-UUID";
    j.destinationVolume = "DST-UUID";
    j.destinationVolumeName = "Backup";
    j.destinationFormat = RelocationFormat::exfat;
    j.link = RelocationLink::symlink;
    j.bytes = 10;
    j.warnings = {"Some files are large."};
    // Inventory keys are paths below the moved folder, and the empty key is the folder itself.
    // Permissions are octal here but decimal in JSON: 0755 is written as 493 and 0644 as 420.
    j.sourceInventory = {{"", entry(Kind::directory, 0, 0755, 7, 100, 500000000)},
                         {"a.txt", entry(Kind::file, 10, 0644, 8, 200, 0)}};
    return j;
}

// Keys are in sorted order, slashes are written as \/ and folder URLs end in a slash. Raw literals
// keep those backslashes as they are; in an ordinary literal each would need doubling. Unset
// optional fields have no key at all.
const std::string minimalGolden =
    R"({"archived":false,"backup":"file:\/\/\/Users\/u\/Photos.Sorvel-backup-E621E1F8-C36C-495A-93FC-0C247A3E6E5F\/",)"
    R"("backupRemoved":false,"bytes":10,"destination":"file:\/\/\/Volumes\/Backup\/Sorvel\/Photos\/",)"
    R"("destinationFormat":"exfat","destinationRemoved":false,"destinationVolume":"DST-UUID",)"
    R"("destinationVolumeName":"Backup","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"folder",)"
    R"("link":"symlink","name":"Photos","phase":"planned","returnVerified":false,)"
    R"("source":"file:\/\/\/Users\/u\/Photos\/","sourceInventory":{"":{"inode":7,"kind":"directory",)"
    R"("modifiedNanoseconds":500000000,"modifiedSeconds":100,"permissions":493,"size":0},)"
    R"("a.txt":{"inode":8,"kind":"file","modifiedNanoseconds":0,"modifiedSeconds":200,"permissions":420,"size":10}},)"
    R"("sourceVolume":"SRC-UUID","userTested":false,"version":2,"warnings":["Some files are large."]})";

// 18446744073709551615 is beyond the signed 64-bit range and is not exact as a double, so a reader
// or writer that passes inodes through either type breaks the full golden test.
constexpr uint64_t maxInode = std::numeric_limits<uint64_t>::max();

// Fills the optional fields except the removal place and the destination token, which have tests
// of their own. Warnings stay empty, which must be written as [] and not left out.
RelocationJournal fullJournal() {
    RelocationJournal j;
    j.id = uuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    j.kind = RelocationKind::app;
    // The composed é is one code point, the bytes C3 A9. In the golden string it stays plain in
    // the name but becomes %C3%A9 in the URLs, where the space becomes %20.
    j.name = "Caf\u00e9 Notes";
    j.bundleID = "com.example.notes";
    j.source = FileURL("/Applications/Caf\u00e9 Notes.app", true);
    j.destination = FileURL("/Volumes/T7/Sorvel/Caf\u00e9 Notes.app", true);
    j.backup = FileURL("/Applications/Caf\u00e9 Notes.app.Sorvel-backup-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", true);
    j.sourceVolume = "A1B2";
    j.destinationVolume = "C3D4";
    j.destinationVolumeName = "T7";
    j.destinationFormat = RelocationFormat::apfs;
    j.link = RelocationLink::launcher;
    j.bytes = 5;
    j.sourceInventory = {{"", entry(Kind::directory, 0, 0755, 10, 1, 2)},
                         {"Contents/MacOS/notes", entry(Kind::file, 5, 0755, 11, 3, 4)}};
    // The largest inode is used here inside an entry and again below as a top-level field, since
    // the two are separate places in the JSON.
    j.destinationInventory = RelocationInventory{{"", entry(Kind::directory, 0, 0755, maxInode, 5, 6)}};
    j.destinationParentInode = 20;
    j.destinationRootInode = maxInode;
    j.backupRootInode = 10;
    j.linkInventory = RelocationInventory{{"", entry(Kind::symlink, 40, 0755, 30, 7, 8, "/Volumes/T7/Sorvel/x")}};
    j.launcherStaging =
        FileURL("/Applications/.Caf\u00e9 Notes.app.Sorvel-link-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", true);
    j.launcherStagingInode = 40;
    // Unlike the other URLs this one is not marked as a folder, so its golden text has no final
    // slash.
    j.returnStaging = FileURL("/Applications/Caf\u00e9 Notes.app.Sorvel-return-X");
    j.returnStagingInode = 50;
    j.returnVerified = true;
    j.phaseBeforeReturn = RelocationPhase::active;
    j.phase = RelocationPhase::returning;
    j.error = "Copy failed: \"a/b\"";
    j.userTested = true;
    // The half second checks that fractions survive; .5 is exact in binary, so the text comes out
    // as 700000000.5 without rounding digits.
    j.createdAt = FoundationJson::fromReferenceDate(700000000.5);
    // A default time point is the Unix epoch, which lies before the 2001 reference date and is
    // therefore written as the negative number -978307200.
    j.activatedAt = FoundationJson::TimePoint{};
    return j;
}

const std::string fullGolden =
    R"({"activatedAt":-978307200,"archived":false,)"
    R"("backup":"file:\/\/\/Applications\/Caf%C3%A9%20Notes.app.Sorvel-backup-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\/",)"
    R"("backupRemoved":false,"backupRootInode":10,"bundleID":"com.example.notes","bytes":5,"createdAt":700000000.5,)"
    R"("destination":"file:\/\/\/Volumes\/T7\/Sorvel\/Caf%C3%A9%20Notes.app\/","destinationFormat":"apfs",)"
    R"("destinationInventory":{"":{"inode":18446744073709551615,"kind":"directory","modifiedNanoseconds":6,)"
    R"("modifiedSeconds":5,"permissions":493,"size":0}},"destinationParentInode":20,"destinationRemoved":false,)"
    R"("destinationRootInode":18446744073709551615,"destinationVolume":"C3D4","destinationVolumeName":"T7",)"
    R"("error":"Copy failed: \"a\/b\"","id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0","kind":"app",)"
    R"("launcherStaging":"file:\/\/\/Applications\/.Caf%C3%A9%20Notes.app.Sorvel-link-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\/",)"
    R"("launcherStagingInode":40,"link":"launcher","linkInventory":{"":{"inode":30,"kind":"symlink",)"
    R"("linkTarget":"\/Volumes\/T7\/Sorvel\/x","modifiedNanoseconds":8,"modifiedSeconds":7,"permissions":493,"size":40}},)"
    "\"name\":\"Caf\u00e9 Notes\","
    R"("phase":"returning","phaseBeforeReturn":"active",)"
    R"("returnStaging":"file:\/\/\/Applications\/Caf%C3%A9%20Notes.app.Sorvel-return-X","returnStagingInode":50,)"
    R"("returnVerified":true,"source":"file:\/\/\/Applications\/Caf%C3%A9%20Notes.app\/",)"
    R"("sourceInventory":{"":{"inode":10,"kind":"directory","modifiedNanoseconds":2,"modifiedSeconds":1,)"
    R"("permissions":493,"size":0},"Contents\/MacOS\/notes":{"inode":11,"kind":"file","modifiedNanoseconds":4,)"
    R"("modifiedSeconds":3,"permissions":493,"size":5}},"sourceVolume":"A1B2","userTested":true,"version":2,)"
    R"("warnings":[]})";

TEST(RelocationJournalTest, MinimalJournalGolden) {
    const RelocationJournal journal = minimalJournal();
    EXPECT_EQ(Relocation::encoded(journal), minimalGolden);
    // Counts the top-level keys of the converted journal: an optional field written as null
    // instead of being left out would raise the number above 21.
    EXPECT_EQ(nlohmann::json(journal).size(), 21u);
    EXPECT_EQ(Relocation::decoded(minimalGolden), journal);
}

TEST(RelocationJournalTest, FullJournalGolden) {
    const RelocationJournal journal = fullJournal();
    EXPECT_EQ(Relocation::encoded(journal), fullGolden);
    const RelocationJournal read = Relocation::decoded(fullGolden);
    EXPECT_EQ(read, journal);
    EXPECT_EQ(read.destinationRootInode, maxInode);
    EXPECT_EQ(Relocation::encoded(read), fullGolden);  // a stored journal re-encodes to the same bytes
}

// Starts from the golden text, then adds an unknown key and a null optional field. Both must be
// passed over, so the result still equals the plain minimal journal.
TEST(RelocationJournalTest, ReadersAcceptEitherSlashFormAndAnyKeyOrder) {
    nlohmann::json json = nlohmann::json::parse(minimalGolden);
    json["note"] = "kept by nobody";
    json["bundleID"] = nullptr;  // null reads as absent
    const std::string unescaped = json.dump(2);  // nlohmann writes "/" plainly and sorts differently
    // Makes sure the input really has plain slashes. If the library escaped them, the decode below
    // would only repeat what the golden test covers.
    ASSERT_EQ(unescaped.find("\\/"), std::string::npos);
    EXPECT_EQ(Relocation::decoded(unescaped), minimalJournal());
    // A folder URL without its final slash reads as the same path.
    json["source"] = "file:///Users/u/Photos";
    EXPECT_EQ(Relocation::decoded(json.dump()).source.path, "/Users/u/Photos");
}

// Zero stands for the start of 2001 in UTC. That is 11323 days after the Unix epoch, and 11323
// times 86400 gives the 978307200 seconds expected here.
TEST(RelocationJournalTest, CreatedAtCountsFrom2001) {
    nlohmann::json json = nlohmann::json::parse(minimalGolden);
    json["createdAt"] = 0;
    const auto journal = Relocation::decoded(json.dump());
    // Stops the test when the field was not read, since the next line dereferences it.
    ASSERT_TRUE(journal.createdAt);
    EXPECT_EQ(journal.createdAt->time_since_epoch(), std::chrono::seconds(978307200));
}

// Each case makes one change to an otherwise valid journal, so the refusal can only come from that
// change. Reading must fail as a whole instead of falling back to a default, even for a flag whose
// default is false.
TEST(RelocationJournalTest, StrictReading) {
    // The label names the case when an expectation fails, and the function edits the parsed JSON
    // in place.
    struct Case {
        std::string label;
        std::function<void(nlohmann::json&)> change;
    };
    // Several values sit just past a limit: 65536 is one more than 16 bits can hold, -1 is just
    // below the unsigned range, and the G in %G0 is not a hexadecimal digit. Others have the right
    // meaning in the wrong form, such as 0 for false, "10" for 10, or a UUID without hyphens.
    // Enumeration text is matched by letter case, so "Active" is refused where "active" is read.
    const std::vector<Case> cases = {
        {"archived missing", [](auto& j) { j.erase("archived"); }},
        {"phase missing", [](auto& j) { j.erase("phase"); }},
        {"warnings missing", [](auto& j) { j.erase("warnings"); }},
        {"name null", [](auto& j) { j["name"] = nullptr; }},
        {"bytes as text", [](auto& j) { j["bytes"] = "10"; }},
        {"bytes with a fraction", [](auto& j) { j["bytes"] = 10.5; }},
        {"flag as number", [](auto& j) { j["archived"] = 0; }},
        {"negative inode", [](auto& j) { j["destinationRootInode"] = -1; }},
        {"permissions beyond 16 bits", [](auto& j) { j["sourceInventory"][""]["permissions"] = 65536; }},
        {"entry kind unknown", [](auto& j) { j["sourceInventory"]["a.txt"]["kind"] = "fifo"; }},
        {"entry size missing", [](auto& j) { j["sourceInventory"]["a.txt"].erase("size"); }},
        {"phase in capitals", [](auto& j) { j["phase"] = "Active"; }},
        {"unknown format", [](auto& j) { j["destinationFormat"] = "ntfs"; }},
        {"id not a UUID", [](auto& j) { j["id"] = "E621E1F8C36C495A93FC0C247A3E6E5F"; }},
        {"not a file URL", [](auto& j) { j["source"] = "https://example.com/Photos"; }},
        {"relative URL", [](auto& j) { j["destination"] = "Photos"; }},
        {"bad percent escape", [](auto& j) { j["backup"] = "file:///Users/u/%G0"; }},
        {"warning not text", [](auto& j) { j["warnings"] = nlohmann::json::array({1}); }},
        {"inventory not an object", [](auto& j) { j["sourceInventory"] = nlohmann::json::array(); }},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case so that one change does not carry over into the next.
        nlohmann::json json = nlohmann::json::parse(minimalGolden);
        c.change(json);
        EXPECT_THROW(Relocation::decoded(json.dump()), DecodingError) << c.label;
    }
    // Text that is not JSON has to surface as the same error type as a wrong field, not as the
    // JSON library's own exception. The next line does the same for valid JSON whose top level is
    // not an object.
    EXPECT_THROW(Relocation::decoded("not json"), DecodingError);
    EXPECT_THROW(Relocation::decoded("[2]"), DecodingError);
    // Integral numbers written with a fraction part still read, as Foundation reads them.
    nlohmann::json json = nlohmann::json::parse(minimalGolden);
    // Dumped as 10.0 and read as 10, whereas the 10.5 in the cases above is refused because it has
    // no integer value.
    json["bytes"] = 10.0;
    json["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";  // either letter case
    EXPECT_EQ(Relocation::decoded(json.dump()), minimalJournal());
}

// An unsupported version number is reported as a ReviewFailure with text for the user, not as a
// DecodingError. The same text is used for 0 and -1 as for higher numbers. Any other exception
// type escapes the handler and fails the test.
TEST(RelocationJournalTest, UnknownVersionsAreRefused) {
    for (int version : {3, 0, -1, 99}) {
        nlohmann::json json = nlohmann::json::parse(minimalGolden);
        json["version"] = version;
        try {
            Relocation::decoded(json.dump());
            // Reached only when decoding returned normally, that is, when the version was wrongly
            // accepted.
            ADD_FAILURE() << version;
        } catch (const ReviewFailure& failure) {
            EXPECT_EQ(failure.reason(),
                      "A move record was written by a newer Sorvel. Update Sorvel before continuing.");
        }
    }
    // A version that is absent or is text counts as malformed data, so these two give the decoding
    // error instead of the message about a newer Sorvel.
    EXPECT_THROW(Relocation::decoded("{}"), DecodingError);
    EXPECT_THROW(Relocation::decoded(R"({"version":"2"})"), DecodingError);
}

// A link whose target could not be recorded is written without the key, not with null or empty
// text, so that unknown stays distinct from a known target after reading back.
TEST(RelocationJournalTest, LinkTargetsOnlyWhereKnown) {
    RelocationJournal journal = minimalJournal();
    journal.sourceInventory = {{"", entry(Kind::directory, 0, 0755, 7, 1, 0)},
                               {"known", entry(Kind::symlink, 3, 0777, 9, 1, 0, "../x")},
                               {"unknown", entry(Kind::symlink, 3, 0777, 10, 1, 0)}};
    const auto json = nlohmann::json::parse(Relocation::encoded(journal));
    EXPECT_EQ(json["sourceInventory"]["known"]["linkTarget"], "../x");
    EXPECT_FALSE(json["sourceInventory"]["unknown"].contains("linkTarget"));
    EXPECT_EQ(Relocation::decoded(Relocation::encoded(journal)).sourceInventory, journal.sourceInventory);

    // An inventory holding only the root has the empty string as its single key. It must remain an
    // object with one member and not be dropped or flattened.
    RelocationJournal top = minimalJournal();
    top.sourceInventory = {{"", entry(Kind::directory, 0, 0755, 7, 1, 0)}};
    const auto single = nlohmann::json::parse(Relocation::encoded(top))["sourceInventory"];
    EXPECT_EQ(single.size(), 1u);
    EXPECT_TRUE(single.contains(""));
}

// A file's change time and content digest, and the copy's marker text, are written where known and read back; a
// journal of an earlier version, without them, still reads.
TEST(RelocationJournalTest, ChangeTimesDigestsAndMarkerWhereKnown) {
    RelocationJournal journal = minimalJournal();
    // This number fits a signed 64-bit integer but is above 2^53, past which a double no longer
    // holds each integer, so it has to be written and read as an integer throughout.
    journal.sourceInventory["a.txt"].statusChanged = 1'700'000'000'123'456'789;
    // Copied after the change time is set and before the digest is. Both inventories thus carry
    // the time, but only the destination has the digest, which lets the checks below tell them
    // apart.
    journal.destinationInventory = journal.sourceInventory;
    journal.destinationInventory->at("a.txt").contentDigest = std::string(64, 'f');
    journal.destinationToken = "7B0C1B4E-6A5D-4F53-9B1E-2C2D3E4F5A6B";
    const auto json = nlohmann::json::parse(Relocation::encoded(journal));
    EXPECT_EQ(json["sourceInventory"]["a.txt"]["statusChanged"], 1'700'000'000'123'456'789);
    EXPECT_FALSE(json["sourceInventory"][""].contains("statusChanged"));
    EXPECT_FALSE(json["sourceInventory"]["a.txt"].contains("contentDigest"));
    EXPECT_EQ(json["destinationInventory"]["a.txt"]["contentDigest"], std::string(64, 'f'));
    EXPECT_EQ(Relocation::decoded(Relocation::encoded(journal)), journal);
    // With none of these fields set, the text must still match the golden string, so the added
    // keys do not alter journals that lack them.
    EXPECT_EQ(Relocation::encoded(minimalJournal()), minimalGolden);
}

// A removal recorded as begun names its place; a journal without it (every earlier one) has none, and a reader that
// does not know the key passes over it.
TEST(RelocationJournalTest, RemovalBegunWhereRecorded) {
    RelocationJournal journal = minimalJournal();
    // Uses the backup's URL so that the expected JSON text can be taken from the golden string
    // instead of being spelled out again.
    journal.removing = journal.backup;
    const auto json = nlohmann::json::parse(Relocation::encoded(journal));
    EXPECT_EQ(json["removing"], nlohmann::json::parse(minimalGolden)["backup"]);
    EXPECT_EQ(Relocation::decoded(Relocation::encoded(journal)), journal);
    EXPECT_FALSE(Relocation::decoded(minimalGolden).removing);
    nlohmann::json wrong = json;
    // Absence is accepted, but a value of the wrong type is still refused and not treated as
    // absent.
    wrong["removing"] = 7;
    EXPECT_THROW(Relocation::decoded(wrong.dump()), DecodingError);
}

// What counts as unchanged depends on the kind. A file is held to its inode, size, modification
// time and, where both sides know it, change time. A folder is held to its inode but not to its
// times or size, and a link to its target. Permissions do not matter for a file, and a different
// kind is a change.
TEST(RelocationJournalTest, EntryUnchangedRules) {
    const RelocationEntry file = entry(Kind::file, 10, 0644, 5, 100, 1);
    const RelocationEntry folder = entry(Kind::directory, 0, 0755, 6, 100, 1);
    const RelocationEntry link = entry(Kind::symlink, 4, 0777, 7, 100, 1, "Caf\u00e9");
    // Takes the entry by value and returns the altered copy, so the three base entries stay as
    // they are for the other cases.
    auto with = [](RelocationEntry e, auto change) {
        change(e);
        return e;
    };
    struct Case {
        std::string label;
        RelocationEntry a, b;
        bool unchanged;
    };
    // Optional facts are treated in two ways. A change time known on one side only is ignored, so
    // an entry recorded without one can still match. A link target known on one side only counts
    // as a change, while two unknown targets match, even with different modification times.
    const std::vector<Case> cases = {
        {"file, new permissions", file, with(file, [](auto& e) { e.permissions = 0600; }), true},
        {"file, new size", file, with(file, [](auto& e) { e.size = 11; }), false},
        {"file, new nanoseconds", file, with(file, [](auto& e) { e.modifiedNanoseconds = 2; }), false},
        {"file, new inode", file, with(file, [](auto& e) { e.inode = 50; }), false},
        {"folder, new time and size", folder,
         with(folder,
              [](auto& e) {
                  e.modifiedSeconds = 9;
                  e.size = 96;
              }),
         true},
        {"folder, new inode", folder, with(folder, [](auto& e) { e.inode = 60; }), false},
        {"file became folder", file, with(file, [](auto& e) { e.kind = Kind::directory; }), false},
        // Names are bytes here: the decomposed spelling names another file.
        {"link, decomposed target", link, with(link, [](auto& e) { e.linkTarget = "Cafe\u0301"; }), false},
        {"link, other target", link, with(link, [](auto& e) { e.linkTarget = "Cafe"; }), false},
        {"link, target unknown on one side", link, with(link, [](auto& e) { e.linkTarget.reset(); }), false},
        // The change time moves with every edit, also one whose size and modification time were put back.
        {"file, new change time", with(file, [](auto& e) { e.statusChanged = 1; }),
         with(file, [](auto& e) { e.statusChanged = 2; }), false},
        {"file, change time known on one side only", file, with(file, [](auto& e) { e.statusChanged = 2; }), true},
        {"folder, new change time", with(folder, [](auto& e) { e.statusChanged = 1; }),
         with(folder, [](auto& e) { e.statusChanged = 2; }), true},
        {"link, both unknown", with(link, [](auto& e) { e.linkTarget.reset(); }),
         with(link,
              [](auto& e) {
                  e.linkTarget.reset();
                  e.modifiedSeconds = 5;
              }),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.unchanged(c.b), c.unchanged) << c.label;
        // The comparison has to be symmetric, so each pair is also checked the other way round.
        // This matters most for the cases where one side lacks a value.
        EXPECT_EQ(c.b.unchanged(c.a), c.unchanged) << c.label << " (reversed)";
    }
    // Shows that unchanged is looser than equality: the same pair passes the first and fails the
    // second because only equality looks at permissions.
    const RelocationEntry chmodded = with(file, [](auto& e) { e.permissions = 0600; });
    EXPECT_TRUE(file.unchanged(chmodded));
    EXPECT_NE(file, chmodded);
}

// Two inventories are the same when they have the same names and the entries under each name are
// unchanged. The checks vary the name, the inode and the number of entries in turn.
TEST(RelocationJournalTest, SameTree) {
    const RelocationInventory a = {{"", entry(Kind::directory, 0, 0755, 1, 0, 0)},
                                   {"Caf\u00e9.txt", entry(Kind::file, 3, 0644, 2, 5, 0)}};
    // Permissions and the folder's time differ too, but those are ignored for unchanged entries.
    // The spelling of the file name is what makes the two trees differ: é is C3 A9 in one, and e
    // followed by CC 81 in the other.
    RelocationInventory decomposed = {{"", entry(Kind::directory, 0, 0700, 1, 9, 0)},
                                      {"Cafe\u0301.txt", entry(Kind::file, 3, 0600, 2, 5, 0)}};
    EXPECT_TRUE(RelocationFilesProbe::same(a, a));
    // The two spellings are two different files on this platform.
    EXPECT_FALSE(RelocationFilesProbe::same(a, decomposed));
    EXPECT_FALSE(RelocationFilesProbe::same(decomposed, a));
    EXPECT_TRUE(RelocationFilesProbe::same({}, {}));

    RelocationInventory newInode = a;
    newInode["Caf\u00e9.txt"].inode = 3;
    EXPECT_FALSE(RelocationFilesProbe::same(a, newInode));
    // One extra entry is enough to differ, even though each entry of the first tree has its match
    // in the second.
    RelocationInventory extra = a;
    extra["b"] = entry(Kind::file, 0, 0644, 4, 0, 0);
    EXPECT_FALSE(RelocationFilesProbe::same(a, extra));
    // The same entries under another name do not match, so pairing goes by name and not by inode.
    RelocationInventory renamed = {{"", a.at("")}, {"other.txt", a.at("Caf\u00e9.txt")}};
    EXPECT_FALSE(RelocationFilesProbe::same(a, renamed));
    // Two names that only differ in composition are two entries; they cannot both pair with one.
    RelocationInventory both = {{"Caf\u00e9", entry(Kind::file, 1, 0644, 5, 0, 0)},
                                {"Cafe\u0301", entry(Kind::file, 1, 0644, 6, 0, 0)}};
    // Both names are present on both sides, but the inodes 5 and 6 are exchanged. Treating the two
    // spellings as one name could pair the entries by inode and wrongly report the same tree.
    RelocationInventory swapped = {{"Caf\u00e9", entry(Kind::file, 1, 0644, 6, 0, 0)},
                                   {"Cafe\u0301", entry(Kind::file, 1, 0644, 5, 0, 0)}};
    EXPECT_TRUE(RelocationFilesProbe::same(both, both));
    EXPECT_FALSE(RelocationFilesProbe::same(both, swapped));
}

TEST(RelocationJournalTest, Enumerations) {
    // A phase added to or taken from the list makes this fail, as a reminder that the stored names
    // are part of the journal format.
    ASSERT_EQ(allRelocationPhases.size(), 14u);
    // Turns each listed phase into its stored text and back, which catches a name that is present
    // in one direction only or shared by two phases.
    for (RelocationPhase phase : allRelocationPhases) EXPECT_EQ(relocationPhase(rawValue(phase)), phase);
    EXPECT_EQ(rawValue(RelocationPhase::rollingBack), "rollingBack");
    // Unknown text gives an empty result here instead of an exception; the journal reader is what
    // turns such text into a decoding error.
    EXPECT_EQ(relocationPhase("Active"), std::nullopt);
    // "none" is a link choice in its own right, not the empty result that unknown text gives.
    EXPECT_EQ(relocationLink("none"), RelocationLink::none);
    EXPECT_EQ(relocationKind("application"), std::nullopt);
    EXPECT_EQ(displayName(RelocationFormat::hfs), "Mac OS Extended");
    EXPECT_EQ(displayName(RelocationFormat::exfat), "exFAT");
    EXPECT_TRUE(preservesMacMetadata(RelocationFormat::apfs));
    EXPECT_FALSE(preservesMacMetadata(RelocationFormat::exfat));
    EXPECT_EQ(relocationFormat("exfat"), RelocationFormat::exfat);

    // Statuses compare by the values they carry as well as by kind, so two renamed-drive statuses
    // with different names are not equal.
    EXPECT_EQ(RelocationStatus::backOnMac(true, false), RelocationStatus::backOnMac(true, false));
    EXPECT_NE(RelocationStatus::backOnMac(true, false), RelocationStatus::backOnMac(false, false));
    EXPECT_NE(RelocationStatus::driveRenamed("A"), RelocationStatus::driveRenamed("B"));
    EXPECT_EQ(RelocationStatus::of(RelocationStatus::Kind::onDrive),
              RelocationStatus::of(RelocationStatus::Kind::onDrive));
    EXPECT_EQ(std::string(RelocationNeedsCopyBack().what()),
              "You changed things on the drive since the move. Move back copies those changes to this Mac.");
}

// The fixture starts with a launcher, so the three checks cover launcher, symlink and none; only
// the last asks for no link.
TEST(RelocationJournalTest, CreateLinkAndMissingDrive) {
    RelocationJournal journal = fullJournal();
    EXPECT_TRUE(journal.createLink());
    journal.link = RelocationLink::symlink;
    EXPECT_TRUE(journal.createLink());
    journal.link = RelocationLink::none;
    EXPECT_FALSE(journal.createLink());

    const RelocationJournal full = fullJournal();
    // The derived journal keeps what identifies the item and its phase, but points at a made-up
    // place on another volume. Starting from the full fixture matters, because a field that was
    // empty to begin with could not show that it gets cleared.
    const RelocationJournal moved = full.movedToMissingDrive("GONE");
    EXPECT_EQ(moved.id, full.id);
    EXPECT_EQ(moved.name, full.name);
    EXPECT_EQ(moved.bundleID, full.bundleID);
    EXPECT_EQ(moved.sourceInventory, full.sourceInventory);
    EXPECT_EQ(moved.phase, full.phase);
    EXPECT_EQ(moved.activatedAt, full.activatedAt);
    // The creation time is dropped although the activation time above is kept.
    EXPECT_FALSE(moved.createdAt);
    EXPECT_EQ(moved.destinationRootInode, 1u);
    EXPECT_EQ(moved.destinationVolume, "GONE");
    EXPECT_EQ(moved.destinationVolumeName, "Missing");
    // Only the start and end of the path are checked, leaving the part after the hyphen open. The
    // folder is named after the item, so the path ends without the .app of the original
    // destination.
    EXPECT_TRUE(moved.destination.path.starts_with("/Volumes/Missing-")) << moved.destination.path;
    EXPECT_TRUE(moved.destination.path.ends_with("/Sorvel/Caf\u00e9 Notes")) << moved.destination.path;
    // Joins the optional fields in one condition, so a single one that is still set fails the
    // check. The message does not tell which one it was.
    EXPECT_FALSE(moved.destinationInventory || moved.destinationParentInode || moved.backupRootInode ||
                 moved.linkInventory || moved.launcherStaging || moved.returnStaging || moved.error ||
                 moved.phaseBeforeReturn);
    // The fixture sets the first two flags to true, so they have to be reset here; the archived
    // flag was already false.
    EXPECT_FALSE(moved.userTested || moved.returnVerified || moved.archived);
}

}  // namespace
}  // namespace sorvel
