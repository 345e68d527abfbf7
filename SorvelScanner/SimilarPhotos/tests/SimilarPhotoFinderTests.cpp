#include "SorvelScanner/SimilarPhotos/SimilarPhotoFinder.h"
#include "SorvelScanner/SimilarPhotos/tests/TestImages.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace sorvel {
namespace {

using namespace sorvel::testing;
namespace Finder = SimilarPhotoFinder;

class SimilarPhotoFinderTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    FileURL root() const { return FileURL(folder.path(), true); }

    void writeImage(std::string_view relative, const Bytes& bytes) const {
        folder.file(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    static std::set<std::string> names(const SimilarPhotoPair& pair) {
        return {FileURL(pair.first.url).lastPathComponent(), FileURL(pair.second.url).lastPathComponent()};
    }
};

Finder::Candidate candidate(const std::string& name, uint64_t hash) {
    return Finder::Candidate{DuplicateFile(FileURL("/photos/" + name), FileIdentity{}), hash};
}

TEST(SimilarPhotoHash, DistanceCountsDifferingBits) {
    EXPECT_EQ(Finder::distance(0, 0), 0);
    EXPECT_EQ(Finder::distance(0, ~uint64_t(0)), 64);
    EXPECT_EQ(Finder::distance(0b1011, 0b0001), 2);
}

TEST(SimilarPhotoHash, BitsCompareNeighbouringCellsFromTheTopLeft) {
    // Brightness falling from left to right: every cell is brighter than its right-hand neighbour.
    Bitmap falling(90, 80);
    Bitmap rising(90, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 90; ++x) {
            const auto v = std::uint8_t(250 - x * 2);
            falling.setPixel(x, y, {v, v, v, 255});
            rising.setPixel(89 - x, y, {v, v, v, 255});
        }
    EXPECT_EQ(Finder::differenceHash(falling), ~uint64_t(0));
    EXPECT_EQ(Finder::differenceHash(rising), 0u);
    // Only the top row falls from left to the middle: bits 0..4 (row 0 is the top).
    Bitmap topEdge(9, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            const std::uint8_t v = (y == 0 && x <= 4) ? 200 - x * 10 : 50;
            topEdge.setPixel(x, y, {v, v, v, 255});
        }
    EXPECT_EQ(Finder::differenceHash(topEdge), 0b11111u);
    // Transparent pixels count as black, as drawn over a cleared bitmap.
    Bitmap halfTransparent(9, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) halfTransparent.setPixel(x, y, {255, 255, 255, std::uint8_t(x < 4 ? 255 : 0)});
    EXPECT_EQ(Finder::differenceHash(halfTransparent), 0x0808080808080808u);
    EXPECT_FALSE(Finder::differenceHash(Bitmap()));
    EXPECT_EQ(Finder::differenceHash(Bitmap(1, 1)), 0u);  // one pixel stretched over the grid
}

TEST(SimilarPhotoPairing, EachImageTakesItsNearestLaterUnpairedImage) {
    // A–B differ in 5 bits, A–C in 2: A pairs with C; B then finds D (4 bits away).
    const auto pairs = Finder::pairs({candidate("A", 0), candidate("B", 0b11111), candidate("C", 0b11 << 20),
                                      candidate("D", 0b11111 ^ 0b1111 << 10)});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].id(), "/photos/A|/photos/C");
    EXPECT_EQ(pairs[0].differingBits, 2);
    EXPECT_EQ(pairs[1].id(), "/photos/B|/photos/D");
    EXPECT_EQ(pairs[1].differingBits, 4);
}

TEST(SimilarPhotoPairing, TiesGoToTheEarlierImage) {
    const auto pairs = Finder::pairs({candidate("A", 0), candidate("B", 0b111), candidate("C", 0b111 << 8)});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].second.url.path, "/photos/B");
}

TEST(SimilarPhotoPairing, SevenBitsApartStaysUnpairedAndLeavesThePartnerForLaterImages) {
    // A–B 7 bits, A–C 8 bits, B–C 1 bit.
    const auto pairs =
        Finder::pairs({candidate("A", 0), candidate("B", 0b1111111), candidate("C", 0b1111111 | 1 << 20)});
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].id(), "/photos/B|/photos/C");
    EXPECT_EQ(pairs[0].differingBits, 1);
    EXPECT_TRUE(Finder::pairs({candidate("A", 0), candidate("B", 0b1111111)}).empty());
    EXPECT_EQ(Finder::pairs({candidate("A", 0), candidate("B", 0b111111)}).size(), 1u);
}

TEST(SimilarPhotoPairing, StopsWhenCancelled) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Finder::pairs({candidate("A", 0), candidate("B", 0)}, stop.get_token()), CancellationError);
}

TEST_F(SimilarPhotoFinderTest, TwoIdenticalImagesMakeOnePairWithNoDifferingBits) {
    const Bytes jpeg = encodeJpeg(patternImage(200, 150), 85);
    writeImage("a.jpg", jpeg);
    writeImage("b.jpg", jpeg);
    const auto analysis = Finder::analyze(root(), {});
    ASSERT_EQ(analysis.pairs.size(), 1u);
    EXPECT_EQ(analysis.pairs[0].differingBits, 0);
    EXPECT_EQ(analysis.pairs[0].id(), analysis.pairs[0].first.url.path + "|" + analysis.pairs[0].second.url.path);
    EXPECT_EQ(analysis.inspected, 2);
    EXPECT_EQ(analysis.skipped, 0);
    EXPECT_FALSE(analysis.limited);
}

TEST_F(SimilarPhotoFinderTest, AnExcludedFolderGivesAnEmptyResultWithoutLooking) {
    writeImage("inner/a.jpg", encodeJpeg(patternImage(64, 64)));
    writeImage("inner/b.jpg", encodeJpeg(patternImage(64, 64)));
    const SimilarPhotoAnalysis empty;
    EXPECT_EQ(Finder::analyze(FileURL(folder / "inner", true), {folder / "inner"}), empty);
    EXPECT_EQ(Finder::analyze(FileURL(folder / "inner", true), {folder.path()}), empty);
    // Even a folder that does not exist: nothing is read.
    EXPECT_EQ(Finder::analyze(FileURL(folder / "missing", true), {folder.path()}), empty);
    // Excluded entries inside are passed over silently.
    const auto analysis = Finder::analyze(root(), {folder / "inner/b.jpg"});
    EXPECT_EQ(analysis.inspected, 1);
    EXPECT_EQ(analysis.skipped, 0);
}

TEST_F(SimilarPhotoFinderTest, AFileOrALinkAsTheFolderIsUnavailable) {
    folder.file("file.jpg", "x");
    std::filesystem::create_directory(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    for (const std::string& path : {folder / "file.jpg", folder / "link"}) {
        try {
            Finder::analyze(FileURL(path, true), {});
            ADD_FAILURE() << path;
        } catch (const IdentityError& error) {
            EXPECT_EQ(error.code(), IdentityError::Code::unavailable);
        }
    }
    EXPECT_THROW(Finder::analyze(FileURL(folder / "missing", true), {}), IdentityError);
}

TEST_F(SimilarPhotoFinderTest, OnlyImageExtensionsCountAndContentsAreNotSniffed) {
    const Bytes jpeg = encodeJpeg(patternImage(64, 64));
    writeImage("IMG.JPG", jpeg);
    writeImage("photo.Heic", jpeg);  // a JPEG named .heic is decoded by its contents
    writeImage("photo.gif", jpeg);
    writeImage("noextension", jpeg);
    writeImage("notes.png", Bytes{'h', 'e', 'l', 'l', 'o'});  // an image name with other contents
    const auto analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 2);
    EXPECT_EQ(analysis.skipped, 1);
    ASSERT_EQ(analysis.pairs.size(), 1u);
    EXPECT_EQ(names(analysis.pairs[0]), (std::set<std::string>{"IMG.JPG", "photo.Heic"}));
}

TEST_F(SimilarPhotoFinderTest, HiddenEntriesLinksPackagesAndUnreadableFilesAreLeftOut) {
    const Bytes jpeg = encodeJpeg(patternImage(64, 64));
    writeImage(".hidden.jpg", jpeg);
    writeImage(".hiddenfolder/a.jpg", jpeg);
    writeImage("Photos.app/Contents/a.jpg", jpeg);
    writeImage("real/a.jpg", jpeg);
    std::filesystem::create_symlink(folder / "real/a.jpg", folder / "link.jpg");
    std::filesystem::create_directory_symlink(folder / "real", folder / "linkedfolder");
    writeImage("empty.jpg", {});
    writeImage("linked1.jpg", jpeg);
    ASSERT_EQ(::link((folder / "linked1.jpg").c_str(), (folder / "real/linked2.png").c_str()), 0);
    const auto analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 1);  // real/a.jpg
    // The two links, the empty file and both names of the hard-linked image.
    EXPECT_EQ(analysis.skipped, 5);
    EXPECT_TRUE(analysis.pairs.empty());
}

TEST_F(SimilarPhotoFinderTest, AnUnreadableFolderIsSkippedOnce) {
    writeImage("closed/a.jpg", encodeJpeg(patternImage(64, 64)));
    writeImage("open/b.jpg", encodeJpeg(patternImage(64, 64, 5)));
    ::chmod(folder.path().c_str(), 0755);
    ::chmod((folder / "closed").c_str(), 0);
    // The analysis runs in a child, as nobody when the tests run as root (root reads every folder).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        if (::geteuid() == 0) ::_exit(4);  // still root: the folder would not be closed
        try {
            const auto analysis = Finder::analyze(root(), {});
            ::_exit(int(10 * analysis.skipped + analysis.inspected));
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((folder / "closed").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 11) << "10 × skipped + inspected";
}

TEST_F(SimilarPhotoFinderTest, CandidateLimitAtItsBoundary) {
    const Bytes png = encodePng(patternImage(8, 8));
    for (int i = 0; i < 250; ++i) writeImage("p" + std::to_string(i) + ".png", png);
    auto analysis = Finder::analyze(root(), {});
    EXPECT_FALSE(analysis.limited);
    EXPECT_EQ(analysis.inspected, 250);
    EXPECT_EQ(analysis.pairs.size(), 125u);

    // One more entry after the 250th image (whatever the listing order, an image is one).
    writeImage("p250.png", png);
    analysis = Finder::analyze(root(), {});
    EXPECT_TRUE(analysis.limited);
    EXPECT_EQ(analysis.inspected, 250);
}

TEST_F(SimilarPhotoFinderTest, EntryLimitAtItsBoundaryCountsEveryKindOfEntry) {
    // 19,997 plain files, a folder holding an excluded file, and one image: 20,000 entries in all.
    for (int i = 0; i < 19997; ++i) {
        const std::string path = folder / ("f" + std::to_string(i));
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    folder.file("sub/excluded.txt", "x");
    writeImage("image.png", encodePng(patternImage(8, 8)));
    auto analysis = Finder::analyze(root(), {folder / "sub/excluded.txt"});
    EXPECT_FALSE(analysis.limited);
    EXPECT_EQ(analysis.inspected, 1);

    folder.file("sub/one-more", "x");
    analysis = Finder::analyze(root(), {folder / "sub/excluded.txt"});
    EXPECT_TRUE(analysis.limited);
    EXPECT_LE(analysis.inspected, 1);
}

TEST_F(SimilarPhotoFinderTest, FileByteLimitAtItsBoundary) {
    Bytes jpeg = encodeJpeg(patternImage(64, 64));
    jpeg.resize(std::size_t(Finder::fileByteLimit), 0);  // bytes after the end of the image are ignored
    writeImage("limit.jpg", jpeg);
    auto analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 1);
    EXPECT_EQ(analysis.skipped, 0);

    jpeg.push_back(0);
    writeImage("limit.jpg", jpeg);
    analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 0);
    EXPECT_EQ(analysis.skipped, 1);
}

TEST_F(SimilarPhotoFinderTest, PixelLimitAtItsBoundary) {
    // Grey JPEGs compress to almost nothing; the decoder shrinks them by eight while decoding.
    auto grey = [](int width, int height) {
        std::vector<std::uint8_t> pixels(std::size_t(width) * height, 128);
        tjhandle handle = tjInitCompress();
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        tjCompress2(handle, pixels.data(), width, 0, height, TJPF_GRAY, &buffer, &size, TJSAMP_GRAY, 50, 0);
        tjDestroy(handle);
        Bytes out(buffer, buffer + size);
        tjFree(buffer);
        return out;
    };
    writeImage("max.jpg", grey(10000, 10000));
    auto analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 1);
    EXPECT_EQ(analysis.skipped, 0);
    const auto thumbnail =
        Finder::thumbnail(DuplicateFile(FileURL(folder / "max.jpg"), FileIdentity::read(FileURL(folder / "max.jpg"))));
    EXPECT_EQ(thumbnail.width(), 512);
    EXPECT_EQ(thumbnail.height(), 512);

    std::filesystem::remove(folder / "max.jpg");
    writeImage("over.jpg", grey(10001, 10000));
    analysis = Finder::analyze(root(), {});
    EXPECT_EQ(analysis.inspected, 0);
    EXPECT_EQ(analysis.skipped, 1);
}

TEST_F(SimilarPhotoFinderTest, ThumbnailRefusesFilesThatAreNotTheRecordedOne) {
    const Bytes jpeg = encodeJpeg(patternImage(64, 48));
    writeImage("a.jpg", jpeg);
    const FileURL url(folder / "a.jpg");
    const FileIdentity identity = FileIdentity::read(url);
    const auto thumbnail = Finder::thumbnail(DuplicateFile(url, identity));
    EXPECT_EQ(thumbnail.width(), 64);
    EXPECT_EQ(thumbnail.height(), 48);

    auto unavailable = [](const DuplicateFile& file) {
        try {
            Finder::thumbnail(file);
            return false;
        } catch (const IdentityError& error) {
            return error.code() == IdentityError::Code::unavailable;
        }
    };
    FileIdentity tooBig = identity;
    tooBig.size = Finder::fileByteLimit + 1;
    FileIdentity linked = identity;
    linked.links = 2;
    FileIdentity folderIdentity = identity;
    folderIdentity.mode = S_IFDIR | 0755;
    for (const FileIdentity& recorded : {tooBig, linked, folderIdentity})
        EXPECT_TRUE(unavailable(DuplicateFile(url, recorded)));

    // Replaced by a FIFO after it was recorded: refused at once, never waited on.
    std::filesystem::remove(url.path);
    ASSERT_EQ(::mkfifo(url.path.c_str(), 0644), 0);
    EXPECT_TRUE(unavailable(DuplicateFile(url, identity)));
    std::filesystem::remove(url.path);
    writeImage("a.jpg", jpeg);  // same bytes, another inode
    EXPECT_TRUE(unavailable(DuplicateFile(url, identity)));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(Finder::thumbnail(DuplicateFile(url, FileIdentity::read(url)), stop.get_token()), CancellationError);
    EXPECT_THROW(Finder::analyze(root(), {}, stop.get_token()), CancellationError);
}

}  // namespace
}  // namespace sorvel
