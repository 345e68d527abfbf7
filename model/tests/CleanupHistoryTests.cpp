#include "HistoryTestSupport.h"

#include "model/CleanupHistory.h"
#include "platform/DecodingError.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace FJ = FoundationJson;
using Kind = CleanupRecord::Kind;
using testing::goldenFile;
using testing::referenceDate;

CleanupRecord record(Kind kind, std::int64_t bytes, double date, std::int64_t items = 1) {
    return CleanupRecord(kind, items, bytes, 0, referenceDate(date));
}

std::vector<CleanupRecord> goldenRecords() {
    return {
        CleanupRecord(Kind::movedToTrash, 3, 4096, 1, referenceDate(735000100.25),
                      *Uuid::parse("7D444840-9DC0-11D1-B245-5FFDCE74FAD2")),
        CleanupRecord(Kind::putBack, 1, 10, 0, referenceDate(-12.5),
                      *Uuid::parse("00000000-0000-4000-8000-0000000000FF")),
        CleanupRecord(Kind::deletedFromTrash, 2, 9007199254740993, 0, referenceDate(1e-05),
                      *Uuid::parse("00000000-0000-4000-8000-000000000100")),
        CleanupRecord(Kind::deleted, 1, 1, 0, referenceDate(735000200),
                      *Uuid::parse("00000000-0000-4000-8000-000000000101")),
    };
}

class CleanupHistoryTest : public testing::TemporaryHomeTest {
protected:
    FileURL folder() const { return FileURL((root / "Library" / "Application Support" / "Sorvel").string(), true); }
    fs::path archive() const { return fs::path(folder().path) / "cleanup-history.json"; }
    void storeGolden() const { writeBytes(archive(), goldenFile("cleanup-history.json")); }
    void writeArchive(const FJ::Json& records) const {
        FJ::Json document = FJ::Json::object();
        document["version"] = 1;
        document["records"] = records;
        writeBytes(archive(), FJ::encode(document));
    }
};

TEST_F(CleanupHistoryTest, DirectoryIsTheScanHistorysFolder) {
    EXPECT_EQ(CleanupHistory::directory().path, folder().path);
    EXPECT_FALSE(fs::exists(folder().path));
}

TEST_F(CleanupHistoryTest, WritesAndReadsFoundationsFormByteForByte) {
    const std::vector<CleanupRecord> records = goldenRecords();
    // Appending oldest first leaves the list newest first, as the golden archive holds it.
    for (auto it = records.rbegin(); it != records.rend(); ++it) CleanupHistory::append(*it, folder());
    EXPECT_EQ(readBytes(archive()), goldenFile("cleanup-history.json"));
    struct stat status {};
    ASSERT_EQ(::stat(archive().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(CleanupHistory::load(folder()), records);
}

TEST_F(CleanupHistoryTest, AppendReturnsTheNewListAndCreatesTheFolder) {
    const CleanupRecord first = record(Kind::deleted, 5, 100);
    const CleanupRecord second = record(Kind::movedToTrash, 7, 200);
    EXPECT_EQ(CleanupHistory::append(first, folder()), std::vector<CleanupRecord>{first});
    EXPECT_EQ(CleanupHistory::append(second, folder()), (std::vector<CleanupRecord>{second, first}));
    EXPECT_EQ(CleanupHistory::load(folder()), (std::vector<CleanupRecord>{second, first}));
    // Not merged: the same record twice is two records.
    EXPECT_EQ(CleanupHistory::append(second, folder()).size(), 3u);
}

TEST_F(CleanupHistoryTest, ARecordWithoutItemsStoresNothing) {
    EXPECT_TRUE(CleanupHistory::append(record(Kind::deleted, 5, 1, 0), folder()).empty());
    EXPECT_FALSE(fs::exists(folder().path));  // not even the folder

    storeGolden();
    const auto before = fs::last_write_time(archive());
    EXPECT_EQ(CleanupHistory::append(record(Kind::deleted, 5, 1, -3), folder()), goldenRecords());
    EXPECT_EQ(readBytes(archive()), goldenFile("cleanup-history.json"));
    EXPECT_EQ(fs::last_write_time(archive()), before);
}

TEST_F(CleanupHistoryTest, KeepsTheNewestHundred) {
    std::vector<CleanupRecord> stored;
    FJ::Json list = FJ::Json::array();
    for (int i = 0; i < 100; ++i) {
        stored.push_back(record(Kind::deleted, i, 1000 - i));
        list.push_back(stored.back());
    }
    writeArchive(list);
    ASSERT_EQ(CleanupHistory::load(folder()), stored);

    const CleanupRecord newest = record(Kind::movedToTrash, 1, 2000);
    const std::vector<CleanupRecord> after = CleanupHistory::append(newest, folder());
    ASSERT_EQ(after.size(), 100u);
    EXPECT_EQ(after.front(), newest);
    EXPECT_EQ(after.back(), stored[98]);  // the previously oldest one is gone
    EXPECT_EQ(CleanupHistory::load(folder()), after);

    // Written by other means with 105: read as its first 100.
    list = FJ::Json::array();
    for (int i = 0; i < 105; ++i) list.push_back(record(Kind::deleted, i, i));
    writeArchive(list);
    const auto loaded = CleanupHistory::load(folder());
    ASSERT_EQ(loaded.size(), 100u);
    EXPECT_EQ(loaded.back().bytes, 99);
}

TEST_F(CleanupHistoryTest, ADamagedArchiveFailsAndIsNeverOverwritten) {
    const std::string golden = goldenFile("cleanup-history.json");
    struct Case {
        const char* what;
        std::string text;
        bool corruptFile;
    };
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = golden;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"unknown kind", edited(R"("kind":"putBack")", R"("kind":"archived")"), false},
        {"kind in other case", edited(R"("kind":"putBack")", R"("kind":"PutBack")"), false},
        {"missing count", edited(R"(,"notMovedCount":1)", ""), false},
        {"malformed", golden.substr(0, golden.size() - 1), false},
        {"another version", edited(R"("version":1)", R"("version":3)"), true},
        {"no records", R"({"version":1})", false},
    };
    for (const Case& c : cases) {
        writeBytes(archive(), c.text);
        if (c.corruptFile) {
            EXPECT_THROW(CleanupHistory::load(folder()), FileError) << c.what;
        } else {
            EXPECT_THROW(CleanupHistory::load(folder()), DecodingError) << c.what;
        }
        EXPECT_THROW(CleanupHistory::append(record(Kind::deleted, 1, 1), folder()), SorvelError) << c.what;
        EXPECT_THROW(CleanupHistory::append(record(Kind::deleted, 1, 1, 0), folder()), SorvelError) << c.what;
        EXPECT_EQ(readBytes(archive()), c.text) << c.what;
        // The checked read carries the failure's text as the damage, with no records.
        std::string failure;
        try {
            CleanupHistory::load(folder());
        } catch (const SorvelError& error) {
            failure = error.what();
        }
        EXPECT_EQ(CleanupHistory::tryLoad(folder()), (CleanupHistory::LoadResult{{}, failure})) << c.what;
        EXPECT_FALSE(failure.empty()) << c.what;
    }

    fs::remove(archive());
    fs::create_directories(archive() / "inside");  // cannot be read as a file
    EXPECT_THROW(CleanupHistory::load(folder()), FileError);
    EXPECT_THROW(CleanupHistory::append(record(Kind::deleted, 1, 1), folder()), FileError);
    EXPECT_TRUE(fs::is_directory(archive() / "inside"));
}

TEST_F(CleanupHistoryTest, ACheckedReadOfAReadableArchiveHasNoDamage) {
    EXPECT_EQ(CleanupHistory::tryLoad(folder()), CleanupHistory::LoadResult{});
    storeGolden();
    EXPECT_EQ(CleanupHistory::tryLoad(folder()), (CleanupHistory::LoadResult{goldenRecords(), std::nullopt}));
}

TEST_F(CleanupHistoryTest, DecodingKeepsNumbersAsStored) {
    writeBytes(archive(), R"({"version":1,"records":[{"id":"7D444840-9DC0-11D1-B245-5FFDCE74FAD2","date":0,)"
                          R"("kind":"deleted","itemCount":-4,"bytes":-5,"notMovedCount":-6}]})");
    const CleanupRecord loaded = CleanupHistory::load(folder()).at(0);
    EXPECT_EQ(loaded.itemCount, -4);
    EXPECT_EQ(loaded.bytes, -5);
    EXPECT_EQ(loaded.notMovedCount, -6);
}

TEST(CleanupRecord, NegativeCountsAreStoredAsZero) {
    const CleanupRecord r(Kind::deleted, -1, -10, -2);
    EXPECT_EQ(r.itemCount, 0);
    EXPECT_EQ(r.bytes, 0);
    EXPECT_EQ(r.notMovedCount, 0);
    EXPECT_FALSE(r.id.isNil());
    for (Kind kind : {Kind::deleted, Kind::movedToTrash, Kind::deletedFromTrash, Kind::putBack})
        EXPECT_EQ(CleanupRecord::kindFromRawValue(CleanupRecord::rawValue(kind)), kind);
    EXPECT_EQ(CleanupRecord::rawValue(Kind::movedToTrash), "movedToTrash");
}

TEST(CleanupHistoryTotals, AppliesRecordsOldestFirst) {
    using Totals = CleanupHistory::Totals;
    struct Case {
        const char* what;
        std::vector<CleanupRecord> records;
        Totals expected;
    };
    const Case cases[] = {
        {"nothing", {}, {0, 0, 0}},
        {"moved then put back more", {record(Kind::putBack, 15, 2), record(Kind::movedToTrash, 10, 1)}, {0, 0, 1}},
        {"put back dated before the move",
         {record(Kind::movedToTrash, 10, 2), record(Kind::putBack, 15, 1)},
         {10, 0, 1}},
        {"emptied from the Trash", {record(Kind::deletedFromTrash, 7, 3), record(Kind::movedToTrash, 7, 2)}, {7, 7, 1}},
        {"deleted", {record(Kind::deleted, 4, 1), record(Kind::deleted, 6, 2)}, {0, 10, 2}},
        {"equal dates keep their order",
         {record(Kind::movedToTrash, 5, 1), record(Kind::putBack, 5, 1), record(Kind::movedToTrash, 3, 0)},
         {3, 0, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanupHistory::totals(c.records), c.expected) << c.what;

    // Items and not-moved counts take no part.
    EXPECT_EQ(CleanupHistory::totals({CleanupRecord(Kind::deleted, 1000, 1, 999, referenceDate(0))}),
              (Totals{0, 1, 1}));
    // Sums stay in range whatever a stored archive holds.
    CleanupRecord huge = record(Kind::deleted, 0, 0);
    huge.bytes = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(CleanupHistory::totals({huge, huge}).freed, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace sorvel
