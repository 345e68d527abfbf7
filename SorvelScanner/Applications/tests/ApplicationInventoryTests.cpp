/*
 * Scans temporary folder trees for application bundles and compares the outcome with exact,
 * ordered lists. A scenario builds its tree first, then passes root URLs and excluded paths to the
 * scan. The applications and coverage entries of the result are flattened into plain rows, so one
 * comparison checks content and order together. The stop request is expected to surface as an
 * exception, and the rules for default roots and system applications are checked from paths and
 * flags without a tree.
 */
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <tuple>

namespace sorvel {
namespace {

using testing::bundle;
using testing::ReviewTree;
using Format = PropertyListValue::Format;

// The defaulted equality lets whole lists be compared in one expectation. The file identity is not
// part of a row, so it needs its own check.
struct Found {
    std::string path, name;
    std::optional<std::string> bundleID;
    std::string version, build;
    bool operator==(const Found&) const = default;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Found; without it a failed comparison would print raw bytes. A missing bundle identifier shows
// as "-".
void PrintTo(const Found& found, std::ostream* out) {
    *out << found.path << " | " << found.name << " | " << found.bundleID.value_or("-") << " | " << found.version
         << " | " << found.build;
}

using Entry = std::tuple<std::string, CoverageState, std::string>;

// Keeps the order of the scan, which makes sorting part of what a comparison checks.
std::vector<Found> found(const ApplicationInventoryResult& result) {
    std::vector<Found> list;
    for (const auto& app : result.applications)
        list.push_back({app.url.path, app.name, app.bundleID, app.version, app.build});
    return list;
}

// Keeps the order of the scan too, so a reordered coverage list fails even when its entries are
// the same.
std::vector<Entry> entries(const ApplicationInventoryResult& result) {
    std::vector<Entry> list;
    for (const auto& entry : result.coverage) list.emplace_back(entry.url.path, entry.state, entry.detail);
    return list;
}

// Expected for three causes alike: a property list that does not parse, one that is a link, and a
// root that does not exist.
constexpr const char* unavailable =
    "Application metadata or directory unavailable; absence does not establish an orphan.";

TEST(ApplicationInventoryTest, FixtureRootsListAppsByNameWithTheirCoverage) {
    ReviewTree tree;
    // Has both names, and the row expects "Editor Pro", so the display name wins over
    // CFBundleName.
    bundle(tree, "Apps/Editor.app",
           {{"CFBundleIdentifier", "com.example.editor"},
            {"CFBundleDisplayName", "Editor Pro"},
            {"CFBundleName", "Editor"},
            {"CFBundleShortVersionString", "2.1"},
            {"CFBundleVersion", "210"}},
           Format::binary);
    // An application inside another bundle. It appears in neither expected list, because a bundle
    // that was found is not searched further.
    bundle(tree, "Apps/Editor.app/Contents/Helpers/Inner.app", {{"CFBundleIdentifier", "com.example.inner"}});
    // The version is the number 3 and not a string, so it is expected as "unavailable" and not as
    // "3".
    bundle(tree, "Apps/Notes 10.app",
           {{"CFBundleIdentifier", "com.example.notes10"},
            {"CFBundleName", "Notes 10"},
            {"CFBundleShortVersionString", 3}});
    bundle(tree, "Apps/Notes 2.app", {{"CFBundleIdentifier", "com.example.notes2"}, {"CFBundleName", "Notes 2"}});
    // The space makes the identifier unacceptable, yet the application stays listed without one.
    // With no name key either, "Bare" comes from the folder name.
    bundle(tree, "Apps/Bare.app", {{"CFBundleIdentifier", "com.example.bare tool"}});
    // A backslash costs the application its identifier in the same way, while its name is kept.
    bundle(tree, "Apps/Slash.app", {{"CFBundleIdentifier", "com.example\\slash"}, {"CFBundleName", "slash"}});
    // The extension is recognised whatever its letter case.
    bundle(tree, "Apps/UPPER.APP", {{"CFBundleIdentifier", "com.example.upper"}, {"CFBundleName", "Upper"}});
    bundle(tree, "Apps/Utilities/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    // Lies below the excluded path, so the folder gets a coverage entry and the application itself
    // shows up nowhere.
    bundle(tree, "Apps/Excluded/Hidden.app", {{"CFBundleIdentifier", "com.example.hidden"}});
    // The folders are real and just the property list is a link. Its target is well formed, so the
    // expected "unavailable" comes from the link and not from the content.
    tree.folder("Apps/Linked.app/Contents");
    tree.file("real.plist", testing::plistBytes({{"CFBundleIdentifier", "com.example.linked"}}, Format::xml));
    tree.link("Apps/Linked.app/Contents/Info.plist", tree / "real.plist");
    tree.file("Apps/Broken.app/Contents/Info.plist", "not a property list");
    // A name that is not UTF-8 is listed with its invalid byte replaced.
    tree.file("Apps/Cafe.app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
              "<string>com.example.cafe</string><key>CFBundleName</key><string>Caf\xff</string></dict></plist>\n");
    // Following this link would list Editor a second time; it is reported as unsupported instead.
    tree.link("Apps/Shortcut.app", tree / "Apps/Editor.app");
    tree.file("Apps/readme.txt", "text");
    // Deep is level 1 below Apps and the loop adds d2 to d11, so Near.app and d12 both sit at
    // level 12. Near.app is still listed, while d12 is reported as partial and Far.app inside it
    // is not found.
    std::string deep = "Apps/Deep";
    for (int level = 2; level <= 11; ++level) deep += "/d" + std::to_string(level);
    bundle(tree, deep + "/Near.app", {{"CFBundleIdentifier", "com.example.near"}, {"CFBundleName", "Near"}});
    bundle(tree, deep + "/d12/Far.app", {{"CFBundleIdentifier", "com.example.far"}});
    bundle(tree, "Home/Applications/Personal.app",
           {{"CFBundleIdentifier", "com.example.personal"}, {"CFBundleDisplayName", "personal"}}, Format::binary);
    tree.link("LinkRoot", tree / "Apps");

    // Apps is passed twice, but its applications and its coverage entry are expected once.
    const std::vector<FileURL> roots = {tree.url("Apps", true), tree.url("Home/Applications", true),
                                        tree.url("Apps", true), tree.url("Missing", true), tree.url("LinkRoot")};
    const auto result = ApplicationInventory::scan(roots, {tree / "Apps/Excluded"});

    const std::string apps = tree / "Apps";
    // Sorted by shown name, not by path: letter case is ignored, which puts "personal" between
    // "Notes 10" and "slash", and digits compare as numbers, which puts "Notes 2" before "Notes
    // 10".
    const std::vector<Found> expected = {
        {apps + "/Bare.app", "Bare", std::nullopt, "unavailable", "unavailable"},
        {apps + "/Cafe.app", "Caf\uFFFD", "com.example.cafe", "unavailable", "unavailable"},
        {apps + "/Editor.app", "Editor Pro", "com.example.editor", "2.1", "210"},
        {tree / deep + "/Near.app", "Near", "com.example.near", "unavailable", "unavailable"},
        {apps + "/Notes 2.app", "Notes 2", "com.example.notes2", "unavailable", "unavailable"},
        {apps + "/Notes 10.app", "Notes 10", "com.example.notes10", "unavailable", "unavailable"},
        {tree / "Home/Applications/Personal.app", "personal", "com.example.personal", "unavailable", "unavailable"},
        {apps + "/Slash.app", "slash", std::nullopt, "unavailable", "unavailable"},
        {apps + "/Utilities/Tool.app", "Tool", "com.example.tool", "unavailable", "unavailable"},
        {apps + "/UPPER.APP", "Upper", "com.example.upper", "unavailable", "unavailable"},
    };
    EXPECT_EQ(found(result), expected);

    // Places inside the roots come first and the roots follow. An application that was read has no
    // entry of its own, even when its identifier was dropped.
    const std::vector<Entry> coverage = {
        {apps + "/Broken.app", CoverageState::unavailable, unavailable},
        {tree / deep + "/d12", CoverageState::partial, "Application discovery depth limit reached."},
        {apps + "/Excluded", CoverageState::excluded, "Excluded application location."},
        {apps + "/Linked.app", CoverageState::unavailable, unavailable},
        {apps + "/Shortcut.app", CoverageState::unsupported, "Linked application entry omitted."},
        {tree / "Home/Applications", CoverageState::measured, "Application bundles inventoried within this root."},
        {apps, CoverageState::measured, "Application bundles inventoried within this root."},
        {tree / "Missing", CoverageState::unavailable, unavailable},
        {tree / "LinkRoot", CoverageState::unsupported, "Linked, placeholder or non-directory application location."},
    };
    EXPECT_EQ(entries(result), coverage);
    // Two roots were measured, but the places left out keep the whole result from counting as
    // complete.
    EXPECT_FALSE(result.complete());
    // Ten applications give eight identifiers, since Bare and Slash have none.
    EXPECT_EQ(
        result.bundleIDs(),
        (std::set<std::string>{"com.example.cafe", "com.example.editor", "com.example.near", "com.example.notes10",
                               "com.example.notes2", "com.example.personal", "com.example.tool", "com.example.upper"}));
    // Index 2 is Editor in the sorted list above; a new application that sorts before it moves the
    // index.
    EXPECT_EQ(result.applications[2].identity, tree.identity("Apps/Editor.app"));
}

TEST(ApplicationInventoryTest, ARootThatIsABundleAndEmptyRoots) {
    ReviewTree tree;
    bundle(tree, "Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    const auto single = ApplicationInventory::scan({tree.url("Tool.app", true)}, {});
    // Asserted, because the next line indexes the list.
    ASSERT_EQ(single.applications.size(), 1u);
    EXPECT_EQ(single.applications[0].name, "Tool");
    EXPECT_TRUE(single.complete());

    // With no roots nothing was left unread, so an empty result is complete.
    const auto none = ApplicationInventory::scan({}, {});
    EXPECT_TRUE(none.applications.empty());
    EXPECT_TRUE(none.coverage.empty());
    EXPECT_TRUE(none.complete());

    // Excluding "/" covers whatever lies below it, and the exclusion is applied even to a root
    // that is itself a bundle.
    const auto everything = ApplicationInventory::scan({tree.url("Tool.app", true)}, {"/"});
    EXPECT_TRUE(everything.applications.empty());
    EXPECT_EQ(entries(everything),
              (std::vector<Entry>{{tree / "Tool.app", CoverageState::excluded, "Excluded application location."}}));
}

TEST(ApplicationInventoryTest, NestedVolumesAndBindMountsAreLeftToTheirOwnRoot) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "mounting needs root";
    ReviewTree tree;
    bundle(tree, "Apps/Source/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    tree.folder("Apps/Mounted");
    tree.folder("Apps/Bound");
    ASSERT_TRUE(tree.mountTmpfs("Apps/Mounted"));
    // A bind mount within one file system keeps its device number, so comparing devices would not
    // reveal it. If it were entered, Tool.app would be listed a second time under Bound.
    ASSERT_TRUE(tree.bindMount("Apps/Source", "Apps/Bound"));
    const auto result = ApplicationInventory::scan({tree.url("Apps", true)}, {});
    const char* nested = "Nested volume requires a separate selected root.";
    EXPECT_EQ(entries(result), (std::vector<Entry>{{tree / "Apps/Bound", CoverageState::unsupported, nested},
                                                   {tree / "Apps/Mounted", CoverageState::unsupported, nested}}));
    ASSERT_EQ(result.applications.size(), 1u);
    EXPECT_EQ(result.applications[0].url.path, tree / "Apps/Source/Tool.app");
}

TEST(ApplicationInventoryTest, AStopRequestEndsTheScanWithoutAResult) {
    ReviewTree tree;
    bundle(tree, "Apps/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    std::stop_source stop;
    // Requested before the scan starts, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(ApplicationInventory::scan({tree.url("Apps", true)}, {}, stop.get_token()), CancellationError);
}

TEST(ApplicationInventoryTest, DefaultRootsAndSystemApplications) {
    EXPECT_EQ(ApplicationInventory::defaultRoots(FileURL("/home/u", true)),
              (std::vector<FileURL>{FileURL("/Applications", true), FileURL("/System/Applications", true),
                                    FileURL("/home/u/Applications", true)}));
    // Path, flags, expected answer. "/System" counts itself, while "/SystemTools" merely begins
    // with the same letters, so whole path components must match. In the last row the path says no
    // and the flag alone makes it a system application.
    const std::vector<std::tuple<std::string, std::uint32_t, bool>> table = {
        {"/System/Applications/Calculator.app", 0, true},
        {"/System/Volumes/Data/System/Tool.app", 0, true},
        {"/System", 0, true},
        {"/Applications/Tool.app", 0, false},
        {"/SystemTools/Tool.app", 0, false},
        // Paths compare with letter case kept on this platform's file systems.
        {"/system/Applications/Tool.app", 0, false},
        {"/Applications/Tool.app", 0x80000, true},
    };
    for (const auto& [path, flags, system] : table) {
        InstalledApplication app;
        app.url = FileURL(path, true);
        app.identity.flags = flags;
        EXPECT_EQ(app.isSystemApplication(), system) << path;
    }
}

}  // namespace
}  // namespace sorvel
