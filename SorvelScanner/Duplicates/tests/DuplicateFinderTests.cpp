/*
 * Runs the duplicate analysis on real files: a test writes a scratch folder, scans it into a node
 * store, passes the store to analyze() or find() and checks the groups, counts and progress
 * reports. Other tests call single steps such as digest(), equal(), openCandidate() and
 * rankedForKeeping() with identities read straight from the disk. A store or a recorded identity
 * holds the state of the moment it was taken, so a test about a changed file records first and
 * changes afterwards. Several tests make the change or ask for the stop inside the progress
 * callback, which runs while files are being read. Some rely on Linux's /proc to count the bytes
 * read or to find open descriptors.
 */
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace sorvel {
namespace {

using sorvel::testing::ScratchFolder;

class DuplicateFinderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so one test never sees the files of
    // another.
    ScratchFolder folder;

    // Takes the snapshot that the analysis later holds against the disk. Each call scans afresh,
    // so a test that changes files in between must keep the returned store rather than call this
    // again.
    std::shared_ptr<NodeStore> scan() const { return VolumeScanner(2).scan(FileURL(folder.path(), true), {}); }
    // Reads the identity at the moment of the call, so a later rewrite, chmod or link makes the
    // returned value stale. Called after such a change, it describes the new state instead; tests
    // use both orders on purpose.
    DuplicateFile recorded(std::string_view relative) const {
        const FileURL url(folder / relative);
        return DuplicateFile(url, FileIdentity::read(url));
    }
    // Each group as the set of its paths relative to the folder.
    std::set<std::set<std::string>> groupsOf(const std::vector<DuplicateGroup>& groups) const {
        // Sets of sets drop the order of the groups and of the files in them, so comparisons here
        // say nothing about ranking. Two groups with the same paths would fall together into one
        // entry, which is why some tests also check the number of groups.
        std::set<std::set<std::string>> result;
        for (const auto& group : groups) {
            std::set<std::string> paths;
            // Works only for paths below the folder: with the folder /tmp/s, six characters long,
            // /tmp/s/a/two is cut at position 7, past the slash, and gives a/two.
            for (const auto& file : group.files) paths.insert(file.url.path.substr(folder.path().size() + 1));
            result.insert(paths);
        }
        return result;
    }
};

// Turns the outcome of an action into text, so that one comparison checks both the type of the
// exception and its message. A different exception gets a prefix and a normal return gives "no
// error", so neither can match an expected message and the failure shows what happened instead.
template <class Error>
std::string textOf(const std::function<void()>& action) {
    // The handler for Error has to stand before the one for std::exception: handlers are tried in
    // order, and the base class would otherwise take an Error derived from it and add the prefix.
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    } catch (const std::exception& other) {
        return std::string("other error: ") + other.what();
    }
    return "no error";
}

TEST_F(DuplicateFinderTest, ATreeWithoutRegularFilesGivesNothingAndThreeReports) {
    std::filesystem::create_directories(folder / "a/b");
    // A link with a missing target is no regular file, so it adds nothing to filesChecked or to
    // skippedCount.
    std::filesystem::create_symlink("nowhere", folder / "a/link");
    std::vector<DuplicateProgress> reports;
    // The store that scan() returns here is a temporary; it lives until the end of the whole
    // statement and so outlasts the call that reads it.
    const auto analysis =
        DuplicateFinder::analyze(*scan(), {}, [&](const DuplicateProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(analysis.groups.empty());
    EXPECT_EQ(analysis.skippedCount, 0);
    EXPECT_EQ(analysis.filesChecked, 0);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], DuplicateProgress{});
    // There is no fraction before the comparing stage. Once that stage begins with nothing to
    // compare, the fraction is 1.0 at once, so an empty analysis shows as complete.
    EXPECT_FALSE(reports[0].comparedFraction());
    EXPECT_EQ(reports[1].stage, DuplicateProgress::Stage::comparing);
    EXPECT_EQ(reports[1].comparedFraction(), 1.0);
    EXPECT_EQ(reports[2].comparedFraction(), 1.0);
}

TEST_F(DuplicateFinderTest, EmptyFilesHardLinksAndExcludedFilesAreCountedButNeverGrouped) {
    folder.file("empty1", "");
    folder.file("empty2", "");
    folder.file("linked", "same");
    ASSERT_EQ(::link((folder / "linked").c_str(), (folder / "linked-too").c_str()), 0);
    folder.file("other-same", "same");
    folder.file("excluded/same", "same");
    const auto analysis = DuplicateFinder::analyze(*scan(), {folder / "excluded"});
    EXPECT_TRUE(analysis.groups.empty());
    // Six names are counted: the two empty files, both names of the linked file, other-same and
    // excluded/same. Of the four that hold "same", two share an inode and one is excluded, so
    // other-same has no partner left. Being ruled out this way is not being skipped, hence the
    // zero below.
    EXPECT_EQ(analysis.filesChecked, 6);
    EXPECT_EQ(analysis.skippedCount, 0);
}

TEST_F(DuplicateFinderTest, ThreeIdenticalFilesAndADifferentOneOfTheSameSize) {
    for (auto name : {"b/one", "a/two", "c/three"}) folder.file(name, "identical contents");
    // This text is also 18 bytes long, so the file shares the size of the other three and only its
    // contents keep it out of the group.
    folder.file("d/four", "different contents");
    const auto analysis = DuplicateFinder::analyze(*scan(), {});
    ASSERT_EQ(analysis.groups.size(), 1u);
    EXPECT_EQ(groupsOf(analysis.groups), (std::set<std::set<std::string>>{{"a/two", "b/one", "c/three"}}));
    EXPECT_EQ(analysis.skippedCount, 0);
    // The id: the digest, then at once the reference file, the first path in text order.
    const std::string digest = DuplicateFinder::digest(recorded("a/two"));
    EXPECT_EQ(digest.size(), 64u);
    // The slash binds tighter than the plus, so this is the digest followed by the full path.
    // b/one was written first, yet a/two is the reference: the path decides, not the age.
    EXPECT_EQ(analysis.groups[0].id, digest + folder / "a/two");
}

TEST_F(DuplicateFinderTest, DigestIsTheLowerCaseHexSha256) {
    folder.file("abc", "abc");
    // Compared with a fixed value rather than a second computation, so hashing anything besides
    // the contents, or writing the digits in upper case, would fail here.
    EXPECT_EQ(DuplicateFinder::digest(recorded("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(DuplicateFinderTest, AFileModifiedAfterTheScanIsSkipped) {
    folder.file("a", "same bytes");
    folder.file("b", "same bytes");
    const auto store = scan();
    folder.file("b", "new bytes!");  // same size, new times
    const auto analysis = DuplicateFinder::analyze(*store, {});
    EXPECT_TRUE(analysis.groups.empty());
    // Only b is counted. a is unchanged and merely has no partner left, which is not a skip.
    EXPECT_EQ(analysis.skippedCount, 1);
}

TEST_F(DuplicateFinderTest, AFileReplacedByAFifoIsSkippedWithoutWaiting) {
    folder.file("a", "same bytes");
    folder.file("b", "same bytes");
    folder.file("c", "same bytes");
    const auto store = scan();
    std::filesystem::remove(folder / "b");
    // The store still records b as a regular file, so the analysis can learn of the FIFO only from
    // the disk.
    ASSERT_EQ(::mkfifo((folder / "b").c_str(), 0644), 0);
    // A blocking open would wait for a writer forever; this returns.
    const auto analysis = DuplicateFinder::analyze(*store, {});
    EXPECT_EQ(groupsOf(analysis.groups), (std::set<std::set<std::string>>{{"a", "c"}}));
    EXPECT_EQ(analysis.skippedCount, 1);
}

TEST_F(DuplicateFinderTest, GroupsOfLargerFilesComeFirstWhateverTheirCount) {
    for (int i = 0; i < 4; ++i) folder.sparse("small" + std::to_string(i), 1'000'000);
    for (int i = 0; i < 2; ++i) folder.sparse("large" + std::to_string(i), 10'000'000);
    for (int i = 0; i < 3; ++i) folder.file("tiny" + std::to_string(i), "x");
    const auto groups = DuplicateFinder::find(*scan(), {});
    ASSERT_EQ(groups.size(), 3u);
    // The size of a single file sets the order: 10,000,000, then 1,000,000, then 1, although the
    // groups hold 2, 4 and 3 files.
    EXPECT_EQ(groups[0].keeper().identity.size, 10'000'000);
    EXPECT_EQ(groups[1].keeper().identity.size, 1'000'000);
    EXPECT_EQ(groups[1].files.size(), 4u);
    EXPECT_EQ(groups[2].keeper().identity.size, 1);
}

TEST_F(DuplicateFinderTest, ProgressEndsWithEverythingCompared) {
    folder.file("a", "12345");
    folder.file("b", "12345");
    folder.file("c", "54321");
    // The only file of 7 bytes. It is checked but is no candidate, so the totals below come from
    // the three files of 5 bytes: 3 candidates and 15 bytes.
    folder.file("d", "1234567");
    std::vector<DuplicateProgress> reports;
    const auto analysis =
        DuplicateFinder::analyze(*scan(), {}, [&](const DuplicateProgress& p) { reports.push_back(p); });
    ASSERT_GE(reports.size(), 3u);
    const auto& last = reports.back();
    EXPECT_EQ(last.stage, DuplicateProgress::Stage::comparing);
    EXPECT_EQ(last.filesChecked, 4);
    EXPECT_EQ(last.candidateCount, 3);
    EXPECT_EQ(last.candidateBytes, 15);
    EXPECT_EQ(last.comparedCount, 3);
    // c differs from the other two, yet its 5 bytes count as compared in full. Without that, the
    // fraction would stop short of 1.0.
    EXPECT_EQ(last.comparedBytes, 15);
    EXPECT_EQ(last.comparedFraction(), 1.0);
    EXPECT_EQ(analysis.groups.size(), 1u);
}

// The bytes this process has read so far.
long long bytesReadSoFar() {
    // The rchar counter covers bytes returned by read calls even when they come from the page
    // cache, so a warm cache doesn't lower the result. Reading this file adds a few bytes of its
    // own.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // Splitting at white space leaves the colon on the key, so the comparison has to include it.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    // Given when the file cannot be read or has no such entry. Two failed readings differ by 0,
    // which is below any expected amount, so a test that subtracts them fails instead of passing
    // by chance.
    return -1;
}

// Four files of one size: two identical, one differing in its first byte, one in its last. Only the two form a
// group; the one that differs at once is read no further than its first block, and the three still tied are read
// once more, side by side, for their digest and their byte check together.
TEST_F(DuplicateFinderTest, FilesAreReadOnceAndPastTheFirstBlockOnlyWhileTied) {
    constexpr std::size_t size = 1 << 20;
    const std::string same(size, 'a');
    std::string firstDiffers = same;
    firstDiffers.front() = 'b';
    std::string lastDiffers = same;
    lastDiffers.back() = 'b';
    folder.file("a1", same);
    folder.file("a2", same);
    folder.file("first", firstDiffers);
    folder.file("last", lastDiffers);
    const auto store = scan();

    // Taken after the scan, so whatever the scan reads stays out of the difference.
    const long long before = bytesReadSoFar();
    const auto analysis = DuplicateFinder::analyze(*store, {});
    const long long read = bytesReadSoFar() - before;
    EXPECT_EQ(groupsOf(analysis.groups), (std::set<std::set<std::string>>{{"a1", "a2"}}));
    EXPECT_EQ(analysis.skippedCount, 0);
    // The four first blocks are read to sort the files, then a1, a2 and last are read again from
    // their start: 3 * 1,048,576 = 3,145,728 bytes on top. The allowance of 16 KiB below leaves
    // room for small reads such as /proc/self/io but not for another pass over a file, which would
    // add 1,048,576.
    const auto expected = static_cast<long long>(4 * DuplicateFinder::firstBlockSize + 3 * size);
    EXPECT_GE(read, expected);
    EXPECT_LT(read, expected + 16 * 1024);
}

// Files of one size that begin alike and part later, in two sets of two and one alone: each set is a group whose id
// is its own digest and reference, and the one alone is neither grouped nor skipped. Then more alike files than are
// read side by side, small ones that are all the same, and larger ones that are hashed one by one: one group each.
TEST_F(DuplicateFinderTest, FilesThatBeginAlikeSplitIntoTheGroupsOfTheirContents) {
    // Three whole blocks and five bytes more, so the last piece read is a short one. All five
    // files share their first block and can be told apart only by reading on.
    constexpr std::size_t size = 3 * DuplicateFinder::firstBlockSize + 5;
    const std::string first(size, 'a');
    std::string second = first;
    // The first byte of the third block; the file alone differs in its very last byte, inside the
    // short piece at the end.
    second[2 * DuplicateFinder::firstBlockSize] = 'b';
    std::string alone = first;
    alone.back() = 'c';
    for (auto name : {"x/a2", "a1"}) folder.file(name, first);
    for (auto name : {"b2", "b1"}) folder.file(name, second);
    folder.file("c", alone);
    const std::size_t many = DuplicateFinder::mostFilesSideBySide + 1;
    // The division rounds down, so the added 1 is what pushes the total over the limit. With a
    // limit of 100 bytes and 9 files, 100 / 9 + 1 = 12, and 9 * 12 = 108.
    const std::size_t manySize = DuplicateFinder::sideBySideBytes / many + 1;  // too many to read side by side
    for (std::size_t i = 0; i < many; ++i) folder.file("many/" + std::to_string(i), std::string(manySize, 'm'));

    // Over the count limit as well, but with only five bytes in each file.
    for (std::size_t i = 0; i < many; ++i) folder.file("small/" + std::to_string(i), "small");

    const auto analysis = DuplicateFinder::analyze(*scan(), {});
    std::set<std::string> manyNames;
    std::set<std::string> smallNames;
    for (std::size_t i = 0; i < many; ++i) {
        manyNames.insert("many/" + std::to_string(i));
        smallNames.insert("small/" + std::to_string(i));
    }
    EXPECT_EQ(groupsOf(analysis.groups),
              (std::set<std::set<std::string>>{{"a1", "x/a2"}, {"b1", "b2"}, manyNames, smallNames}));
    EXPECT_EQ(analysis.skippedCount, 0);
    std::set<std::string> ids;
    for (const auto& group : analysis.groups) ids.insert(group.id);
    // Each id starts from the first path in text order, not the first file written: a1 stands
    // before x/a2, b1 before b2 although b2 was made first, and many/0 before many/1 and many/10.
    EXPECT_TRUE(ids.contains(DuplicateFinder::digest(recorded("a1")) + folder / "a1"));
    EXPECT_TRUE(ids.contains(DuplicateFinder::digest(recorded("b1")) + folder / "b1"));
    EXPECT_TRUE(ids.contains(DuplicateFinder::digest(recorded("many/0")) + folder / "many/0"));
    EXPECT_TRUE(ids.contains(DuplicateFinder::digest(recorded("small/0")) + folder / "small/0"));
}

// A file that is still as scanned but cannot be opened is counted apart from one that changed: neither is grouped,
// and the readable copies still are. Root reads anything, so the analysis then runs as an ordinary account.
TEST_F(DuplicateFinderTest, AFileThatCannotBeReadIsCountedApartFromOneThatChanged) {
    for (const char* name : {"a", "b", "c", "d"}) folder.file(name, "same bytes");
    // Done before the scan, so the recorded identity of b already has this mode and still matches
    // later. d is rewritten after the scan and no longer matches.
    ASSERT_EQ(::chmod((folder / "b").c_str(), 0), 0);
    // Lets another account pass through the folder; otherwise the child could reach none of the
    // files once it has given up root.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const auto store = scan();
    folder.file("d", "new bytes!");
    // The child works on its own copy of the memory, so its results can come back only through a
    // pipe.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // Giving up root cannot be undone within a process, so it happens in a child and the test
    // process keeps its rights.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // The group has to change first: after setuid the process would no longer have the right
        // to change it.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
        const auto analysis = DuplicateFinder::analyze(*store, {});
        // Sent as one block of 4 * 8 = 32 bytes. The child then leaves through _exit, which runs
        // no destructors and no exit handlers, so the fixture and the test runner are wound up
        // only in the parent.
        const std::int64_t counts[] = {
            analysis.skippedCount, analysis.unreadableCount, static_cast<std::int64_t>(analysis.groups.size()),
            analysis.groups.empty() ? 0 : static_cast<std::int64_t>(analysis.groups[0].files.size())};
        ::_exit(::write(report[1], counts, sizeof counts) == sizeof counts ? 0 : 1);
    }
    ::close(report[1]);
    std::int64_t counts[4] = {-1, -1, -1, -1};
    // The parent has closed its own writing end by now. If the child ends without writing, this
    // returns 0 instead of waiting forever.
    const ssize_t got = ::read(report[0], counts, sizeof counts);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked only after the wait, since a failed ASSERT returns from the test at once and would
    // leave the child uncollected.
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof counts));
    EXPECT_EQ(counts[0], 1);  // d changed
    EXPECT_EQ(counts[1], 1);  // b could not be read
    EXPECT_EQ(counts[2], 1);  // a and c
    EXPECT_EQ(counts[3], 2);
}

// A file that changes while it is read beside its twin is skipped, and its twin, left alone, is not grouped.
TEST_F(DuplicateFinderTest, AFileChangedWhileReadBesideItsTwinIsSkipped) {
    // 512 MiB each without taking up that space on disk, long enough for reports to arrive while
    // the pair is still being read.
    folder.sparse("a", off_t(512) << 20);
    folder.sparse("b", off_t(512) << 20);
    const auto store = scan();
    bool changed = false;
    const auto analysis = DuplicateFinder::analyze(*store, {}, [&](const DuplicateProgress& progress) {
        // The first blocks of both files come to exactly 2 * firstBlockSize, so a higher count
        // means that reading has gone on past them. The chmod leaves the contents alone and moves
        // only the status-change time and the mode.
        if (!changed && progress.comparedBytes > int64_t(2 * DuplicateFinder::firstBlockSize))
            changed = ::chmod((folder / "b").c_str(), 0600) == 0;
    });
    // Shows that a report did cross the threshold and the chmod worked; without it the checks
    // below would not be about a change during reading.
    ASSERT_TRUE(changed);
    EXPECT_TRUE(analysis.groups.empty());
    EXPECT_EQ(analysis.skippedCount, 1);
}

// Many size buckets hashed at once: every report still comes from the analysing thread, the counts add up, and
// the groups are those of the files.
TEST_F(DuplicateFinderTest, ParallelHashingReportsFromTheCallingThreadAndCountsEverything) {
    // Each size from 1,000 to 40,000 bytes has a matching pair and one file that differs: 40 * 3 =
    // 120 candidates and 40 groups.
    for (int size = 1; size <= 40; ++size) {
        const std::string contents(std::size_t(size) * 1000, char('a' + size % 26));
        folder.file("same" + std::to_string(size) + "-1", contents);
        folder.file("same" + std::to_string(size) + "-2", contents);
        // The pairs are filled with letters, so a file of # signs never matches one of them.
        folder.file("other" + std::to_string(size), std::string(contents.size(), '#'));
    }
    const auto store = scan();
    std::vector<DuplicateProgress> reports;
    std::set<std::thread::id> reporters;
    const auto analysis = DuplicateFinder::analyze(*store, {}, [&](const DuplicateProgress& progress) {
        reports.push_back(progress);
        reporters.insert(std::this_thread::get_id());
    });
    // Equality with a set of one id shows both that reports came and that none came from another
    // thread. The callback fills its containers without a lock, which is sound only under that
    // rule.
    EXPECT_EQ(reporters, std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_EQ(analysis.groups.size(), 40u);
    for (std::size_t i = 0; i < analysis.groups.size(); ++i) {
        // Index 0 expects 40,000 bytes and index 39 expects 1,000.
        EXPECT_EQ(analysis.groups[i].keeper().identity.size, int64_t(40 - i) * 1000);  // largest first
        EXPECT_EQ(analysis.groups[i].files.size(), 2u);
    }
    const DuplicateProgress& last = reports.back();
    EXPECT_EQ(last.candidateCount, 120);
    EXPECT_EQ(last.comparedCount, last.candidateCount);
    EXPECT_EQ(last.comparedBytes, last.candidateBytes);
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].comparedBytes, reports[i - 1].comparedBytes);
}

TEST(DuplicateProgressTest, ComparedFraction) {
    DuplicateProgress progress;
    progress.candidateBytes = 100;
    progress.comparedBytes = 50;
    // Half of the bytes are already compared, but the stage is still the first one, so there is no
    // fraction yet.
    EXPECT_FALSE(progress.comparedFraction());
    progress.stage = DuplicateProgress::Stage::comparing;
    EXPECT_EQ(progress.comparedFraction(), 0.5);
    progress.comparedBytes = 150;
    // 150 of 100 bytes would be 1.5; the result is capped at 1.0.
    EXPECT_EQ(progress.comparedFraction(), 1.0);
    progress.candidateBytes = 0;
    // With no candidate bytes the division is avoided and the work counts as done.
    EXPECT_EQ(progress.comparedFraction(), 1.0);
}

// Two sparse files of 4 GiB: a stop asked for during the first chunk ends the work after that chunk.
TEST_F(DuplicateFinderTest, CancellationInsideALargeFileReturnsAfterOneChunk) {
    // The cast comes before the shift because 4 GiB does not fit into a 32-bit int.
    constexpr off_t size = off_t(4) << 30;
    folder.sparse("big1", size);
    folder.sparse("big2", size);
    const auto store = scan();

    std::stop_source stop;
    int64_t chunks = 0;
    int64_t bytes = 0;
    // The callback runs after a chunk has been read and asks for the stop itself, so digest() must
    // look at the token before it reads the next one. Exactly one call with one full chunk shows
    // that it does.
    EXPECT_THROW(DuplicateFinder::digest(
                     recorded("big1"),
                     [&](int64_t read) {
                         ++chunks;
                         bytes += read;
                         stop.request_stop();
                     },
                     stop.get_token()),
                 CancellationError);
    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(bytes, int64_t(DuplicateFinder::chunkSize));

    // Through the analysis: the bytes this process reads from the moment the stop is asked for.
    std::stop_source analysisStop;
    long long readAtStop = -1;
    int reportsAfterStop = 0;
    EXPECT_THROW(DuplicateFinder::analyze(
                     *store, {},
                     [&](const DuplicateProgress& p) {
                         // Counted before the stop is asked for below, so the report that triggers
                         // the stop is not counted, only those that follow it.
                         if (analysisStop.stop_requested()) ++reportsAfterStop;
                         // Waiting for compared bytes makes the stop fall in the middle of reading
                         // rather than in the size pass.
                         if (p.comparedBytes > 0 && !analysisStop.stop_requested()) {
                             readAtStop = bytesReadSoFar();
                             analysisStop.request_stop();
                         }
                     },
                     analysisStop.get_token()),
                 CancellationError);
    ASSERT_GE(readAtStop, 0);
    // Less than one chunk after the stop means that no further full chunk was read, out of 8 GiB
    // in the two files.
    EXPECT_LT(bytesReadSoFar() - readAtStop, (long long)DuplicateFinder::chunkSize);
    EXPECT_EQ(reportsAfterStop, 0);
}

TEST_F(DuplicateFinderTest, ACancelledSizePassSendsNoFurtherReport) {
    folder.file("a", "x");
    std::stop_source stop;
    // Asked for before the analysis begins: the initial report still goes out, and the exception
    // comes before a second one.
    stop.request_stop();
    int reports = 0;
    EXPECT_THROW(DuplicateFinder::analyze(
                     *scan(), {}, [&](const DuplicateProgress&) { ++reports; }, stop.get_token()),
                 CancellationError);
    EXPECT_EQ(reports, 1);  // the initial one only
}

TEST_F(DuplicateFinderTest, VerifiedOpenFailures) {
    folder.file("dir/file", "contents");
    folder.file("dir/victim", "contents");
    const DuplicateFile file = recorded("dir/file");
    EXPECT_TRUE(DuplicateFinder::openCandidate(file));

    const std::string changed = "A duplicate candidate changed or shares its inode.";
    // Recorded while it has a single link. The link made next raises the count on disk, so the
    // record no longer agrees with the file.
    const DuplicateFile victim = recorded("dir/victim");
    ASSERT_EQ(::link((folder / "dir/victim").c_str(), (folder / "dir/victim-link").c_str()), 0);
    EXPECT_EQ(textOf<ReviewFailure>([&] { DuplicateFinder::openCandidate(victim); }), changed);
    // Recorded with two links, or recorded as something else than a regular file.
    DuplicateFile twoLinks = recorded("dir/victim");
    // Here record and disk agree, and the file is still refused: a second link alone is enough,
    // because removing one name of a shared inode would free no space.
    EXPECT_EQ(twoLinks.identity.links, 2u);
    EXPECT_EQ(textOf<ReviewFailure>([&] { DuplicateFinder::openCandidate(twoLinks); }), changed);
    // Only the recorded mode is altered; the file on disk stays an ordinary one, so the refusal
    // comes from the record.
    DuplicateFile notRegular = file;
    notRegular.identity.mode = S_IFCHR | 0644;
    EXPECT_EQ(textOf<ReviewFailure>([&] { DuplicateFinder::openCandidate(notRegular); }), changed);

    const std::string unavailable = IdentityError::unavailable().what();
    // No identity can be read from a path that does not exist, so that of another file is
    // borrowed. Failing to reach the path gives IdentityError, while a file that is reached but
    // doesn't fit gives ReviewFailure.
    EXPECT_EQ(textOf<IdentityError>(
                  [&] { DuplicateFinder::openCandidate(DuplicateFile(FileURL(folder / "dir/gone"), file.identity)); }),
              unavailable);
    EXPECT_EQ(textOf<IdentityError>([&] {
                  DuplicateFinder::openCandidate(DuplicateFile(FileURL(folder / "nodir/file"), file.identity));
              }),
              unavailable);
    // A link anywhere on the way is never followed.
    std::filesystem::create_directory_symlink(folder / "dir", folder / "dirlink");
    // This path leads to the very file the identity was read from, so nothing but the link in the
    // middle of the path can cause the failure.
    EXPECT_EQ(textOf<IdentityError>([&] {
                  DuplicateFinder::openCandidate(DuplicateFile(FileURL(folder / "dirlink/file"), file.identity));
              }),
              unavailable);
    // The same with the link as the last part of the path.
    std::filesystem::create_symlink(folder / "dir/file", folder / "dir/filelink");
    EXPECT_EQ(textOf<IdentityError>([&] {
                  DuplicateFinder::openCandidate(DuplicateFile(FileURL(folder / "dir/filelink"), file.identity));
              }),
              unavailable);
}

TEST_F(DuplicateFinderTest, ChangesWhileReadingAreCaught) {
    folder.sparse("a", 3 << 20);
    folder.sparse("b", 3 << 20);
    const DuplicateFile a = recorded("a");
    const DuplicateFile b = recorded("b");
    EXPECT_TRUE(DuplicateFinder::equal(a, b));

    // Hashing: the mode changes after the first chunk (same contents, new status-change time).
    bool changed = false;
    EXPECT_EQ(textOf<ReviewFailure>([&] {
                  // The flag limits the chmod to one call, however many chunks follow.
                  DuplicateFinder::digest(a, [&](int64_t) {
                      if (!changed) changed = ::chmod((folder / "a").c_str(), 0600) == 0;
                  });
              }),
              "File changed during hashing.");

    // Byte verification: a second thread changes the file once reading has begun.
    const DuplicateFile fresh = recorded("a");
    // Large enough for the second thread to find the open descriptor while the comparison is still
    // running.
    folder.sparse("large1", off_t(512) << 20);
    folder.sparse("large2", off_t(512) << 20);
    const DuplicateFile large1 = recorded("large1");
    const DuplicateFile large2 = recorded("large2");
    // Written by this thread and read by the other, so it has to be atomic.
    std::atomic<bool> done = false;
    std::thread changer([&] {
        // Wait until the second file is open and has been read from, then touch it.
        while (!done) {
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                std::error_code error;
                // A descriptor can close between the listing and this call. The form with an error
                // code then returns an empty path, which matches nothing, instead of throwing
                // inside the thread and ending the process.
                if (std::filesystem::read_symlink(entry.path(), error) != large2.url.path) continue;
                // The first entry there is the file offset. It rises above 0 once the file has
                // been read from; if the descriptor is already gone, the position stays 0 and the
                // search goes on.
                std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
                std::string key;
                long long position = 0;
                info >> key >> position;
                if (key == "pos:" && position > 0) {
                    ::chmod(large2.url.path.c_str(), 0600);
                    return;
                }
            }
        }
    });
    const std::string text = textOf<ReviewFailure>([&] { DuplicateFinder::equal(large1, large2); });
    // Ends the search if the comparison finished before the descriptor was seen. textOf() has
    // caught the exception, so the join is reached; destroying a thread that was not joined would
    // end the process.
    done = true;
    changer.join();
    EXPECT_EQ(text, "File changed during byte verification.");
    // fresh was recorded after the chmod of a, so it matches the disk again. The earlier failure
    // came from the change during hashing, not from the file's contents.
    EXPECT_TRUE(DuplicateFinder::equal(fresh, recorded("b")));
}

TEST_F(DuplicateFinderTest, EqualTellsDifferentContentsOfOneSize) {
    folder.file("a", "abcdef");
    folder.file("b", "abcdeg");
    folder.file("c", "abc");
    EXPECT_FALSE(DuplicateFinder::equal(recorded("a"), recorded("b")));
    // c is the beginning of a, so the bytes they share agree and only the length tells them apart.
    EXPECT_FALSE(DuplicateFinder::equal(recorded("a"), recorded("c")));
    // The same file on both sides is accepted and equal to itself.
    EXPECT_TRUE(DuplicateFinder::equal(recorded("a"), recorded("a")));
}

TEST_F(DuplicateFinderTest, SelectingAKeeper) {
    folder.file("docs/report.pdf", "report");
    folder.file("docs/report copy.pdf", "report");
    folder.file("Downloads/report.pdf", "report");
    const auto groups = DuplicateFinder::find(*scan(), {});
    ASSERT_EQ(groups.size(), 1u);
    const DuplicateGroup& group = groups[0];
    // The penalties give the order: docs/report.pdf has 0, the file in Downloads 2 and the one
    // with a copy name 4. The indices used below depend on it.
    EXPECT_EQ(group.keeper().url.path, folder / "docs/report.pdf");
    EXPECT_EQ(group.extraCopies().size(), 2u);

    EXPECT_EQ(group.selectingKeeper(group.keeper().url.path), group);
    const DuplicateGroup chosen = group.selectingKeeper(folder / "Downloads/report.pdf");
    // The id stays that of the original group, so a caller can still recognise the group after
    // another keeper is chosen.
    EXPECT_EQ(chosen.id, group.id);
    ASSERT_EQ(chosen.files.size(), 3u);
    EXPECT_EQ(chosen.keeper().url.path, folder / "Downloads/report.pdf");
    // The chosen file moves to the front and the others keep their order: places 0, 1, 2 of the
    // old group become 1, 0, 2.
    EXPECT_EQ(chosen.files[1], group.files[0]);
    EXPECT_EQ(chosen.extraCopies(), (std::vector<DuplicateFile>{group.files[0], group.files[2]}));

    EXPECT_EQ(textOf<ReviewFailure>([&] { group.selectingKeeper(folder / "elsewhere.pdf"); }),
              "The requested keeper is not in this duplicate group.");

    // Two recorded files whose contents differ although neither changed since it was recorded.
    folder.file("x", "aaaa");
    folder.file("y", "bbbb");
    // Put together by hand, since the analysis would not group files with different contents. Both
    // records are current, so only a new comparison of the bytes can find the difference.
    const DuplicateGroup stale{"id", {recorded("x"), recorded("y")}};
    EXPECT_EQ(textOf<ReviewFailure>([&] { stale.selectingKeeper(folder / "y"); }),
              "These copies no longer have identical contents. Analyze again.");
    // A file that changed since: the comparison's own failure comes through.
    folder.file("docs/report copy.pdf", "REPORT");
    // The requested file is the keeper already, and the call still fails because another member
    // changed: the copies are checked even when the order would stay the same.
    EXPECT_EQ(textOf<ReviewFailure>([&] { group.selectingKeeper(folder / "docs/report.pdf"); }),
              "A duplicate candidate changed or shares its inode.");
}

TEST(DuplicateKeeping, CopyNames) {
    struct Case {
        const char* name;
        bool copy;
    };
    // Upper and lower case count alike, and just one extension is cut off: "archive copy.tar" ends
    // in a copy mark, "archive copy.tar.gz" does not. A mark at the end needs a space, underscore
    // or hyphen before it, so "photocopy" is no copy, and only a number may follow it. A number in
    // parentheses needs a space before it and nothing after it. "copy of" counts only with more
    // text behind it.
    for (auto c : {Case{"Copy of report.pdf", true},
                   Case{"photo copy.jpg", true},
                   Case{"photo copy 2.jpg", true},
                   Case{"photo_copy.jpg", true},
                   Case{"photo-Copy 12", true},
                   Case{"photo (1).jpg", true},
                   Case{"photo (23)", true},
                   Case{"photo-dup.jpg", true},
                   Case{"photo_duplicate3.png", true},
                   Case{"photo dup12", true},
                   Case{"photo.jpg", false},
                   Case{"copyright.txt", false},
                   Case{"photocopy.jpg", false},
                   Case{"photo (1) final.jpg", false},
                   Case{"photo(1).jpg", false},
                   Case{"copy of", false},
                   Case{"duplicate.txt", false},
                   Case{"Copy Of Plans.DOC", true},
                   Case{"archive copy.tar.gz", false},
                   Case{"archive copy.tar", true},
                   Case{"copy", false},
                   Case{"x copy ", false},
                   Case{"x copy 1a", false},
                   Case{"x ()", false},
                   Case{" (7)", true},
                   Case{"x (12)3", false},
                   Case{"-dup", true},
                   Case{"x-dupe", false},
                   Case{"x-duplicated", false},
                   Case{"x.copy", false},
                   Case{"Ünïcode Copy 3", true}}) {
        EXPECT_EQ(DuplicateFinder::hasCopyName(FileURL(std::string("/u/") + c.name)), c.copy) << c.name;
    }
}

TEST(DuplicateKeeping, Penalties) {
    struct Case {
        const char* path;
        int penalty;
    };
    // Penalties add up: 4 for a copy name, 2 for Downloads in either case, 8 for a trash folder,
    // so a copy in downloads has 2 + 4 = 6 and one in .Trashes 8 + 4 = 12. A folder named Trash
    // counts only below .local/share, and .Trash- only with a number after it.
    for (auto c :
         {Case{"/home/u/Documents/report.pdf", 0}, Case{"/home/u/Documents/report copy.pdf", 4},
          Case{"/home/u/Downloads/report.pdf", 2}, Case{"/home/u/downloads/report copy.pdf", 6},
          Case{"/home/u/.Trash/report.pdf", 8}, Case{"/Volumes/x/.Trashes/501/report copy.pdf", 12},
          Case{"/home/u/.local/share/Trash/files/report.pdf", 8}, Case{"/media/u/disk/.Trash-1000/files/report.pdf", 8},
          Case{"/media/u/disk/.Trash/1000/files/report.pdf", 8}, Case{"/home/u/trash/report.pdf", 0},
          Case{"/home/u/.Trash-x/report.pdf", 0}, Case{"/home/u/share/Trash/report.pdf", 0}}) {
        EXPECT_EQ(DuplicateFinder::keepingPenalty(FileURL(c.path)), c.penalty) << c.path;
    }
}

TEST_F(DuplicateFinderTest, KeepingOrder) {
    // Created in this order, so their birth times rise.
    folder.file("Trash/.local/share/Trash/files/a.txt", "x");
    folder.file("z/Downloads/a copy.txt", "x");
    folder.file("longer-folder-name/a.txt", "x");
    // Birth times come from the kernel's coarse clock: files made within one tick share one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Made after the pause, so it is younger than the file in longer-folder-name although its path
    // is shorter. Its place behind that file shows that age comes before length.
    folder.file("short/a.txt", "x");
    folder.file("docs/b.txt", "x");
    folder.file("docs/a.txt", "x");
    const DuplicateFile missing(FileURL(folder / "gone/a.txt"), FileIdentity{});  // no creation date to read
    // Passed in mixed order. The trashed file was made first and still has to end last, so the
    // penalty comes before age.
    auto ranked = DuplicateFinder::rankedForKeeping(
        {recorded("z/Downloads/a copy.txt"), recorded("Trash/.local/share/Trash/files/a.txt"), recorded("short/a.txt"),
         missing, recorded("longer-folder-name/a.txt")});
    std::vector<std::string> order;
    for (const auto& f : ranked) order.push_back(f.url.path.substr(folder.path().size() + 1));
    // Penalty 0 first (oldest first, the undated one last among them), then Downloads copy (6), then Trash (8).
    EXPECT_EQ(order, (std::vector<std::string>{"longer-folder-name/a.txt", "short/a.txt", "gone/a.txt",
                                               "z/Downloads/a copy.txt", "Trash/.local/share/Trash/files/a.txt"}));

    // Equal penalties and dates: the shorter path, then text order.
    DuplicateFile p1(FileURL("/nowhere/bb"), {});
    DuplicateFile p2(FileURL("/nowhere/a"), {});
    DuplicateFile p3(FileURL("/nowhere/ab"), {});
    ranked = DuplicateFinder::rankedForKeeping({p1, p2, p3});
    // None of the three exists, so no date separates them, and each has penalty 0. /nowhere/a is
    // one character shorter than the others, and ab stands before bb.
    EXPECT_EQ(ranked, (std::vector<DuplicateFile>{p2, p3, p1}));

    // The analysis ranks its groups by the creation dates read with their last identities: the same order.
    const auto analysis = DuplicateFinder::analyze(*scan(), {});
    ASSERT_EQ(analysis.groups.size(), 1u);
    // All six files made above hold "x"; gone/a.txt was never written, so the scan cannot find it.
    EXPECT_EQ(analysis.groups[0].files.size(), 6u);
    // Ranking the group once more must change nothing, which ties the analysis to the same order
    // as the separate function.
    EXPECT_EQ(analysis.groups[0].files, DuplicateFinder::rankedForKeeping(analysis.groups[0].files));
}

}  // namespace
}  // namespace sorvel
