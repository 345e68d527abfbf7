#include "platform/MimeDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class FakeMimeDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mime-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        write("globs2", "# generated\n"
                        "80:text/html:*.html\n"
                        "50:application/xhtml+xml:*.html\n"
                        "50:text/x-objcsrc:*.m\n"
                        "50:text/x-matlab:*.m\n"
                        "50:text/x-c++src:*.C:cs\n"
                        "50:text/x-csrc:*.c\n"
                        "50:application/x-compressed-tar:*.tar.gz\n"
                        "50:application/x-sharedlib:*.so.[0-9]*\n"
                        "50:image/jpeg:*.jpg\n"
                        "50:application/x-doc:*.doc\n"
                        "50:inode/directory:*.dir\n"
                        "malformed line\n");
        write("aliases", "image/pjpeg image/jpeg\ntext/x-c text/x-csrc\n");
        write("subclasses", "application/x-doc application/zip\n"
                            "application/x-special application/x-doc\n"
                            "text/x-csrc text/plain\n");
        write("image/jpeg.xml",
              "<?xml version=\"1.0\"?>\n<mime-type type=\"image/jpeg\">\n"
              "  <comment xml:lang=\"de\">JPEG-Bild</comment>\n  <comment>JPEG image &amp; more &#233;</comment>\n"
              "</mime-type>\n");
        write("packages/freedesktop.org.xml",
              "<mime-info>\n<mime-type type=\"text/x-csrc\">\n  <comment xml:lang=\"fr\">source C</comment>\n"
              "  <comment>C source code</comment>\n</mime-type>\n"
              "<mime-type type=\"text/html\">\n  <comment>HTML document</comment>\n</mime-type>\n</mime-info>\n");
        write("image/secret.xml", "<comment>outside</comment>");
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& text) {
        fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    fs::path root;
};

TEST_F(FakeMimeDatabase, ExtensionLookupFollowsWeightOrderAndCase) {
    MimeDatabase db(FileURL(root.string(), true));
    struct Case {
        const char* extension;
        std::optional<std::string> type;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"html", "text/html"},  // higher weight wins although listed first anyway
             {"HTML", "text/html"},  // globs ignore case by default
             {"m", "text/x-objcsrc"},  // equal weights: the first listed
             {"C", "text/x-c++src"},  // case-sensitive glob
             {"c", "text/x-csrc"},
             {"gz", std::nullopt},  // *.tar.gz is not an extension glob for "gz"
             {"jpg", "image/jpeg"},
             {"", std::nullopt},
             {"unknown", std::nullopt},
         }) {
        EXPECT_EQ(db.typeForExtension(c.extension), c.type) << c.extension;
    }
}

TEST_F(FakeMimeDatabase, ConformanceThroughChainsAliasesAndImplicitRules) {
    MimeDatabase db(FileURL(root.string(), true));
    EXPECT_TRUE(db.conforms("application/x-special", "application/zip"));
    EXPECT_TRUE(db.conforms("application/x-special", "application/x-doc"));
    EXPECT_FALSE(db.conforms("application/zip", "application/x-doc"));
    EXPECT_TRUE(db.conforms("text/x-c", "text/plain"));
    EXPECT_TRUE(db.conforms("text/x-csrc", "text/x-c"));
    EXPECT_TRUE(db.conforms("text/html", "text/plain"));  // implicit
    EXPECT_TRUE(db.conforms("image/pjpeg", "image/jpeg"));
    EXPECT_TRUE(db.conforms("image/jpeg", "application/octet-stream"));
    EXPECT_FALSE(db.conforms("inode/directory", "application/octet-stream"));
    EXPECT_TRUE(db.conforms("image/pjpeg", "image/*"));
    EXPECT_FALSE(db.conforms("application/x-doc", "image/*"));
    EXPECT_TRUE(db.conforms("application/x-special", "application/x-d*"));
    EXPECT_FALSE(db.conforms("", "text/plain"));
}

TEST_F(FakeMimeDatabase, CommentsAreTheUntranslatedOnes) {
    MimeDatabase db(FileURL(root.string(), true));
    EXPECT_EQ(db.comment("image/jpeg"), "JPEG image & more \xc3\xa9");
    EXPECT_EQ(db.comment("image/pjpeg"), "JPEG image & more \xc3\xa9");
    EXPECT_EQ(db.comment("text/x-csrc"), "C source code");  // from the package file
    EXPECT_EQ(db.comment("text/html"), "HTML document");
    EXPECT_FALSE(db.comment("application/x-doc"));
    EXPECT_FALSE(db.comment("image/../image/secret"));
    EXPECT_FALSE(db.comment("../image/secret"));
}

TEST(MimeDatabase, MissingDatabaseKnowsNothing) {
    MimeDatabase db(FileURL("/nonexistent/mime", true));
    EXPECT_FALSE(db.typeForExtension("jpg"));
    EXPECT_FALSE(db.comment("image/jpeg"));
    EXPECT_TRUE(db.conforms("image/jpeg", "image/jpeg"));
}

// The system's own shared-mime-info database.
TEST(SystemMimeDatabase, CommonExtensions) {
    auto& db = MimeDatabase::shared();
    struct Case {
        const char* extension;
        const char* type;
    };
    for (const Case& c : std::initializer_list<Case>{{"jpg", "image/jpeg"},
                                                     {"JPG", "image/jpeg"},
                                                     {"pdf", "application/pdf"},
                                                     {"zip", "application/zip"},
                                                     {"txt", "text/plain"},
                                                     {"mp4", "video/mp4"},
                                                     {"mp3", "audio/mpeg"},
                                                     {"json", "application/json"},
                                                     {"tgz", "application/x-compressed-tar"}}) {
        EXPECT_EQ(db.typeForExtension(c.extension), c.type) << c.extension;
    }
    auto docx = db.typeForExtension("docx");
    ASSERT_TRUE(docx);
    EXPECT_TRUE(db.conforms(*docx, "application/zip"));
    EXPECT_TRUE(db.conforms("application/x-compressed-tar", "application/gzip"));
    EXPECT_TRUE(db.conforms("application/x-yaml", "text/plain"));
    EXPECT_TRUE(db.conforms("text/x-csrc", "text/plain"));
    EXPECT_EQ(db.comment("image/jpeg"), "JPEG image");
    EXPECT_EQ(db.comment("text/plain"), "plain text document");
    EXPECT_EQ(db.unaliased("application/x-gzip"), "application/gzip");
}

}  // namespace
}  // namespace sorvel
