#include "file_kinds/KindCategory.h"

#include "file_kinds/UniformType.h"
#include "platform/MimeDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

TEST(KindCategory, RawValuesTitlesAndColours) {
    struct Row {
        KindCategory category;
        const char* raw;
        const char* title;
        ColorRGB8 color;
    };
    const Row rows[] = {
        {KindCategory::folders, "folders", "Folders", {183, 172, 233}},
        {KindCategory::documents, "documents", "Documents", {111, 158, 232}},
        {KindCategory::images, "images", "Images", {112, 196, 138}},
        {KindCategory::video, "video", "Video", {242, 128, 104}},
        {KindCategory::audio, "audio", "Music & audio", {226, 128, 186}},
        {KindCategory::archives, "archives", "Archives & disk images", {245, 184, 84}},
        {KindCategory::apps, "apps", "Apps", {146, 124, 240}},
        {KindCategory::code, "code", "Code & developer files", {76, 186, 196}},
        {KindCategory::system, "system", "System & app data", {152, 164, 190}},
        {KindCategory::other, "other", "Other", {200, 196, 210}},
    };
    ASSERT_EQ(std::size(rows), KindCategories::allCases.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(KindCategories::allCases[i], row.category);
        EXPECT_EQ(rawValue(row.category), row.raw);
        EXPECT_EQ(title(row.category), row.title);
        EXPECT_EQ(color(row.category), row.color) << row.raw;
        EXPECT_EQ(kindCategory(row.raw), row.category);
    }
    for (const char* text : {"Folders", "folder", "", " other", "music"}) EXPECT_FALSE(kindCategory(text)) << text;
}

TEST(KindCategory, FixedListsComeFirst) {
    for (const char* ext : {"log", "db", "bin", "dat", "tmp", "plist", "ttf", "otf", "so", "sqlite3", "cache"})
        EXPECT_EQ(KindCategories::forExtension(ext), KindCategory::system) << ext;
    for (const char* ext : {"pkg", "dmg", "iso", "zip", "gz", "tgz", "img", "sparsebundle", "xip"})
        EXPECT_EQ(KindCategories::forExtension(ext), KindCategory::archives) << ext;
    EXPECT_EQ(KindCategories::forExtension(""), KindCategory::other);
    // Upper case misses the fixed lists and goes to the type database, which knows no property lists.
    EXPECT_EQ(KindCategories::forExtension("PLIST"), KindCategory::other);
    EXPECT_EQ(KindCategories::forExtension("DMG"), KindCategory::archives);  // a disk image by its type
}

TEST(KindCategory, SystemTypeDatabase) {
    struct Case {
        const char* extension;
        KindCategory category;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"jpg", KindCategory::images},     {"heic", KindCategory::images},    {"svg", KindCategory::images},
             {"mp4", KindCategory::video},      {"mov", KindCategory::video},      {"mp3", KindCategory::audio},
             {"flac", KindCategory::audio},     {"cpio", KindCategory::archives},  {"7z", KindCategory::archives},
             {"vmdk", KindCategory::archives},  {"json", KindCategory::code},      {"xml", KindCategory::code},
             {"yaml", KindCategory::code},      {"yml", KindCategory::code},       {"c", KindCategory::code},
             {"py", KindCategory::code},        {"sh", KindCategory::code},        {"js", KindCategory::code},
             {"swift", KindCategory::code},     {"appimage", KindCategory::apps},  {"exe", KindCategory::apps},
             {"app", KindCategory::apps},       {"framework", KindCategory::apps}, {"jar", KindCategory::apps},
             {"pdf", KindCategory::documents},  {"xlsx", KindCategory::documents}, {"ods", KindCategory::documents},
             {"pptx", KindCategory::documents}, {"key", KindCategory::documents},  {"rtf", KindCategory::documents},
             {"docx", KindCategory::documents}, {"odt", KindCategory::documents},  {"pages", KindCategory::documents},
             {"epub", KindCategory::documents}, {"txt", KindCategory::documents},  {"md", KindCategory::documents},
             {"csv", KindCategory::documents},  {"html", KindCategory::documents}, {"woff2", KindCategory::system},
             {"qqqzzz", KindCategory::other},
         }) {
        EXPECT_EQ(KindCategories::forExtension(c.extension), c.category) << c.extension;
    }
}

TEST(KindCategory, ZipBasedDocumentsAreNotArchives) {
    auto& db = MimeDatabase::shared();
    for (const char* ext : {"docx", "odt", "epub", "jar", "apk", "xlsx", "pages"}) {
        auto type = UniformTypes::typeForExtension(ext, db);
        ASSERT_TRUE(type) << ext;
        EXPECT_TRUE(db.conforms(*type, "application/zip")) << ext;
        EXPECT_FALSE(UniformTypes::conforms(*type, UniformType::archive, db)) << ext;
        EXPECT_NE(KindCategories::forExtension(ext), KindCategory::archives) << ext;
    }
    EXPECT_TRUE(UniformTypes::conforms("application/zip", UniformType::archive, db));
}

TEST(KindCategory, FirstMatchingStepWins) {
    fs::path root = fs::temp_directory_path() / ("kinds-mime-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "globs2") << "50:application/x-imagetext:*.itx\n50:inode/directory:*.folder\n"
                                      "50:application/x-plaindata:*.pdat\n";
    // A type that is both a text and an image is an image: images come before documents.
    std::ofstream(root / "subclasses") << "application/x-imagetext text/plain\napplication/x-imagetext image/png\n";
    MimeDatabase db(FileURL(root.string(), true));
    EXPECT_EQ(KindCategories::forExtension("itx", db), KindCategory::images);
    EXPECT_EQ(KindCategories::forExtension("folder", db), KindCategory::other);  // not data
    EXPECT_EQ(KindCategories::forExtension("pdat", db), KindCategory::other);  // known, matches no step
    EXPECT_EQ(KindCategories::forExtension("unknown", db), KindCategory::other);
    fs::remove_all(root);
}

}  // namespace
}  // namespace sorvel
