#include "file_kinds/KindCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

const FileFlags none{};
const FileFlags dir = FileFlags::directory;

class KindCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("kinds-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        defaults = std::make_unique<UserDefaults>("local.sorvel.app", FileURL((root / "Preferences").string(), true));
    }
    void TearDown() override { fs::remove_all(root); }

    const FileKind& kindNamed(const std::vector<FileKind>& kinds, const std::string& name) {
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const FileKind& k) { return k.name == name; });
        EXPECT_NE(it, kinds.end()) << name;
        return *it;
    }

    fs::path root;
    std::unique_ptr<UserDefaults> defaults;
};

TEST_F(KindCatalogTest, EmptyStoreGivesOnlyTheFolderKind) {
    KindCatalog catalog(*defaults);
    auto store = std::make_shared<NodeStore>();
    store->finalize();
    auto kinds = catalog.classify(*store, SizeMode::logical);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], (FileKind{0, "Folder", color(KindCategory::folders), 0, 0, KindCategory::folders}));
    EXPECT_EQ(catalog.colorArray(), std::vector<ColorRGB8>{color(KindCategory::folders)});
}

TEST_F(KindCatalogTest, ClassifiesATree) {
    auto store = std::make_shared<NodeStore>();
    NodeID top = store->addNode(invalidNodeID, "/data", 0, 0, dir);
    NodeID gz = store->addNode(top, "archive.tar.gz", 100, 4096, none);
    NodeID photo = store->addNode(top, "Photo.JPG", 300, 4096, none);
    NodeID second = store->addNode(top, "b.jpeg", 20, 4096, none);
    NodeID dup = store->addNode(top, "dup.jpg", 300, 4096, FileFlags::hardLinkDuplicate);
    NodeID profile = store->addNode(top, ".profile", 5, 4096, none);
    NodeID readme = store->addNode(top, "README", 7, 4096, none);
    NodeID dotted = store->addNode(top, "name.", 1, 4096, none);
    NodeID pictures = store->addNode(top, "pictures.jpg", 0, 0, dir);
    NodeID tool = store->addNode(top, "Tool.app", 0, 0, dir | FileFlags::package);
    NodeID info = store->addNode(tool, "Info.plist", 50, 4096, none);
    NodeID log = store->addNode(top, "system.LOG", 9, 4096, none);
    NodeID link = store->addNode(top, "link.xyz", 11, 0, FileFlags::symlink);
    store->finalize();

    KindCatalog catalog(*defaults);
    auto kinds = catalog.classify(*store, SizeMode::logical);

    EXPECT_EQ(store->kind(top), KindCatalog::folderKindID);
    EXPECT_EQ(store->kind(pictures), KindCatalog::folderKindID);
    EXPECT_EQ(store->kind(photo), store->kind(second));  // jpg and jpeg share "JPEG image"
    EXPECT_EQ(store->kind(photo), store->kind(dup));
    EXPECT_EQ(store->kind(profile), store->kind(readme));
    EXPECT_EQ(store->kind(profile), store->kind(dotted));

    const FileKind& jpeg = kindNamed(kinds, "JPEG image");
    EXPECT_EQ(jpeg.id, store->kind(photo));
    EXPECT_EQ(jpeg.totalSize, 320);  // the hard-link duplicate adds nothing
    EXPECT_EQ(jpeg.fileCount, 2);
    EXPECT_EQ(jpeg.category, KindCategory::images);
    EXPECT_EQ(jpeg.color, color(KindCategory::images));

    const FileKind& gzip = kindNamed(kinds, "Gzip archive");
    EXPECT_EQ(gzip.id, store->kind(gz));
    EXPECT_EQ(gzip.category, KindCategory::archives);

    const FileKind& unknown = kindNamed(kinds, "Unknown");
    EXPECT_EQ(unknown.id, store->kind(readme));
    EXPECT_EQ(unknown.category, KindCategory::other);
    EXPECT_EQ(unknown.fileCount, 3);
    EXPECT_EQ(unknown.totalSize, 13);

    const FileKind& app = kindNamed(kinds, "Application");
    EXPECT_EQ(app.id, store->kind(tool));
    EXPECT_EQ(app.category, KindCategory::apps);
    EXPECT_EQ(app.fileCount, 0);  // a package adds nothing; its files count by their own kinds
    EXPECT_EQ(app.totalSize, 0);
    EXPECT_EQ(store->kind(info), kindNamed(kinds, "PLIST file").id);
    EXPECT_EQ(kindNamed(kinds, "PLIST file").category, KindCategory::system);

    const FileKind& logKind = kindNamed(kinds, "Log file");
    EXPECT_EQ(logKind.id, store->kind(log));
    EXPECT_EQ(logKind.category, KindCategory::system);

    const FileKind& xyz = kindNamed(kinds, "XYZ file");  // symbolic links are counted by their name
    EXPECT_EQ(xyz.id, store->kind(link));
    EXPECT_EQ(xyz.totalSize, 11);

    const FileKind& folder = kindNamed(kinds, "Folder");
    EXPECT_EQ(folder.id, 0);
    EXPECT_EQ(folder.totalSize, 0);
    EXPECT_EQ(folder.fileCount, 0);

    ASSERT_EQ(kinds.size(), static_cast<std::size_t>(catalog.kindCount()));
    for (std::size_t i = 1; i < kinds.size(); ++i) {
        const FileKind& a = kinds[i - 1];
        const FileKind& b = kinds[i];
        EXPECT_TRUE(a.totalSize > b.totalSize || (a.totalSize == b.totalSize && a.id < b.id));
    }
}

TEST_F(KindCatalogTest, LaterClassificationsKeepIdentifiersAndListEarlierKinds) {
    KindCatalog catalog(*defaults);
    auto first = std::make_shared<NodeStore>();
    NodeID top = first->addNode(invalidNodeID, "/a", 0, 0, dir);
    NodeID pdf = first->addNode(top, "paper.pdf", 10, 4096, none);
    NodeID txt = first->addNode(top, "notes.txt", 20, 8192, none);
    first->finalize();
    auto logical = catalog.classify(*first, SizeMode::logical);
    auto physical = catalog.classify(*first, SizeMode::physical);
    EXPECT_EQ(first->kind(pdf), kindNamed(physical, "PDF document").id);
    EXPECT_EQ(kindNamed(logical, "Plain text document").totalSize, 20);
    EXPECT_EQ(kindNamed(physical, "Plain text document").totalSize, 8192);
    EXPECT_EQ(kindNamed(logical, "Plain text document").id, kindNamed(physical, "Plain text document").id);

    auto second = std::make_shared<NodeStore>();
    NodeID other = second->addNode(invalidNodeID, "/b", 0, 0, dir);
    NodeID mp3 = second->addNode(other, "song.mp3", 5, 4096, none);
    second->finalize();
    auto kinds = catalog.classify(*second, SizeMode::logical);
    ASSERT_EQ(kinds.size(), 4u);
    EXPECT_EQ(kinds[0].id, second->kind(mp3));
    // The zero-size kinds follow in order of first registration.
    EXPECT_EQ(kinds[1].id, 0);
    EXPECT_EQ(kinds[2].id, first->kind(pdf));
    EXPECT_EQ(kinds[3].id, first->kind(txt));
    EXPECT_EQ(kinds[2].totalSize, 0);
    EXPECT_EQ(kinds[2].fileCount, 0);
}

TEST_F(KindCatalogTest, EqualLabelsShareTheFirstKindsCategory) {
    fs::path mime = root / "mime";
    fs::create_directories(mime / "application");
    fs::create_directories(mime / "image");
    std::ofstream(mime / "globs2") << "50:application/x-first:*.aaa\n50:image/x-second:*.bbb\n";
    std::ofstream(mime / "application" / "x-first.xml") << "<mime-type><comment>shared label</comment></mime-type>";
    std::ofstream(mime / "image" / "x-second.xml") << "<mime-type><comment>Shared label</comment></mime-type>";
    MimeDatabase db(FileURL(mime.string(), true));
    KindCatalog catalog(*defaults, db);
    std::int32_t a = catalog.kindID("aaa");
    std::int32_t b = catalog.kindID("bbb");
    EXPECT_EQ(a, b);
    EXPECT_EQ(catalog.label(a), "Shared label");
    EXPECT_EQ(catalog.category(a), KindCategory::other);
    EXPECT_EQ(catalog.color(a), color(KindCategory::other));
    EXPECT_EQ(catalog.kindCount(), 2);
}

TEST_F(KindCatalogTest, UnknownIdentifiers) {
    KindCatalog catalog(*defaults);
    for (std::int32_t id : {-1, 1, 1000}) {
        EXPECT_EQ(catalog.color(id), ColorRGB8{}) << id;
        EXPECT_EQ(catalog.category(id), KindCategory::other) << id;
        catalog.setColor(ColorRGB8{1, 2, 3}, id);
    }
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
}

TEST_F(KindCatalogTest, ParsesStoredOverrides) {
    struct Case {
        PropertyListValue value;
        std::optional<ColorRGB8> color;
    };
    const Case cases[] = {
        {0xFF8000, ColorRGB8{255, 128, 0}},
        {std::int64_t{0x7F123456}, ColorRGB8{0x12, 0x34, 0x56}},
        {-1, ColorRGB8{255, 255, 255}},
        {"255,128,0", ColorRGB8{255, 128, 0}},
        {" 255 ,\t128, 0 ", ColorRGB8{255, 128, 0}},
        {"10, x, 20, 30", ColorRGB8{10, 20, 30}},
        {"1,,2,3,", ColorRGB8{1, 2, 3}},
        {"+1, 2, 3", ColorRGB8{1, 2, 3}},
        {"\xc2\xa0"
         "4,\xe3\x80\x80"
         "5\xe2\x80\x83,6",
         ColorRGB8{4, 5, 6}},
        {"300, 0, 0", std::nullopt},
        {"-1, 0, 0", std::nullopt},
        {"1, 2", std::nullopt},
        {"1, 2, 3, 4", std::nullopt},
        {"99999999999999999999, 1, 2, 3", ColorRGB8{1, 2, 3}},
        {"", std::nullopt},
        {true, std::nullopt},
        {PropertyListValue::Array{1, 2, 3}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(KindCatalog::parseColorOverride(c.value), c.color);
}

TEST_F(KindCatalogTest, OverridesFollowTheLabel) {
    defaults->set("FileKinds.colorOverride.Log file", 0xFF8000);
    defaults->set("FileKinds.colorOverride.JPEG image", "1, 2, 3");
    defaults->set("FileKinds.colorOverride.Folder", "not a colour");
    defaults->set("Unrelated", 5);
    KindCatalog catalog(*defaults);
    EXPECT_EQ(catalog.color(0), color(KindCategory::folders));
    std::int32_t log = catalog.kindID("log");
    std::int32_t jpg = catalog.kindID("jpg");
    EXPECT_EQ(catalog.color(log), (ColorRGB8{255, 128, 0}));
    EXPECT_EQ(catalog.color(jpg), (ColorRGB8{1, 2, 3}));
    EXPECT_EQ(catalog.colorArray()[static_cast<std::size_t>(jpg)], (ColorRGB8{1, 2, 3}));

    // Written as the integer form under the label's key; read back by a new catalogue.
    catalog.setColor(ColorRGB8{0x12, 0x34, 0x56}, log);
    EXPECT_EQ(defaults->object("FileKinds.colorOverride.Log file"), PropertyListValue(0x123456));
    EXPECT_EQ(catalog.color(log), (ColorRGB8{0x12, 0x34, 0x56}));
    KindCatalog fresh(*defaults);
    EXPECT_EQ(fresh.color(fresh.kindID("log")), (ColorRGB8{0x12, 0x34, 0x56}));

    // Reloaded at every classification; a value that no longer parses keeps the earlier colour.
    defaults->set("FileKinds.colorOverride.JPEG image", "garbage");
    defaults->set("FileKinds.colorOverride.Log file", 0x010203);
    auto store = std::make_shared<NodeStore>();
    store->finalize();
    catalog.classify(*store, SizeMode::logical);
    EXPECT_EQ(catalog.color(jpg), (ColorRGB8{1, 2, 3}));
    EXPECT_EQ(catalog.color(log), (ColorRGB8{1, 2, 3}));
}

TEST_F(KindCatalogTest, ExtensionsWithoutADescription) {
    KindCatalog catalog(*defaults);
    struct Case {
        const char* extension;
        const char* label;
        KindCategory category;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"bin", "Binary file", KindCategory::system},
             {"dat", "Data file", KindCategory::system},
             {"tmp", "Temporary file", KindCategory::system},
             {"db", "Database", KindCategory::system},
             {"xyz", "XYZ file", KindCategory::other},
             {"txt", "Plain text document", KindCategory::documents},
             {"ärger", "ÄRGER file", KindCategory::other},
         }) {
        std::int32_t id = catalog.kindID(c.extension);
        EXPECT_EQ(catalog.label(id), c.label) << c.extension;
        EXPECT_EQ(catalog.category(id), c.category) << c.extension;
    }
}

TEST_F(KindCatalogTest, NonAsciiExtensionsAreLowerCasedByUnicode) {
    auto store = std::make_shared<NodeStore>();
    NodeID top = store->addNode(invalidNodeID, "/u", 0, 0, dir);
    NodeID upper = store->addNode(top, "x.ÄRGER", 1, 0, none);
    NodeID lower = store->addNode(top, "y.ärger", 2, 0, none);
    NodeID broken = store->addNode(top, "z.\xff\xfe", 3, 0, none);
    store->finalize();
    KindCatalog catalog(*defaults);
    auto kinds = catalog.classify(*store, SizeMode::logical);
    EXPECT_EQ(store->kind(upper), store->kind(lower));
    EXPECT_EQ(kindNamed(kinds, "ÄRGER file").totalSize, 3);
    EXPECT_GT(store->kind(broken), 0);
}

TEST_F(KindCatalogTest, AVersionNumberAtTheEndIsNotTheKind) {
    auto store = std::make_shared<NodeStore>();
    NodeID top = store->addNode(invalidNodeID, "/lib", 0, 0, dir);
    NodeID plain = store->addNode(top, "libz.so", 10, 4096, none);
    NodeID llvm = store->addNode(top, "libLLVM-14.so.1", 10, 4096, none);
    NodeID cufft = store->addNode(top, "libcufft.so.12.0.3", 10, 4096, none);
    NodeID digits = store->addNode(top, "backup.001", 10, 4096, none);
    NodeID readme = store->addNode(top, "README", 10, 4096, none);
    store->finalize();

    KindCatalog catalog(*defaults);
    const auto kinds = catalog.classify(*store, SizeMode::logical);

    EXPECT_EQ(store->kind(llvm), store->kind(plain));
    EXPECT_EQ(store->kind(cufft), store->kind(plain));
    EXPECT_EQ(store->kind(digits), store->kind(readme));
    for (const FileKind& kind : kinds) {
        EXPECT_NE(kind.name, "1 file");
        EXPECT_NE(kind.name, "12 file");
        EXPECT_NE(kind.name, "001 file");
    }
}

}  // namespace
}  // namespace sorvel
