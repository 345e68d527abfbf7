// Real photographs from a Debian wallpaper package, and copies of them as people make them.
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/SimilarPhotoFinder.h"
#include "SorvelScanner/SimilarPhotos/tests/TestImages.h"
#include "platform/tests/Sanitizers.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sorvel {
namespace {

using namespace sorvel::testing;
namespace Finder = SimilarPhotoFinder;

// mate-backgrounds ships twelve nature photographs (JPEG, 1280 to 2560 pixels wide).
const std::string photoFolder = "/usr/share/backgrounds/mate/nature";

std::vector<std::string> photoNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(photoFolder, error)) {
        if (entry.path().extension() == ".jpg") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct Variant {
    std::string name;
    std::string extension;
    // Encodes the copy from the upright picture at full, half and quarter size.
    std::function<Bytes(const Bitmap& full, const Bitmap& half, const Bitmap& quarter)> make;
    std::size_t photoCount = 8;  // copies of the first eight photographs; the slow HEVC encoder makes four
    bool needsHeic = false;
};

// Under the sanitizers, decoding is several times slower: half the photographs still show every variant.
std::size_t photosTaken(std::size_t count) { return underSanitizers ? count / 2 : count; }

std::vector<Variant> variants() {
    return {
        {"quality40", "jpg", [](const Bitmap& full, const Bitmap&, const Bitmap&) { return encodeJpeg(full, 40); }},
        {"half", "jpg", [](const Bitmap&, const Bitmap& half, const Bitmap&) { return encodeJpeg(half, 85); }},
        {"rotated6", "jpg",
         [](const Bitmap& full, const Bitmap&, const Bitmap&) { return encodeJpeg(storedFor(full, 6), 85, 6); }},
        {"half-rotated3", "JPG",
         [](const Bitmap&, const Bitmap& half, const Bitmap&) { return encodeJpeg(storedFor(half, 3), 85, 3); }},
        {"half-rotated8", "jpeg",
         [](const Bitmap&, const Bitmap& half, const Bitmap&) { return encodeJpeg(storedFor(half, 8), 85, 8); }},
        {"quarter-rotated8", "png",
         [](const Bitmap&, const Bitmap&, const Bitmap& quarter) { return encodePng(storedFor(quarter, 8), 8); }},
        {"quarter-rotated6", "webp",
         [](const Bitmap&, const Bitmap&, const Bitmap& quarter) { return encodeWebp(storedFor(quarter, 6), 60, 6); }},
        {"half-mirrored", "tif",
         [](const Bitmap&, const Bitmap& half, const Bitmap&) { return encodeTiff(storedFor(half, 2), 2); }},
        {"quarter-rotated6", "heic",
         [](const Bitmap&, const Bitmap&, const Bitmap& quarter) { return encodeHeic(storedFor(quarter, 6), 60, 6); },
         4, true},
    };
}

class RealPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        names = photoNames();
        if (names.size() < 2) GTEST_SKIP() << "install the Debian package mate-backgrounds for these photographs";
    }
    std::vector<std::string> names;
    ScratchFolder folder;
};

std::string stem(const std::string& name) { return name.substr(0, name.find_first_of("-.")); }

TEST_F(RealPhotos, DifferentPhotographsDoNotPair) {
    for (const auto& name : names) std::filesystem::copy_file(photoFolder + "/" + name, folder / name);
    const auto analysis = Finder::analyze(FileURL(folder.path(), true), {});
    EXPECT_EQ(analysis.inspected, int64_t(names.size()));
    EXPECT_EQ(analysis.skipped, 0);
    EXPECT_TRUE(analysis.pairs.empty()) << analysis.pairs.front().id();
}

TEST_F(RealPhotos, EachCopyPairsWithItsOriginal) {
    const auto kinds = variants();
    auto folderOf = [&](const Variant& kind) { return folder / (kind.name + "." + kind.extension); };
    for (const auto& kind : kinds) std::filesystem::create_directory(folderOf(kind));
    const std::size_t photos = std::min<std::size_t>(names.size(), photosTaken(8));
    for (std::size_t i = 0; i < photos; ++i) {
        const Bytes original = readAll(photoFolder + "/" + names[i]);
        const Bitmap full = decodeJpeg(original);
        const Bitmap half = decodeJpeg(original, 2);
        const Bitmap quarter = decodeJpeg(original, 4);
        for (const auto& kind : kinds) {
            if (kind.needsHeic && !canEncodeHeic()) continue;
            writeAll(folderOf(kind) + "/" + names[i], original);
            if (i < photosTaken(kind.photoCount)) {
                writeAll(folderOf(kind) + "/" + stem(names[i]) + "-" + kind.name + "." + kind.extension,
                         kind.make(full, half, quarter));
            }
        }
    }
    for (const auto& kind : kinds) {
        if (kind.needsHeic && !canEncodeHeic()) continue;
        SCOPED_TRACE(kind.name + "." + kind.extension);
        const std::size_t copies = std::min(photosTaken(kind.photoCount), photos);
        const auto analysis = Finder::analyze(FileURL(folderOf(kind), true), {});
        EXPECT_EQ(analysis.inspected, int64_t(photos + copies));
        EXPECT_EQ(analysis.skipped, 0);
        EXPECT_FALSE(analysis.limited);
        std::set<std::string> paired;
        for (const auto& pair : analysis.pairs) {
            const std::string a = pair.first.url.lastPathComponent();
            const std::string b = pair.second.url.lastPathComponent();
            EXPECT_EQ(stem(a), stem(b)) << a << " paired with " << b;
            EXPECT_LE(pair.differingBits, Finder::similarBitLimit);
            paired.insert(stem(a));
        }
        EXPECT_EQ(paired.size(), copies);
    }
}

}  // namespace
}  // namespace sorvel
