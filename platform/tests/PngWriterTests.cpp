#include "platform/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class PngWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "png-writer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        previousUmask = ::umask(022);
    }
    void TearDown() override {
        ::umask(previousUmask);
        fs::remove_all(folder);
    }

    static Bitmap sample() {
        Bitmap image(3, 2);
        image.setPixel(0, 0, {255, 0, 0, 255});
        image.setPixel(1, 0, {0, 255, 0, 255});
        image.setPixel(2, 0, {0, 0, 255, 255});
        image.setPixel(0, 1, {12, 34, 56, 255});
        image.setPixel(1, 1, {200, 100, 50, 255});
        return image;  // (2, 1) stays transparent black
    }

    // Decodes with libpng into RGBA.
    static Bitmap read(const fs::path& path) {
        png_image info;
        std::memset(&info, 0, sizeof info);
        info.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&info, path.c_str())) return {};
        info.format = PNG_FORMAT_RGBA;
        Bitmap image(int(info.width), int(info.height));
        if (!png_image_finish_read(&info, nullptr, image.data(), png_int_32(image.bytesPerRow()), nullptr)) return {};
        return image;
    }

    std::size_t entryCount() const {
        return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
    mode_t previousUmask = 0;
};

TEST_F(PngWriterTest, WritesAnRgbaPngThatReadsBackIdentically) {
    const fs::path target = folder / "map.png";
    PngWriter::write(sample(), target.string());
    EXPECT_EQ(read(target), sample());
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(entryCount(), 1u);

    std::ifstream in(target, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(PngWriterTest, ReplacesAnExistingFileAndResolvesRelativePaths) {
    const fs::path target = folder / "map.png";
    std::ofstream(target) << "old";
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    Bitmap large(640, 480);
    large.setPixel(639, 479, {1, 2, 3, 255});
    PngWriter::write(large, "map.png");
    fs::current_path(previous);
    EXPECT_EQ(read(target), large);
    EXPECT_EQ(entryCount(), 1u);
}

TEST_F(PngWriterTest, AShadedPictureWithNoiseAndTransparencyReadsBackIdentically) {
    // Rows that resemble the rows above them (what the filter works on), sharp edges, noise and unpainted pixels,
    // in an image large enough to be compressed in strips on several threads.
    Bitmap image(1031, 467);
    std::uint32_t noise = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const auto shade = std::uint8_t((x * 255 / image.width() + y) & 0xFF);
            if ((x / 40 + y / 30) % 5 == 4) continue;  // transparent black
            image.setPixel(x, y, {shade, std::uint8_t(255 - shade), std::uint8_t(noise >> 24), 255});
        }
    const fs::path target = folder / "shaded.png";
    PngWriter::write(image, target.string());
    EXPECT_EQ(read(target), image);
}

TEST_F(PngWriterTest, EncodesToMemory) {
    const std::vector<std::uint8_t> bytes = PngWriter::encode(sample());
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_THROW(PngWriter::encode(Bitmap()), PngWriteError);
}

TEST_F(PngWriterTest, DestinationFailuresAreTheirOwnError) {
    EXPECT_THROW(PngWriter::write(sample(), (folder / "missing" / "map.png").string()), PngDestinationError);
    EXPECT_THROW(PngWriter::write(sample(), (folder.string() + "/")), PngDestinationError);
    EXPECT_THROW(PngWriter::write(sample(), ""), PngDestinationError);
    std::ofstream(folder / "file") << "x";
    EXPECT_THROW(PngWriter::write(sample(), (folder / "file" / "map.png").string()), PngDestinationError);
    try {
        PngWriter::write(sample(), (folder / "missing" / "map.png").string());
    } catch (const PngError& error) {
        EXPECT_NE(std::string(error.what()).find("map.png"), std::string::npos) << error.what();
    }
}

TEST_F(PngWriterTest, WhatIsNotARegularFileIsNoDestination) {
    fs::create_directory(folder / "taken");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "elsewhere.png", folder / "link.png");
    for (const char* name : {"taken", "pipe", "link.png"})
        EXPECT_THROW(PngWriter::write(sample(), (folder / name).string()), PngDestinationError) << name;
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe")));
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere.png"));
    EXPECT_EQ(entryCount(), 3u);
}

TEST_F(PngWriterTest, FailuresAfterTheDestinationAreWriteErrorsAndLeaveNothingBehind) {
    EXPECT_THROW(PngWriter::write(Bitmap(), (folder / "empty.png").string()), PngWriteError);
    EXPECT_EQ(entryCount(), 0u);
}

}  // namespace
}  // namespace sorvel
