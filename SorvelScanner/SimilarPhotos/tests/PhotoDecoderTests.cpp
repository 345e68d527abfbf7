#include "SorvelScanner/SimilarPhotos/HeifPreflight.h"
#include "SorvelScanner/SimilarPhotos/ImageOrientation.h"
#include "SorvelScanner/SimilarPhotos/ImageResampler.h"
#include "SorvelScanner/SimilarPhotos/PhotoDecoder.h"
#include "SorvelScanner/SimilarPhotos/tests/TestImages.h"

#include <gtest/gtest.h>

#include <random>

namespace sorvel {
namespace {

using namespace sorvel::testing;
using PhotoDecoder::ImageFormat;

constexpr std::int64_t pixelLimit = 100'000'000;

// A 3 × 2 image whose pixels are all different: red carries x, green carries y.
Bitmap numbered() {
    Bitmap image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) image.setPixel(x, y, {std::uint8_t(10 + x), std::uint8_t(20 + y), 0, 255});
    return image;
}

TEST(ImageOrientation, ReadsTheTagFromEitherByteOrderWithOrWithoutTheExifPrefix) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {true, false}) {
            const Bytes tiff = exifTiff(orientation, bigEndian);
            EXPECT_EQ(ImageOrientation::fromExif(tiff), orientation);
            Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
            prefixed.insert(prefixed.end(), tiff.begin(), tiff.end());
            EXPECT_EQ(ImageOrientation::fromExif(prefixed), orientation);
        }
    }
}

TEST(ImageOrientation, AnythingMalformedIsUpright) {
    Bytes outOfRange = exifTiff(9);
    Bytes wrongMagic = exifTiff(6);
    wrongMagic[3] = 43;
    Bytes ifdBeyondEnd = exifTiff(6);
    ifdBeyondEnd[7] = 200;
    Bytes wrongType = exifTiff(6);
    wrongType[13] = 4;  // LONG
    Bytes manyEntries = exifTiff(6);
    manyEntries[9] = 0xFF;  // claims 255 entries; the tag is met before the data runs out
    Bytes truncated = exifTiff(6);
    truncated.resize(15);
    const Bytes empty;
    for (const Bytes* bytes :
         std::initializer_list<const Bytes*>{&outOfRange, &wrongMagic, &ifdBeyondEnd, &wrongType, &truncated, &empty}) {
        EXPECT_EQ(ImageOrientation::fromExif(*bytes), 1);
    }
    EXPECT_EQ(ImageOrientation::fromExif(manyEntries), 6);
}

TEST(ImageOrientation, FindsTheExifSegmentOfAJpegAndIgnoresOtherSegments) {
    const Bytes jpeg = encodeJpeg(patternImage(16, 16), 90);
    EXPECT_EQ(ImageOrientation::fromJpeg(jpeg), 1);
    EXPECT_EQ(ImageOrientation::fromJpeg(withJpegExif(jpeg, 8)), 8);
    EXPECT_EQ(ImageOrientation::fromJpeg(withJpegExif(jpeg, 3, false)), 3);
    Bytes broken = withJpegExif(jpeg, 6);
    broken[4] = 0xFF;  // the APP1 length now runs past the end
    EXPECT_EQ(ImageOrientation::fromJpeg(broken), 1);
    EXPECT_EQ(ImageOrientation::fromJpeg(Bytes{0xFF, 0xD8}), 1);
}

TEST(ImageOrientation, AppliedUndoesWhatTheStoredLayoutDid) {
    const Bitmap shown = numbered();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bitmap stored = storedFor(shown, orientation);
        EXPECT_EQ(stored.width(), orientation >= 5 ? 2 : 3);
        EXPECT_EQ(ImageOrientation::applied(stored, orientation), shown);
    }
}

TEST(ImageOrientation, RotationsPutTheFirstStoredRowWhereExifSaysItBelongs) {
    const Bitmap stored = numbered();  // row 0 is y = 0 (green 20)
    // 6: row 0 is the right-hand side; 8: row 0 is the left-hand side; 3: row 0 is the bottom.
    const Bitmap six = ImageOrientation::applied(stored, 6);
    const Bitmap eight = ImageOrientation::applied(stored, 8);
    const Bitmap three = ImageOrientation::applied(stored, 3);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(six.pixel(1, y).green, 20);
        EXPECT_EQ(eight.pixel(0, y).green, 20);
    }
    // 6: column 0 is the top; 8: column 0 is the bottom.
    EXPECT_EQ(six.pixel(0, 0).red, 10);
    EXPECT_EQ(six.pixel(1, 0).red, 10);
    EXPECT_EQ(eight.pixel(0, 2).red, 10);
    EXPECT_EQ(three.pixel(2, 1), stored.pixel(0, 0));
}

TEST(ImageResampler, FittedSizeKeepsTheAspectAndNeverEnlarges) {
    struct Case {
        int w, h, max, ew, eh;
    };
    for (auto c : {Case{1600, 1200, 512, 512, 384}, Case{1200, 1600, 512, 384, 512}, Case{512, 512, 512, 512, 512},
                   Case{300, 20, 512, 300, 20}, Case{10000, 10, 512, 512, 1}, Case{513, 100, 512, 512, 100}}) {
        EXPECT_EQ(ImageResampler::fittedSize(c.w, c.h, c.max), std::make_pair(c.ew, c.eh)) << c.w << "x" << c.h;
    }
}

TEST(ImageResampler, AveragesAreasAndWeighsColourByAlpha) {
    Bitmap image(2, 2);
    image.setPixel(0, 0, {200, 0, 0, 255});
    image.setPixel(1, 0, {0, 200, 0, 255});
    image.setPixel(0, 1, {0, 0, 200, 255});
    image.setPixel(1, 1, {255, 255, 255, 0});  // transparent: its colour must not bleed in
    const Bitmap one = ImageResampler::resampled(image, 1, 1);
    EXPECT_EQ(one.pixel(0, 0), (Bitmap::Pixel{67, 67, 67, 191}));

    Bitmap flat(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) flat.setPixel(x, y, {90, 120, 150, 255});
    for (auto [w, h] : {std::pair{3, 2}, std::pair{9, 8}, std::pair{7, 5}, std::pair{1, 1}}) {
        const Bitmap scaled = ImageResampler::resampled(flat, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) EXPECT_EQ(scaled.pixel(x, y), (Bitmap::Pixel{90, 120, 150, 255}));
    }
}

TEST(PhotoDecoder, RecognisesFormatsBySignatureOnly) {
    const Bitmap image = patternImage(40, 30);
    EXPECT_EQ(PhotoDecoder::format(encodeJpeg(image)), ImageFormat::jpeg);
    EXPECT_EQ(PhotoDecoder::format(encodePng(image)), ImageFormat::png);
    EXPECT_EQ(PhotoDecoder::format(encodeTiff(image)), ImageFormat::tiff);
    EXPECT_EQ(PhotoDecoder::format(encodeWebp(image)), ImageFormat::webp);
    if (canEncodeHeic()) {
        EXPECT_EQ(PhotoDecoder::format(encodeHeic(image)), ImageFormat::heif);
    }
    EXPECT_EQ(PhotoDecoder::format(Bytes{'G', 'I', 'F', '8', '9', 'a'}), ImageFormat::unknown);
    EXPECT_EQ(PhotoDecoder::format(Bytes{}), ImageFormat::unknown);
}

struct Encoder {
    const char* name;
    Bytes (*encode)(const Bitmap&, int orientation);
    double tolerance;  // mean channel difference allowed against the source pixels
};

const Encoder encoders[] = {
    {"jpeg", [](const Bitmap& b, int o) { return encodeJpeg(b, 95, o); }, 6},
    {"png", [](const Bitmap& b, int o) { return encodePng(b, o); }, 0.01},
    {"tiff", [](const Bitmap& b, int o) { return encodeTiff(b, o); }, 0.01},
    {"webp", [](const Bitmap& b, int o) { return encodeWebp(b, 95, o); }, 6},
    {"heic", [](const Bitmap& b, int o) { return encodeHeic(b, 90, o); }, 8},
};

TEST(PhotoDecoder, EveryFormatDecodesUprightForEveryOrientation) {
    const Bitmap shown = patternImage(96, 64, 2);
    for (const auto& encoder : encoders) {
        if (std::string(encoder.name) == "heic" && !canEncodeHeic()) continue;
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(encoder.name) + " orientation " + std::to_string(orientation));
            const auto decoded =
                PhotoDecoder::thumbnail(encoder.encode(storedFor(shown, orientation), orientation), 512, pixelLimit);
            ASSERT_TRUE(decoded);
            EXPECT_LE(meanDifference(*decoded, shown), encoder.tolerance);
        }
    }
}

TEST(PhotoDecoder, ThumbnailsFitTheLongerSideIntoTheLimit) {
    const Bitmap large = patternImage(1030, 700, 1);  // JPEG halves it while decoding, then averages
    for (const auto& encoder : encoders) {
        if (std::string(encoder.name) == "heic" && !canEncodeHeic()) continue;
        SCOPED_TRACE(encoder.name);
        const auto decoded = PhotoDecoder::thumbnail(encoder.encode(large, 1), 512, pixelLimit);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width(), 512);
        EXPECT_EQ(decoded->height(), 348);
        EXPECT_LE(meanDifference(*decoded, ImageResampler::resampled(large, 512, 348)), encoder.tolerance + 2);
    }
}

TEST(PhotoDecoder, PixelLimitIsCheckedBeforeDecoding) {
    const Bitmap image = patternImage(50, 40);
    for (const auto& encoder : encoders) {
        if (std::string(encoder.name) == "heic" && !canEncodeHeic()) continue;
        SCOPED_TRACE(encoder.name);
        const Bytes bytes = encoder.encode(image, 1);
        EXPECT_TRUE(PhotoDecoder::thumbnail(bytes, 512, 2000));
        EXPECT_FALSE(PhotoDecoder::thumbnail(bytes, 512, 1999));
    }
}

TEST(PhotoDecoder, CmykJpegsComeOutInColour) {
    tjhandle handle = tjInitCompress();
    std::vector<std::uint8_t> cmyk(16 * 16 * 4);
    for (std::size_t i = 0; i < cmyk.size(); i += 4) {  // inverted CMYK: no ink but full magenta
        cmyk[i] = 255;
        cmyk[i + 1] = 0;
        cmyk[i + 2] = 255;
        cmyk[i + 3] = 255;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, cmyk.data(), 16, 0, 16, TJPF_CMYK, &buffer, &size, TJSAMP_444, 95, 0), 0);
    tjDestroy(handle);
    const Bytes jpeg(buffer, buffer + size);
    tjFree(buffer);
    const auto decoded = PhotoDecoder::thumbnail(jpeg, 512, pixelLimit);
    ASSERT_TRUE(decoded);
    const auto pixel = decoded->pixel(8, 8);
    EXPECT_GT(pixel.red, 240);
    EXPECT_LT(pixel.green, 15);
    EXPECT_GT(pixel.blue, 240);
}

// Decoding runs on untrusted bytes: damaged files of every format must fail or decode, never crash
// (the sanitizer build runs this).
TEST(PhotoDecoder, DamagedFilesNeverCrash) {
    const Bitmap image = patternImage(64, 48, 3);
    std::mt19937 random(1234);
    for (const auto& encoder : encoders) {
        if (std::string(encoder.name) == "heic" && !canEncodeHeic()) continue;
        SCOPED_TRACE(encoder.name);
        const Bytes good = encoder.encode(image, 6);
        for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(8), std::size_t(16), good.size() / 3,
                                   good.size() / 2, good.size() - 1}) {
            const Bytes truncated(good.begin(), good.begin() + long(length));
            (void)PhotoDecoder::thumbnail(truncated, 512, pixelLimit);
        }
        for (int round = 0; round < 60; ++round) {
            Bytes damaged = good;
            const int flips = 1 + int(random() % 8);
            for (int k = 0; k < flips; ++k) damaged[random() % damaged.size()] ^= std::uint8_t(1u << (random() % 8));
            if (auto decoded = PhotoDecoder::thumbnail(damaged, 512, pixelLimit)) {
                EXPECT_LE(decoded->width(), 512);
                EXPECT_LE(decoded->height(), 512);
            }
        }
    }
    Bytes noise(4096);
    for (auto& b : noise) b = std::uint8_t(random());
    using namespace std::string_view_literals;
    for (std::string_view signature : {"\xFF\xD8\xFF"sv, "\x89PNG\r\n\x1A\n"sv, "II*\0"sv, "MM\0*"sv}) {
        Bytes withSignature = noise;
        std::copy(signature.begin(), signature.end(), withSignature.begin());
        EXPECT_FALSE(PhotoDecoder::thumbnail(withSignature, 512, pixelLimit));
    }
}

TEST(PhotoDecoder, HeicWhoseGridOrStreamIsLargerThanItsImageIsRefused) {
    if (!canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    const Bytes good = encodeHeic(patternImage(64, 48, 1), 80);
    ASSERT_TRUE(PhotoDecoder::thumbnail(good, 512, pixelLimit));
    // The grid descriptor in 'idat': version, flags, rows - 1, columns - 1, output width and height.
    const std::string text(good.begin(), good.end());
    const auto idat = text.find("idat");
    ASSERT_NE(idat, std::string::npos);
    Bytes hugeGrid = good;
    hugeGrid[idat + 8] = 0x40;  // width 0x40xx
    hugeGrid[idat + 10] = 0x30;  // height 0x30xx
    EXPECT_FALSE(PhotoDecoder::thumbnail(hugeGrid, 512, pixelLimit));
    // The sizes checked against the image come from the parameter sets themselves.
    const auto facts = HeifPreflight::inspect(encodeHeic(patternImage(640, 48, 1), 80));
    ASSERT_TRUE(facts);
    ASSERT_FALSE(facts->codedSizes.empty());
    for (const auto& [w, h] : facts->codedSizes) {
        EXPECT_GE(w, 640);
        EXPECT_LT(w, 640 + 64);
        EXPECT_GE(h, 48);
        EXPECT_LT(h, 48 + 64);
    }
    EXPECT_FALSE(HeifPreflight::inspect(encodeJpeg(patternImage(16, 16))));
}

TEST(PhotoDecoder, HeicWhoseItemLocationsOutnumberItsBytesIsRefused) {
    if (!canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    const Bytes good = encodeHeic(patternImage(64, 48, 1), 80);
    // A second 'meta' box after the picture, which the decoder never reads: its 'iloc' declares 3,000 items
    // of 65,535 extents each, every field zero bytes wide, in 18 KB.
    auto bigEndian = [](Bytes& out, std::uint64_t value, int width) {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
    };
    Bytes iloc = {0, 0, 0, 0, 0x00, 0x00};  // version 0, flags, all field sizes 0
    bigEndian(iloc, 3000, 2);
    for (std::uint64_t id = 1; id <= 3000; ++id) {
        bigEndian(iloc, id, 2);
        bigEndian(iloc, 0, 2);  // data reference index
        bigEndian(iloc, 65535, 2);
    }
    Bytes crafted = good;
    bigEndian(crafted, 8 + 4 + 8 + iloc.size(), 4);
    crafted.insert(crafted.end(), {'m', 'e', 't', 'a', 0, 0, 0, 0});
    bigEndian(crafted, 8 + iloc.size(), 4);
    crafted.insert(crafted.end(), {'i', 'l', 'o', 'c'});
    crafted.insert(crafted.end(), iloc.begin(), iloc.end());
    EXPECT_FALSE(HeifPreflight::inspect(crafted));
    EXPECT_FALSE(PhotoDecoder::thumbnail(crafted, 512, pixelLimit));
    EXPECT_TRUE(HeifPreflight::inspect(good));
}

TEST(PhotoDecoder, HeifBoxShorterThanItsHeaderIsMalformed) {
    // A version-1 'iinf' box whose six bytes of payload end before its eight-byte header.
    const Bytes file = {0, 0, 0, 26, 'm', 'e', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 14, 'i', 'i', 'n', 'f', 1, 0, 0, 0, 0, 0};
    EXPECT_FALSE(HeifPreflight::inspect(file));
}

TEST(PhotoDecoder, DimensionsAreTakenFromTheHeaderNotTrusted) {
    // A JPEG header claiming 60000 × 60000 in a few hundred bytes: refused without allocating the pixels.
    Bytes jpeg = encodeJpeg(patternImage(8, 8), 90);
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: length(2) precision(1) height(2) width(2)
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            break;
        }
    }
    EXPECT_FALSE(PhotoDecoder::thumbnail(jpeg, 512, pixelLimit));
}

}  // namespace
}  // namespace sorvel
