/*
 * Copies small trees within a scratch folder and checks what the copy keeps, what verification
 * refuses and how both stop on cancellation. An inventory of the source, taken before copying,
 * drives both steps: copyTree works from it, and verifyCopy later holds the copy against it. The
 * damage cases therefore alter a finished copy and compare the exact text of the failure that
 * verification throws. Progress fractions and the cancellation flag are checked without files. The
 * test of deep trees lowers the descriptor limit of the whole process and has to put it back
 * before it ends.
 */
#include "RelocationFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/RelocationEngine/RelocationCopy.h"
#include "SorvelScanner/RelocationEngine/RelocationProgress.h"
#include "SorvelScanner/RelocationEngine/RelocationVerification.h"

#include "SorvelScanner/RelocationEngine/RelocationEngine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <thread>

namespace sorvel {
namespace {

using testing::failureOf;
using testing::ScratchFolder;

// A source and its finished copy, ready as soon as the object exists. `scratch` must stay the
// first member, as both paths are initialised from it.
struct CopiedTree {
    ScratchFolder scratch;
    std::string source = scratch / "Source";
    std::string copy = scratch / "Copy";
    RelocationInventory inventory;
    // The sum of the deltas passed to the progress callback, to be held against the sizes in the
    // inventory.
    std::int64_t reported = 0;

    // With `links` the tree also gets extended attributes, hard links and symbolic links, which
    // the damage cases need.
    explicit CopiedTree(bool links = true) {
        testing::makeTree(source, links);
        inventory = RelocationFilesProbe::inventory(FileURL(source, true));
        // Only the top folder is made here; everything below it has to come from copyTree.
        std::filesystem::create_directory(copy);
        RelocationFiles::copyTree(inventory, FileURL(source, true), FileURL(copy, true), RelocationFormat::apfs,
                                  nullptr, [&](std::int64_t delta, const std::string&) { reported += delta; });
    }
    // Throws when the copy differs from the inventory or the source; otherwise returns an
    // inventory whose entries a test can look at.
    RelocationInventory verify() const {
        return RelocationFiles::verifyCopy(inventory, FileURL(source, true), FileURL(copy, true),
                                           RelocationFormat::apfs, nullptr, [](std::int64_t, const std::string&) {});
    }
};

TEST(RelocationProgressTest, FractionStagesAndCancellation) {
    using Stage = RelocationProgress::Stage;
    // A total of 0 gives 0 rather than a division by zero.
    EXPECT_EQ((RelocationProgress{Stage::copying, 5, 0, "a"}.fraction()), 0);
    EXPECT_EQ((RelocationProgress{Stage::copying, 50, 100, "a"}.fraction()), 0.5);
    // 150 of 100 is capped at 1.0, while in the next line -10 of 100 stays -0.1: there is an upper
    // bound but no lower one.
    EXPECT_EQ((RelocationProgress{Stage::copying, 150, 100, "a"}.fraction()), 1.0);
    EXPECT_DOUBLE_EQ((RelocationProgress{Stage::copying, -10, 100, "a"}.fraction()), -0.1);
    EXPECT_EQ(relocationProgressStage("copying"), Stage::copying);
    // Stage names are matched by case, and an unknown one gives no value instead of a default.
    EXPECT_EQ(relocationProgressStage("Copying"), std::nullopt);
    EXPECT_NE((RelocationProgress{Stage::copying, 1, 2, "a"}), (RelocationProgress{Stage::copying, 1, 2, "b"}));

    RelocationCancellation cancellation;
    EXPECT_NO_THROW(cancellation.check());
    // Spins until it sees the flag set by the other thread; if that never became visible, the join
    // below would hang.
    std::thread reader([&] {
        while (!cancellation.isCancelled()) std::this_thread::yield();
    });
    cancellation.cancel();
    reader.join();
    EXPECT_EQ(failureOf([&] { cancellation.check(); }), "Move cancelled. Nothing changed on this Mac.");
    // Checked twice because the first throw must not use up the cancellation.
    EXPECT_EQ(failureOf([&] { cancellation.check(); }), "Move cancelled. Nothing changed on this Mac.");
}

TEST(RelocationCopyTest, CopyKeepsDataMetadataSparseFilesAndHardLinks) {
    CopiedTree tree;
    // This compares names, contents, link targets and extended attributes. It doesn't look at
    // modes, times, holes or shared inodes, so those are checked one by one below.
    EXPECT_EQ(testing::treeDifference(tree.source, tree.copy), "");
    const RelocationInventory copied = tree.verify();
    EXPECT_EQ(copied.size(), tree.inventory.size());

    std::int64_t bytes = 0;
    for (const auto& [path, entry] : tree.inventory)
        if (entry.kind == RelocationEntry::Kind::file) bytes += entry.size;
    EXPECT_EQ(tree.reported, bytes);  // every file's deltas add up to its size

    struct stat one {
    }, two{}, sparse{}, locked{}, top{}, original{};
    ASSERT_EQ(::lstat((tree.copy + "/hard1").c_str(), &one), 0);
    ASSERT_EQ(::lstat((tree.copy + "/sub/hard2").c_str(), &two), 0);
    // Equal inode numbers mean one file with two names, not two files with equal contents.
    EXPECT_EQ(one.st_ino, two.st_ino);
    ASSERT_EQ(::lstat((tree.copy + "/sparse.img").c_str(), &sparse), 0);
    // st_blocks counts units of 512 bytes. The file is 8 MiB long but holds only two runs of 4
    // bytes, so even with whole blocks allocated it stays far below the 4 MiB allowed here.
    EXPECT_LT(sparse.st_blocks * 512, sparse.st_size / 2) << "the holes were filled";
    ASSERT_EQ(::lstat((tree.copy + "/locked").c_str(), &locked), 0);
    // The folder has a file in it and still has to end up read-only.
    EXPECT_EQ(locked.st_mode & 07777, 0555u);
    ASSERT_EQ(::lstat(tree.copy.c_str(), &top), 0);
    ASSERT_EQ(::lstat(tree.source.c_str(), &original), 0);
    // Creating entries in a folder changes its modification time, so the top folder's time can
    // only be right if it is set after the last entry is made.
    EXPECT_EQ(top.st_mtim.tv_sec, original.st_mtim.tv_sec);
    EXPECT_EQ(top.st_mtim.tv_nsec, original.st_mtim.tv_nsec);
    // The link dangles, so its target is checked as text: all 4000 bytes must be there, not cut to
    // a smaller buffer.
    EXPECT_EQ(copied.at("link-long").linkTarget->size(), 4000u);
}

TEST(RelocationCopyTest, VerificationCatchesEveryKindOfDifference) {
    struct Case {
        const char* name;
        std::function<void(const std::string& copy)> damage;
        const char* expected;
    };
    const Case cases[] = {
        {"flipped byte",
         [](const std::string& copy) {
             // The times are saved here and put back after the write, so size and modification
             // time agree and only reading the bytes can reveal the change.
             struct stat status {};
             ::stat((copy + "/sub/deep/file.bin").c_str(), &status);
             const int fd = ::open((copy + "/sub/deep/file.bin").c_str(), O_RDWR);
             char byte = 0;
             ::pread(fd, &byte, 1, 2000000);
             // Flipping one bit changes the byte whatever its value was; a fixed value might
             // happen to be there already.
             byte = static_cast<char>(byte ^ 1);
             ::pwrite(fd, &byte, 1, 2000000);
             ::close(fd);
             const timespec times[2] = {status.st_atim, status.st_mtim};
             ::utimensat(AT_FDCWD, (copy + "/sub/deep/file.bin").c_str(), times, 0);
         },
         "\u201C"
         "file.bin\u201D doesn't match its copy byte for byte. Your original is unchanged."},
        {"truncated file", [](const std::string& copy) { ::truncate((copy + "/a.txt").c_str(), 2); },
         "\u201C"
         "a.txt\u201D has a different size in the copy."},
        {"changed mode", [](const std::string& copy) { ::chmod((copy + "/empty").c_str(), 0600); },
         "Permissions for \u201C"
         "empty\u201D didn't copy."},
        {"changed link target",
         [](const std::string& copy) {
             ::unlink((copy + "/link-rel").c_str());
             ::symlink("empty", (copy + "/link-rel").c_str());
         },
         "The link \u201Clink-rel\u201D points somewhere else in the copy."},
        {"extra file", [](const std::string& copy) { testing::writeFile(copy + "/sub/extra", "x"); },
         "The copy doesn't match the original (\u201Csub/extra\u201D). Your original is unchanged."},
        {"changed attribute value",
         [](const std::string& copy) { testing::setAttribute(copy + "/a.txt", "user.note", "other"); },
         "Extended attributes for \u201C"
         "a.txt\u201D didn't copy."},
        {"folder attribute lost",
         [](const std::string& copy) { ::removexattr((copy + "/sub").c_str(), "user.folder"); },
         "Extended attributes for \u201Csub\u201D didn't copy."},
        {"folder attribute added to the top",
         [](const std::string& copy) { testing::setAttribute(copy, "user.tag", "not the original's"); },
         "Extended attributes for \u201C\u201D didn't copy."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages a copy of its own, so one case's damage can't cause the next one's
        // failure.
        CopiedTree tree;
        c.damage(tree.copy);
        // If verification let the damage pass, failureOf would return "(no failure)", which
        // matches no expected text.
        EXPECT_EQ(failureOf([&] { tree.verify(); }), c.expected);
    }
}

TEST(RelocationCopyTest, CopyNeverReplacesAndStopsWhenCancelled) {
    CopiedTree tree;
    // A second copy into the same folder meets every entry already there.
    EXPECT_NE(failureOf([&] {
                  RelocationFiles::copyTree(tree.inventory, FileURL(tree.source, true), FileURL(tree.copy, true),
                                            RelocationFormat::apfs, nullptr, [](std::int64_t, const std::string&) {});
              }).find("File exists."),
              std::string::npos);
    EXPECT_EQ(testing::readText(tree.copy + "/a.txt"), "hello");

    // Cancelled before the work starts, so the outcome doesn't depend on timing or on the size of
    // the tree.
    RelocationCancellation cancellation;
    cancellation.cancel();
    // An empty folder, so that existing entries can't be what stops this copy.
    const std::string other = tree.scratch.folder("Other");
    EXPECT_THROW(RelocationFiles::copyTree(tree.inventory, FileURL(tree.source, true), FileURL(other, true),
                                           RelocationFormat::apfs, &cancellation,
                                           [](std::int64_t, const std::string&) {}),
                 RelocationCancelled);
    // The copy is complete and would pass, which leaves the cancellation as the one reason to
    // throw.
    EXPECT_THROW(RelocationFiles::verifyCopy(tree.inventory, FileURL(tree.source, true), FileURL(tree.copy, true),
                                             RelocationFormat::apfs, &cancellation,
                                             [](std::int64_t, const std::string&) {}),
                 RelocationCancelled);
}

TEST(RelocationCopyTest, DeepTreesDoNotRunOutOfDescriptors) {
    ScratchFolder scratch;
    std::string path = scratch.folder("Deep");
    std::string relative;
    // Builds "d/d/…/d" with 1000 levels, 1999 characters long.
    for (int level = 0; level < 1000; ++level) relative += relative.empty() ? "d" : "/d";
    std::filesystem::create_directories(path + "/" + relative);
    testing::writeFile(path + "/" + relative + "/leaf", "bottom");
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    // Only the soft limit is lowered, to 256 or the hard limit if that is less; the hard limit
    // stays, so the soft one can be raised again. One open descriptor per level would not fit in
    // 256.
    low.rlim_cur = std::min<rlim_t>(256, saved.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &low);
    RelocationFiles::raiseDescriptorLimit();
    RelocationInventory inventory;
    EXPECT_NO_THROW(inventory = RelocationFilesProbe::inventory(FileURL(path, true)));
    // 1000 nested folders, the leaf and the top folder itself.
    EXPECT_EQ(inventory.size(), 1002u);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    // Every operation that takes inventories lifts the limit itself, even when it then fails.
    ScratchFolder journals;
    RelocationJournal journal;
    // Neither the source nor the destination exists, so both operations below are bound to fail.
    journal.source = scratch.url("Missing", true);
    journal.destination = FileURL("/nonexistent/Sorvel/Missing", true);
    journal.destinationInventory = RelocationInventory{};
    const std::function<void()> operations[] = {
        [&] {
            // Both operations share this journal by reference, so each sets the phase it starts
            // from.
            journal.phase = RelocationPhase::verified;
            Relocation::activate(journal, journals.url("", true), std::nullopt);
        },
        [&] {
            journal.phase = RelocationPhase::planned;
            Relocation::rollback(journal, journals.url("", true));
        },
    };
    // The limit is lowered again before each operation; otherwise the second would pass on what
    // the first had raised.
    for (const auto& operation : operations) {
        ::setrlimit(RLIMIT_NOFILE, &low);
        EXPECT_ANY_THROW(operation());
        rlimit now{};
        ::getrlimit(RLIMIT_NOFILE, &now);
        // The soft limit now equals the hard one although the operation threw, so the raise came
        // before the failure.
        EXPECT_EQ(now.rlim_cur, saved.rlim_max);
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace sorvel
