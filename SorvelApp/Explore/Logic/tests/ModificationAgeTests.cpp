/*
 * Checks how ModificationAge sorts a scan tree's bytes into age buckets and calendar months, and
 * how AgeSummaryLoader runs that walk for a changing request. The summaries are computed directly
 * from small trees dated relative to one fixed instant. Month boundaries depend on the
 * process-wide TZ variable, so the fixture sets it before each test and restores it afterwards.
 * The loader test holds the jobs in a vector and the results in a queued executor, which lets it
 * change the current request between the two.
 */
#include "SorvelApp/Explore/Logic/AgeSummaryLoader.h"
#include "SorvelApp/Explore/Logic/ModificationAge.h"
#include "SorvelApp/Explore/Logic/tests/PanelTestTree.h"
#include "platform/CancellationError.h"
#include "platform/MainThreadExecutor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace sorvel;
using sorvel::test::PanelTree;
using namespace std::chrono;

namespace {

// Declared in here, where they hide std::chrono::day instead of clashing with it.
using sorvel::test::day;
using sorvel::test::nowSeconds;

const system_clock::time_point now{seconds(nowSeconds)};

// Dates depend on the time zone: every test here runs in a fixed one.
class ModificationAgeTest : public ::testing::Test {
protected:
    // UTC is the starting zone; a test that needs another one calls useZone again, and TearDown
    // undoes either.
    void SetUp() override { useZone("UTC"); }
    void TearDown() override {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The last setenv argument replaces an existing value. tzset then makes the C library read TZ
    // again, without which local time conversions might keep using the former zone.
    void useZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    // Read while the fixture is constructed, which is before SetUp overwrites TZ. The text is
    // copied because the pointer from getenv may not survive a later setenv. An absent variable
    // stays distinct from an empty one, so TearDown can unset it.
    std::optional<std::string> saved_ =
        std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(ModificationAgeTest, BucketBoundariesAreInclusiveOnTheRight) {
    struct Case {
        double age;
        std::size_t bucket;
    };
    // Ages are in days. The upper limits 7, 30, 90, 365 and 730 belong to the bucket they close,
    // anything older goes to bucket 5, and a negative age, meaning a date in the future, goes to
    // bucket 6.
    for (const Case& c : {Case{0, 0}, Case{7, 0}, Case{7.00001, 1}, Case{30, 1}, Case{30.5, 2}, Case{90, 2},
                          Case{91, 3}, Case{365, 3}, Case{365.00001, 4}, Case{730, 4}, Case{730.5, 5}, Case{-0.001, 6}})
        EXPECT_EQ(ModificationAge::bucket(c.age), c.bucket) << c.age;

    PanelTree tree;
    // Sizes are distinct powers of two, so a bucket's sum tells exactly which files went into it.
    // Keep that property when adding a file.
    tree.file("week", 1, 1, nowSeconds - 7 * day);
    tree.file("week+1s", 2, 2, nowSeconds - 7 * day - 1);
    tree.file("year", 4, 4, nowSeconds - 365 * day);
    tree.file("year+1s", 8, 8, nowSeconds - 365 * day - 1);
    tree.file("future", 16, 16, nowSeconds + day);
    tree.node("pipe", 32, {}, PanelTree::identity(S_IFIFO, nowSeconds));
    tree.node("unknown", 64, {}, std::nullopt);
    tree.node("link", 128, FileFlags::symlink, PanelTree::identity(S_IFLNK, nowSeconds));
    tree.node("dup", 256, FileFlags::hardLinkDuplicate, PanelTree::identity(S_IFREG, nowSeconds));
    tree.folder("dir");
    tree.file("dir/ancient", 512, 1, 1'609'459'200);  // 2021-01-01
    auto store = tree.finish();

    const AgeSummary summary = ModificationAge::summarize(*store, store->root(), SizeMode::logical, now);
    // The last bucket holds 96 = 32 + 64, the pipe and the node without an identity, which have no
    // usable date. The link (128) and the hard link duplicate (256) appear in no bucket, so
    // nothing is counted twice.
    EXPECT_EQ(summary.buckets, (std::array<std::int64_t, 8>{1, 2, 0, 4, 8, 512, 16, 96}));
    EXPECT_EQ(summary.years, (std::array<int, 3>{2025, 2024, 2023}));
    // Only the file a second past a year (and the older one) may enter `oldest`.
    ASSERT_EQ(summary.oldest.size(), 2u);
    // Entries come largest first, not oldest first: 512 bytes precede 8.
    EXPECT_EQ(summary.oldest[0].id, tree.id("dir/ancient"));
    EXPECT_EQ(summary.oldest[0].name, "ancient");
    EXPECT_EQ(summary.oldest[1].id, tree.id("year+1s"));
    // 2021 is not one of the three years: no month for it.
    std::vector<int> keys;
    for (const auto& [key, month] : summary.months) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<int>{202406, 202506}));
    EXPECT_EQ(summary.months.at(202506).count, 3);  // week, week+1s and the future file (June 16)
    EXPECT_EQ(summary.months.at(202506).bytes, 1 + 2 + 16);
    // Going back 365 days from 2025-06-15 gives 2024-06-15, so year and year+1s share that month.
    EXPECT_EQ(summary.months.at(202406).count, 2);

    // The other size array gives other sums.
    EXPECT_EQ(ModificationAge::summarize(*store, store->root(), SizeMode::physical, now).buckets[5], 1);
}

TEST_F(ModificationAgeTest, MonthsFollowTheTimeZoneAndKeepTheirHundredLargest) {
    PanelTree tree;
    tree.file("edge", 5, 5, 1'740'785'400);  // 2025-02-28 23:30 UTC, already March in Berlin
    // Sizes run from 100 to 200 bytes, all in June, which is one file more than a month's list
    // keeps.
    for (int i = 0; i < 101; ++i) tree.file("m" + std::to_string(i), 100 + i, 100 + i, nowSeconds - 3600);
    auto store = tree.finish();

    auto summary = ModificationAge::summarize(*store, store->root(), SizeMode::logical, now);
    EXPECT_EQ(summary.months.at(202502).count, 1);
    const AgeMonth& june = summary.months.at(202506);
    EXPECT_EQ(june.count, 101);
    // 101 files of at least 100 bytes plus the sum of 0 to 100: 10'100 + 5'050 = 15'150. The count
    // and the total cover the file that the list leaves out.
    EXPECT_EQ(june.bytes, 101 * 100 + 100 * 101 / 2);
    ASSERT_EQ(june.largest.size(), 100u);
    EXPECT_EQ(june.largest.front().bytes, 200);
    EXPECT_EQ(june.largest.back().bytes, 101);  // the smallest of the 101 is the one left out

    useZone("Europe/Berlin");
    // The june reference points into the summary replaced here and must not be read after this
    // line.
    summary = ModificationAge::summarize(*store, store->root(), SizeMode::logical, now);
    EXPECT_EQ(summary.months.count(202502), 0u);
    // At 23:30 UTC on February 28 it is 00:30 on March 1 in Berlin, one hour ahead in winter.
    EXPECT_EQ(summary.months.at(202503).count, 1);
}

TEST_F(ModificationAgeTest, EmptyFolderFileRootEqualSizesAndCancellation) {
    PanelTree tree;
    tree.folder("empty");
    // Six equal files and a larger one compete for the four places in oldest. The larger one goes
    // to the front although it was added last, which leaves three places for old0 to old2.
    for (int i = 0; i < 6; ++i) tree.file("old" + std::to_string(i), 10, 10, nowSeconds - 800 * day);
    tree.file("big", 20, 20, nowSeconds - 800 * day);
    auto store = tree.finish();

    const auto empty = ModificationAge::summarize(*store, tree.id("empty"), SizeMode::logical, now);
    EXPECT_EQ(empty.buckets, (std::array<std::int64_t, 8>{}));
    EXPECT_TRUE(empty.months.empty());
    EXPECT_TRUE(empty.oldest.empty());
    // The years come from the given time, not from the files, so they are set even for an empty
    // folder.
    EXPECT_EQ(empty.years[0], 2025);

    // The starting node may itself be a file; it is then counted as the only entry. At 800 days it
    // is past the 730-day limit, hence bucket 5.
    const auto single = ModificationAge::summarize(*store, tree.id("big"), SizeMode::logical, now);
    EXPECT_EQ(single.buckets[5], 20);
    ASSERT_EQ(single.oldest.size(), 1u);

    // Equal sizes keep walk order; a full list takes no file merely equal to its last entry.
    const auto all = ModificationAge::summarize(*store, store->root(), SizeMode::logical, now);
    std::vector<NodeID> oldest;
    for (const auto& file : all.oldest) oldest.push_back(file.id);
    EXPECT_EQ(oldest, (std::vector<NodeID>{tree.id("big"), tree.id("old0"), tree.id("old1"), tree.id("old2")}));

    // The stop is requested before the walk begins. It ends in an exception, so a caller can't
    // mistake a partial summary for a finished one.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(ModificationAge::summarize(*store, store->root(), SizeMode::logical, now, stop.get_token()),
                 CancellationError);
}

TEST_F(ModificationAgeTest, MonthTitlesAndModeWords) {
    const std::vector<std::string> names = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
    // A month key is year * 100 + month: 202503 splits into 2025 and 3, and month 3 takes the
    // third name. In 1012312 the last two digits are still the month, leaving the year 10123.
    EXPECT_EQ(ModificationAge::monthTitle(202503, names), "March 2025");
    EXPECT_EQ(ModificationAge::monthTitle(1012312, names), "December 10123");  // no grouping
    EXPECT_EQ(ModificationAge::modeWord(SizeMode::logical), "logical");
    EXPECT_EQ(ModificationAge::modeWord(SizeMode::physical), "allocated");
    EXPECT_EQ(ModificationAge::bucketLabels[1], "8\u201330 days");
}

TEST_F(ModificationAgeTest, LoaderAppliesOnlyTheSummaryOfTheCurrentRequest) {
    QueuedExecutor main;
    std::vector<std::function<void()>> jobs;
    PanelTree tree;
    tree.folder("a");
    tree.file("a/x", 10, 10, nowSeconds);
    auto store = tree.finish();
    AgeRequest current{StoreIdentity(store), store->root(), SizeMode::logical};
    int changes = 0;
    // The first hook reads current by reference, so assigning to that variable later changes what
    // the loader takes for the session's present request.
    AgeSummaryLoader loader(main, [&](std::function<void()> job) { jobs.push_back(std::move(job)); },
                            {[&] { return current; }, [] { return now; }});
    const Subscription counting = loader.revision.observeChanges([&](std::uint64_t) { ++changes; });

    loader.refresh(current, store);
    AgeMonth june;
    june.id = 202506;
    // Chosen while the summary is still being computed; its arrival must not close the month, as
    // checked below.
    loader.setSelectedMonth(june);
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    main.runPending();
    ASSERT_TRUE(loader.summary());
    EXPECT_EQ(loader.summary()->buckets[0], 10);
    EXPECT_TRUE(loader.selectedMonth());

    // A new request clears everything (the month sheet closes) until its own summary arrives.
    const AgeRequest zoomed{StoreIdentity(store), tree.id("a"), SizeMode::logical};
    loader.update(zoomed, store);
    EXPECT_FALSE(loader.summary());
    EXPECT_FALSE(loader.selectedMonth());
    loader.update(zoomed, store);  // the same request runs once
    ASSERT_EQ(jobs.size(), 2u);
    // The session moved on before the walk ended: the summary is dropped.
    current = AgeRequest{StoreIdentity(store), store->root(), SizeMode::physical};
    // The job was started for the logical sizes of folder a, while current now names the physical
    // sizes of the root. The mismatch is seen when the result lands, and it is not treated as an
    // error.
    jobs[1]();
    main.runPending();
    EXPECT_FALSE(loader.summary());
    EXPECT_FALSE(loader.calculationError());

    // No tree, or a root outside it: nothing runs and no error shows.
    loader.refresh(AgeRequest{StoreIdentity(store), 99, SizeMode::logical}, store);
    loader.refresh(AgeRequest{}, nullptr);
    // The tree has three nodes, the root, a and a/x, so 99 is no valid id. Jobs already run stay
    // in the vector, so a count of 2 means none was added.
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_FALSE(loader.calculationError());
    EXPECT_GT(changes, 0);
}

}  // namespace
