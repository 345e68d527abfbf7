/*
 * Pins down how scan summaries are stored in history.json and when two of them count as
 * comparable. The format tests go both ways against a golden file: goldenSummaries must encode to
 * its exact bytes, and edited copies of its text must load as the same list or fail with a given
 * error and coding path. The compatibility tests vary one base summary a field at a time. The last
 * test kills a process that keeps saving and checks that the archive is still one complete
 * version.
 */
#include "HistoryTestSupport.h"

#include "model/ScanHistory.h"
#include "platform/DecodingError.h"
#include "platform/FileError.h"
#include "platform/tests/Sanitizers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <regex>

#include <sys/stat.h>
#include <sys/wait.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace FJ = FoundationJson;
using testing::goldenFile;
using testing::referenceDate;
using testing::underSanitizers;

// The two summaries of the golden archive, made field by field.
std::vector<ScanSummary> goldenSummaries() {
    ScanSummary first;
    first.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    first.date = referenceDate(735000000.5);
    first.root = "/Users/ann";
    first.volume = "8C0D3A2E-1B4F-4E5A-9D6C-7F8E9A0B1C2D";
    first.rootInode = 12345678901234567890u;  // above 2^63 and not a double
    first.mode = "Logical";
    first.exclusions = {"*.tmp", "/Users/ann/Library"};
    first.bytes = 123456789;
    first.categories["Images"] = 2000;
    first.categories["Documents"] = 1000;
    first.folders["Library"] = 5000;
    first.folders["Movies"] = 3000;
    first.folders["Caf\xC3\xA9"] = 1;

    // Volume, exclusions and both tables stay empty here, and the root holds a quote and a
    // backslash, so the golden text also covers empty values and string escapes.
    ScanSummary second;
    second.id = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    second.date = referenceDate(735000000);
    second.root = "/Volumes/Data/a\"b\\c";
    second.rootInode = 2;
    second.mode = "Allocated";
    second.unreadable = 3;
    return {first, second};
}

// Edits the first match only. ASSERT_NE returns from this function alone, so after a missing match
// the test is marked failed but the caller goes on with the text unchanged.
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// A small summary told apart by n in its root, inode and byte count. Each call also makes a new id
// and time, so a test that compares after loading must keep the object it saved.
ScanSummary numbered(int n) {
    ScanSummary summary("/Users/ann/" + std::to_string(n), "VOLUME", static_cast<std::uint64_t>(n), "Logical", {}, 0, n,
                        {}, {});
    return summary;
}

class ScanHistoryTest : public testing::TemporaryHomeTest {
protected:
    FileURL folder() const { return FileURL((root / "Library" / "Application Support" / "Sorvel").string(), true); }
    fs::path archive() const { return fs::path(folder().path) / "history.json"; }
};

TEST_F(ScanHistoryTest, DirectoryIsTheApplicationDataFolderInTheHome) {
    EXPECT_EQ(ScanHistory::directory().path, folder().path);
    EXPECT_TRUE(ScanHistory::directory().isDirectory);
    EXPECT_FALSE(fs::exists(folder().path));  // not created by asking
}

TEST_F(ScanHistoryTest, WritesFoundationsFormByteForByte) {
    ScanHistory::save(goldenSummaries(), folder());
    EXPECT_EQ(readBytes(archive()), goldenFile("scan-history.json"));
    struct stat status {};
    ASSERT_EQ(::stat(archive().c_str(), &status), 0);
    // The mask takes in the set-id and sticky bits as well, so the mode must be exactly read and
    // write for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(ScanHistoryTest, ReadsFoundationsFormWithOrWithoutEscapedSlashes) {
    const std::string golden = goldenFile("scan-history.json");
    writeBytes(archive(), golden);
    const std::vector<ScanSummary> loaded = ScanHistory::load(folder());
    EXPECT_EQ(loaded, goldenSummaries());
    // Going through a double would round this inode to 12345678901234567168, so it has to be read
    // as a 64-bit integer.
    EXPECT_EQ(loaded[0].rootInode, 12345678901234567890u);
    EXPECT_EQ(loaded[0].folders.begin()->first, "Library");  // stored order kept

    writeBytes(archive(), std::regex_replace(golden, std::regex(R"(\\/)"), "/"));
    EXPECT_EQ(ScanHistory::load(folder()), goldenSummaries());
}

TEST_F(ScanHistoryTest, TablesCompareAsMapsAndKeysMayComeInAnyOrder) {
    std::string reordered = goldenFile("scan-history.json");
    replaceOnce(reordered, R"({"Images":2000,"Documents":1000})", R"({"Documents":1000,"Images":2000})");
    // Takes bytes out of the first summary; the next edit puts it back in front of id, so the
    // content is the same and only the key order differs.
    replaceOnce(reordered, R"(,"bytes":123456789,"categories")", R"(,"categories")");
    replaceOnce(reordered, R"({"id":"E621)", R"({"bytes":123456789,"id":"E621)");
    writeBytes(archive(), reordered);
    EXPECT_EQ(ScanHistory::load(folder()), goldenSummaries());
}

TEST_F(ScanHistoryTest, MissingArchiveIsAnEmptyList) {
    EXPECT_TRUE(ScanHistory::load(folder()).empty());
    // With a plain file in place of the folder, no archive can exist below it, and that too counts
    // as missing.
    writeBytes(root / "plain", "x");
    EXPECT_TRUE(ScanHistory::load(FileURL((root / "plain").string(), true)).empty());
}

TEST_F(ScanHistoryTest, KeepsTheFirstTwentyOnReadAndWrite) {
    std::vector<ScanSummary> many;
    for (int i = 0; i < 25; ++i) many.push_back(numbered(i));
    ScanHistory::save(many, folder());
    // Counts the entries in the file itself. Loading alone could not show that save cut the list,
    // since load cuts it as well.
    EXPECT_EQ(FJ::decode(readBytes(archive()))["summaries"].size(), 20u);
    EXPECT_EQ(ScanHistory::load(folder()), std::vector<ScanSummary>(many.begin(), many.begin() + 20));

    // Written by other means with 25: read as its first 20.
    FJ::Json list = FJ::Json::array();
    for (const ScanSummary& s : many) list.push_back(s);
    FJ::Json document = FJ::Json::object();
    document["version"] = 1;
    document["summaries"] = list;
    writeBytes(archive(), FJ::encode(document));
    EXPECT_EQ(ScanHistory::load(folder()), std::vector<ScanSummary>(many.begin(), many.begin() + 20));
}

TEST_F(ScanHistoryTest, AnotherVersionIsACorruptFile) {
    std::string text = goldenFile("scan-history.json");
    replaceOnce(text, R"("version":1)", R"("version":2)");
    writeBytes(archive(), text);
    try {
        ScanHistory::load(folder());
        ADD_FAILURE();
    } catch (const FileError& error) {
        // Version 2 is well-formed and decodes, so the refusal is a FileError for the file as a
        // whole and not a DecodingError.
        EXPECT_EQ(error.code(), FileError::Code::fileReadCorruptFile);
        EXPECT_STREQ(error.what(), "The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
    }
}

TEST_F(ScanHistoryTest, ADecodingErrorAnywhereFailsTheWholeLoad) {
    const std::string golden = goldenFile("scan-history.json");
    // One edit to the golden text and the error it must cause. The path joins keys with dots and
    // puts array positions in brackets, counted from zero; it is empty when the text is not JSON
    // at all.
    struct Case {
        std::string from, to;
        DecodingError::Kind kind;
        std::string path;
    };
    using Kind = DecodingError::Kind;
    // Each search text must first occur in the summary its path names. The comma after 735000000,
    // for instance, keeps that edit off the first summary, whose date goes on with .5. A number of
    // the wrong kind, such as -2 for an unsigned inode or 30.5 for a whole size, is corrupted
    // data, while a string in place of a number is a type mismatch.
    const Case cases[] = {
        {R"(,"folders":{}}]})", "}]}", Kind::keyNotFound, "summaries[1].folders"},
        {R"("version":1,)", "", Kind::keyNotFound, "version"},
        {R"("rootInode":2,)", R"("rootInode":"2",)", Kind::typeMismatch, "summaries[1].rootInode"},
        {R"("rootInode":2,)", R"("rootInode":-2,)", Kind::dataCorrupted, "summaries[1].rootInode"},
        {R"("unreadable":3,)", R"("unreadable":null,)", Kind::valueNotFound, "summaries[1].unreadable"},
        {R"("Movies":3000)", R"("Movies":30.5)", Kind::dataCorrupted, "summaries[0].folders.Movies"},
        {R"(["*.tmp",)", R"(["*.tmp",7,)", Kind::typeMismatch, "summaries[0].exclusions[1]"},
        {R"("date":735000000,)", R"("date":"today",)", Kind::typeMismatch, "summaries[1].date"},
        {R"("id":"00000000-0000-4000-8000-000000000001")", R"("id":"nope")", Kind::dataCorrupted, "summaries[1].id"},
        {R"("summaries":[)", R"("summaries":{"a":[)", Kind::dataCorrupted, ""},  // malformed text
        {R"("summaries":[{)", R"("summaries":7,"x":[{)", Kind::typeMismatch, "summaries"},
    };
    for (const Case& c : cases) {
        std::string text = golden;
        replaceOnce(text, c.from, c.to);
        writeBytes(archive(), text);
        try {
            ScanHistory::load(folder());
            ADD_FAILURE() << c.to;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.to;
            EXPECT_EQ(error.codingPath(), c.path) << c.to;
        }
    }
    // Another version but a malformed summary: the decoding error comes first, as Foundation's does.
    std::string both = golden;
    replaceOnce(both, R"("version":1)", R"("version":2)");
    replaceOnce(both, R"(,"folders":{}}]})", "}]}");
    writeBytes(archive(), both);
    EXPECT_THROW(ScanHistory::load(folder()), DecodingError);
}

TEST_F(ScanHistoryTest, AnUnreadableArchiveFailsTheLoad) {
    fs::create_directories(archive());  // a folder where the file should be
    // Only absence gives an empty list; an archive that exists but cannot be read must be
    // reported, not taken for an empty history.
    EXPECT_THROW(ScanHistory::load(folder()), FileError);
}

TEST_F(ScanHistoryTest, SaveCreatesMissingParentsAndReportsWhatItCannotCreate) {
    const FileURL deep((root / "a" / "b" / "c").string(), true);
    const ScanSummary one = numbered(1);
    ScanHistory::save({one}, deep);
    EXPECT_EQ(ScanHistory::load(deep), std::vector<ScanSummary>{one});

    // A regular file as the parent makes it impossible to create the folder, and save must pass
    // that failure on.
    writeBytes(root / "file", "x");
    EXPECT_THROW(ScanHistory::save({numbered(1)}, FileURL((root / "file" / "Sorvel").string(), true)), FileError);
}

TEST_F(ScanHistoryTest, SavingKeepsNonUTF8PathsReadableAsReplacementCharacters) {
    ScanSummary odd = numbered(1);
    odd.root = "/Users/ann/bad\xFFname";
    ScanHistory::save({odd}, folder());
    // The byte FF cannot occur in UTF-8 and is stored as U+FFFD, whose bytes are EF BF BD. The
    // loaded root therefore differs from the saved one.
    EXPECT_EQ(ScanHistory::load(folder())[0].root, "/Users/ann/bad\xEF\xBF\xBDname");
}

TEST(ScanSummary, NewSummariesGetAnIdTheTimeAndSortedExclusions) {
    const auto before = std::chrono::system_clock::now();
    const ScanSummary a("/a", "V", 1, "Logical", {"b", "Z", "e\xCC\x81", "a", "e"}, 0, 10, {}, {});
    const ScanSummary b("/a", "V", 1, "Logical", {}, 0, 10, {}, {});
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNil());
    EXPECT_LE(std::chrono::abs(a.date - before), std::chrono::seconds(5));
    // The order goes by bytes, not by language: Z (5A) comes before a (61), and plain e before e
    // with a combining accent, of which it is a prefix.
    EXPECT_EQ(a.exclusions, (std::vector<std::string>{"Z", "a", "b", "e", "e\xCC\x81"}));
    EXPECT_EQ(ScanSummary::modeName(SizeMode::logical), "Logical");
    EXPECT_EQ(ScanSummary::modeName(SizeMode::physical), "Allocated");
}

TEST(ScanSummary, Comparability) {
    const ScanSummary base("/Users/ann", "VOL", 42, "Logical", {"b", "a"}, 0, 100, {{"Images", 1}}, {{"x", 1}});
    // Copies base and applies one change, so a case differs from base only in what its lambda
    // sets.
    auto with = [&](auto change) {
        ScanSummary other = base;
        change(other);
        return other;
    };
    struct Case {
        const char* what;
        ScanSummary other;
        bool expected;
    };
    const Case cases[] = {
        {"itself", base, true},
        {"a later scan with other sizes", with([](ScanSummary& s) {
             // Replaces the whole summary, so id, date, size and tables change too and must not
             // matter. The constructor sorts the exclusions, so {"a", "b"} here equals the {"b",
             // "a"} given to base.
             s = ScanSummary("/Users/ann", "VOL", 42, "Logical", {"a", "b"}, 0, 5, {}, {});
         }),
         true},
        {"root in other letter case", with([](ScanSummary& s) { s.root = "/Users/Ann"; }), false},
        {"another volume", with([](ScanSummary& s) { s.volume = "OTHER"; }), false},
        {"folder made again (new inode)", with([](ScanSummary& s) { s.rootInode = 43; }), false},
        {"another size mode", with([](ScanSummary& s) { s.mode = "Allocated"; }), false},
        {"other exclusions", with([](ScanSummary& s) { s.exclusions = {"a"}; }), false},
        {"the same exclusions with a trailing slash", with([](ScanSummary& s) {
             // Trailing slashes are ignored when exclusions are compared: "a/" and "b//" match a
             // and b.
             s.exclusions = {"a/", "b//"};
         }),
         true},
        {"exclusions stored in another order", with([](ScanSummary& s) {
             // Setting the field directly skips the constructor's sorting. The lists are compared
             // position by position, so {"b", "a"} does not match the sorted {"a", "b"}.
             s.exclusions = {"b", "a"};
         }),
         false},
        {"other read incompletely", with([](ScanSummary& s) { s.unreadable = 1; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(base.compatible(c.other), c.expected) << c.what;

    // C3 A9 is a single code point, while 65 CC 81 is an e followed by a combining accent. The
    // bytes differ but the roots are canonically equivalent, and that is enough for them to match.
    ScanSummary decomposed = base;
    decomposed.root = "/Users/Caf\xC3\xA9";
    ScanSummary composed = base;
    composed.root = "/Users/Cafe\xCC\x81";
    EXPECT_TRUE(decomposed.compatible(composed));

    const ScanSummary noVolume = with([](ScanSummary& s) { s.volume = ""; });
    // An unknown volume or an incomplete read rules out a comparison even with the very same
    // summary, so compatible is not reflexive.
    EXPECT_FALSE(noVolume.compatible(noVolume));
    const ScanSummary incomplete = with([](ScanSummary& s) { s.unreadable = 2; });
    EXPECT_FALSE(incomplete.compatible(incomplete));
    EXPECT_FALSE(incomplete.compatible(base));
}

// A save killed at any moment leaves either the old archive or the new one, never a mix.
TEST_F(ScanHistoryTest, SurvivesAKillDuringASave) {
    // Twenty summaries, the most that save keeps, with 120 categories each, make the file large
    // enough for a kill to land in mid-save. The two seeds give different roots and values, so the
    // two texts cannot be confused.
    auto bigArchive = [](int seed) {
        std::vector<ScanSummary> list;
        for (int i = 0; i < 20; ++i) {
            ScanSummary s = numbered(seed * 100 + i);
            for (int k = 0; k < 120; ++k)
                s.categories["/a kind label of some length, number " + std::to_string(k)] = seed * k;
            for (int k = 0; k < 20; ++k) s.folders["/folder/" + std::to_string(k)] = seed + k;
            list.push_back(std::move(s));
        }
        return list;
    };
    const std::vector<ScanSummary> archives[2] = {bigArchive(1), bigArchive(2)};
    std::string texts[2];
    // Kill moments spread over a few saves' length, whatever this machine's speed.
    const auto start = std::chrono::steady_clock::now();
    // Times both saves and keeps the exact text of each. The second archive is the one left on
    // disk, which is why previous starts as texts[1].
    for (int i : {0, 1}) {
        ScanHistory::save(archives[i], folder());
        texts[i] = readBytes(archive());
    }
    const auto perSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 2;
    // Up to four saves' length plus a millisecond: at 2000 microseconds a save, the wait is drawn
    // from 0 to 9000.
    const auto longestWait = static_cast<useconds_t>(4 * perSave.count() + 1000);
    ASSERT_GT(texts[0].size(), 100000u);

    // A fixed seed repeats the same draws from run to run, though the point a kill reaches still
    // depends on timing.
    std::mt19937 random(12345);
    int changes = 0;
    std::string previous = texts[1];
    // Each round forks and reloads the archive, several times slower under the sanitizers.
    const int rounds = underSanitizers ? 16 : 40;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child saves the two archives in turn until it is killed. It must not return into the
        // test framework, where it would run the parent's remaining rounds and cleanup, so a
        // failed save leaves through _exit.
        if (child == 0) {
            for (int i = 0;; ++i) {
                try {
                    ScanHistory::save(archives[i % 2], folder());
                } catch (...) {
                    ::_exit(1);
                }
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, longestWait)(random));
        ::kill(child, SIGKILL);
        // The child has to be reaped before the archive is read, so that nothing is still writing
        // to the folder. A child that ended through _exit was not signalled and fails the
        // assertion below.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

        const std::string now = readBytes(archive());
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "round " << round;
        // Besides matching bytes, the text has to decode to the list it was made from.
        ASSERT_EQ(ScanHistory::load(folder()), archives[now == texts[0] ? 0 : 1]);
        // Recorded but not asserted, since how often a kill falls after a finished save depends on
        // the machine.
        changes += now != previous;
        previous = now;
    }
    RecordProperty("archiveChanges", changes);
    // At most a temporary left by a kill between naming and renaming, and never under a predictable name.
    const std::regex temporary(R"(\.history\.json\.[0-9A-F]{12}\.tmp)");
    // The rounds share one folder, so this looks at what all the kills together have left.
    for (const auto& entry : fs::directory_iterator(folder().path)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "history.json" || std::regex_match(name, temporary)) << name;
    }
}

}  // namespace
}  // namespace sorvel
