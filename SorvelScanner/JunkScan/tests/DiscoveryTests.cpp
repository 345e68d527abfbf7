/*
 * Exercises junk discovery on real files in scratch homes, from single identity checks up to whole
 * discoveries. A test builds a tree, runs one layer over it (a run's own methods, a known-location
 * walk or the full discovery) and compares the targets and coverage entries with literal
 * expectations. Where a moment or a file state is hard to produce on disk, the context's
 * readIdentity hook stands in for the read and changes the tree or the result. Some tests need
 * root, a mount right or a second account.
 */
#include "FixtureHome.h"
#include "SorvelScanner/JunkScan/DiscoveryOwners.h"
#include "SorvelScanner/JunkScan/DiscoveryRun.h"
#include "SorvelScanner/JunkScan/KnownLocationWalk.h"
#include "SorvelScanner/JunkScan/JunkDiscovery.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <map>

namespace sorvel {
namespace {

// A home in a scratch folder, and a discovery run over it.
struct DiscoveryHome {
    testing::ScratchTree tree;
    // Built from tree.root(), so it must stay declared after the tree: members are initialised in
    // the order of their declaration.
    testing::FixtureHome fixture{tree.root(), 1};
    std::vector<InstalledApplication> applications;
    JunkScanContext context;
    std::vector<std::string> progress;

    std::string path(const std::string& relative) const { return fixture.path(relative); }
    FileURL url(const std::string& relative) const { return fixture.url(relative, true); }

    JunkDiscoveryRun run(std::set<JunkCategory> categories = testing::allJunkCategories(),
                         std::vector<std::string> exclusions = {}) {
        JunkDiscoveryRun run(
            exclusions, {}, applications, std::move(categories),
            [this](const std::string& path) { progress.push_back(path); }, context);
        return run;
    }
    JunkDiscoveryResult discover(std::set<JunkCategory> categories = testing::allJunkCategories(),
                                 bool systemLocations = false) {
        return JunkDiscovery::discover(fixture.home(), {}, applications, systemLocations, {}, categories, {}, context);
    }
};

// A bare home (the fixture's rule folders left out) for the walk tests.
struct BareHome {
    testing::ScratchTree tree;
    JunkScanContext context;
    std::vector<InstalledApplication> applications;
    std::vector<std::string> progress;

    BareHome() { tree.dir("home"); }
    std::string path(const std::string& relative) const { return tree.path("home/" + relative); }
    // The directory flag only describes the URL and creates nothing. Tests pass false for a place
    // that is meant to be a plain file.
    FileURL url(const std::string& relative, bool directory = true) const { return FileURL(path(relative), directory); }
    std::string file(const std::string& relative, size_t bytes = 10) const {
        return tree.file("home/" + relative, bytes);
    }
    std::string dir(const std::string& relative) const { return tree.dir("home/" + relative); }
    FileURL home() const { return FileURL(tree.path("home"), true); }

    JunkDiscoveryRun run(std::set<JunkCategory> categories = testing::allJunkCategories(),
                         std::vector<std::string> exclusions = {}, std::set<std::string> installed = {}) {
        // The progress callback captures this, so a run must not outlive the home that made it.
        // Paths from several runs of one home collect in the same progress vector.
        JunkDiscoveryRun run(
            exclusions, std::move(installed), applications, std::move(categories),
            [this](const std::string& path) { progress.push_back(path); }, context);
        return run;
    }
    JunkDiscoveryResult discover(std::set<JunkCategory> categories = testing::allJunkCategories(),
                                 bool systemLocations = false, std::vector<std::string> exclusions = {}) {
        return JunkDiscovery::discover(home(), {}, applications, systemLocations, exclusions, categories, {}, context);
    }
};

// Turns coverage into pairs of path and "state: detail", in the order recorded. The base is cut
// off only where the path starts with it: with the base ".../home/", the home folder itself,
// ".../home", keeps its full path. An empty base leaves the paths whole.
std::vector<std::pair<std::string, std::string>> entries(const std::vector<ScanCoverage>& coverage,
                                                         const std::string& base) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const ScanCoverage& entry : coverage)
        found.emplace_back(entry.url.path.starts_with(base) ? entry.url.path.substr(base.size()) : entry.url.path,
                           std::string(rawValue(entry.state)) + ": " + entry.detail);
    return found;
}

// The pointers lead into the vector passed in, so it must stay alive and unchanged while the map
// is used; a temporary would leave them dangling. The base is cut by length without a check, so
// the targets must lie beneath it, and a path shorter than the base would throw. The map also puts
// the paths in byte order for comparison with a literal list.
std::map<std::string, const JunkScanTarget*> byPath(const std::vector<JunkScanTarget>& targets,
                                                    const std::string& base) {
    std::map<std::string, const JunkScanTarget*> found;
    for (const JunkScanTarget& target : targets) found[target.url().path.substr(base.size())] = &target;
    return found;
}

// These texts carry the state in front of the detail, as entries() joins them, so a changed state
// fails a test just as a changed wording does.
constexpr const char* unreadable =
    "unavailable: Location unavailable or an ancestor cannot be opened without following links.";
constexpr const char* notFollowed = "unsupported: Linked, special or cloud-placeholder location was not followed.";
constexpr const char* enumerated =
    "measured: Cleanup locations enumerated; their contents require separate measurement and validation.";

TEST(DiscoveryChecksTest, IdentityChecks) {
    BareHome home;
    home.file("real/file");
    ASSERT_EQ(::symlink(home.path("real").c_str(), home.path("link").c_str()), 0);
    ASSERT_EQ(::mkfifo(home.path("fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = home.path("sock");
    // The path must be strictly shorter than the field: the address was zeroed, so the byte after
    // the copied path ends the string.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates the socket file on disk. The descriptor stays open until the cases have run.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    home.dir("placeholder");
    home.context.readIdentity = [&](const FileURL& url) {
        FileIdentity identity = FileIdentity::read(url);
        // The flag is added to a real reading, so the folder differs from an ordinary one in this
        // flag alone.
        if (url.path == home.path("placeholder")) identity.flags |= FileIdentity::datalessFlag;
        return identity;
    };
    // Foo is excluded below. Foo/Bar must fall with it, while Foobar, which merely starts with the
    // same letters, must not.
    home.dir("Foo/Bar");
    home.dir("Foobar");

    struct Case {
        std::string relative;
        bool reportMissing;
        bool present;
        std::optional<std::string> entry;
    };
    // A missing place is silent unless its report is asked for, but a link among the ancestors is
    // reported either way, since nothing can be said about what lies behind it. The last case
    // shows that an exclusion is reported even for a place that does not exist and whose absence
    // would otherwise go unmentioned.
    const std::vector<Case> cases = {
        {"missing", false, false, std::nullopt},
        {"missing", true, false, unreadable},
        {"link/file", false, false, unreadable},  // a link among the ancestors
        {"link", false, false, notFollowed},
        {"fifo", false, false, notFollowed},
        {"sock", false, false, notFollowed},
        {"placeholder", false, false, notFollowed},
        {"real", false, true, std::nullopt},
        {"real/file", false, true, std::nullopt},
        {"Foo/Bar", false, false, "excluded: Excluded cleanup discovery location."},
        {"Foobar", false, true, std::nullopt},
        {"excluded-and-missing", false, false, "excluded: Excluded cleanup discovery location."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative + (c.reportMissing ? " (report missing)" : ""));
        // Each case gets a fresh run, so the coverage holds only what this one check recorded.
        auto run = home.run(testing::allJunkCategories(), {home.path("Foo"), home.path("excluded-and-missing")});
        EXPECT_EQ(run.discoveryIdentity(home.url(c.relative), c.reportMissing).has_value(), c.present);
        const auto found = entries(run.coverage(), home.path(""));
        if (c.entry) {
            // An ASSERT, because the next line reads the first entry.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].second, *c.entry);
        } else {
            EXPECT_TRUE(found.empty());
        }
    }
    ::close(sock);
    // Case is kept: another spelling of an excluded folder is another folder.
    home.dir("foo");
    auto run = home.run(testing::allJunkCategories(), {home.path("Foo")});
    EXPECT_TRUE(run.discoveryIdentity(home.url("foo"), false));
}

// Every way a location can fail its no-follow read gets one text, whatever the system's reason: a missing place
// below a folder the user may not open is as unknown as one below a link. Run as an ordinary account, since root
// opens every folder.
TEST(DiscoveryChecksTest, EveryCauseOfAFailedReadGetsTheSameText) {
    const auto user = testing::unprivilegedUser();
    if (!user) GTEST_SKIP() << "the user sorveltest does not exist (scripts/setup creates it)";
    // Root is needed to switch accounts, while the subject itself must not be root, which the
    // folder's mode would not stop.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the subject as sorveltest";
    BareHome home;
    home.file("real/file");
    home.dir("locked/inside");
    ASSERT_EQ(::symlink(home.path("real").c_str(), home.path("link").c_str()), 0);
    ASSERT_EQ(::chmod(home.path("locked").c_str(), 0), 0);

    struct Case {
        std::string relative;
        bool reportMissing;
        const char* cause;
        std::string entry;
    };
    const std::string none = "nothing";
    const std::string unstable = "unavailable: Directory could not be enumerated with a stable, no-follow observation.";
    // The first two cases differ only in the request to report. The last one differs from the
    // others in kind: the folder itself can be identified, because its parent is open to the user,
    // and only its listing fails, hence the other text.
    const std::vector<Case> cases = {
        {"missing", false, "missing", none},
        {"missing", true, "missing, reported", unreadable},
        {"locked/inside", false, "permission denied on an ancestor, the place there", unreadable},
        {"locked/missing", false, "permission denied on an ancestor, the place missing", unreadable},
        {"link/file", false, "a symbolic link among the ancestors", unreadable},
        {"real/file/below", false, "a file in place of a folder", unreadable},
        {"locked", true, "a folder the user may not list", unstable},
    };
    // The callback only builds text, one line for each case, and the comparison is made afterwards
    // on this side. Should a case differ, its cause stands in the line that differs.
    const std::string report = testing::reportAsUnprivileged(*user, [&] {
        std::string seen;
        for (const Case& c : cases) {
            auto run = home.run();
            run.discoveryChildren(home.url(c.relative), c.reportMissing);
            const auto found = entries(run.coverage(), home.path(""));
            // The last entry is the one taken; a case without entries gives the word kept in none,
            // so that silence can be compared like a text.
            seen += c.cause + std::string(": ") + (found.empty() ? none : found.back().second) + "\n";
        }
        return seen;
    });
    ::chmod(home.path("locked").c_str(), 0755);
    std::string expected;
    for (const Case& c : cases) expected += c.cause + std::string(": ") + c.entry + "\n";
    EXPECT_EQ(report, expected);
}

TEST(DiscoveryChecksTest, ListingsBetweenTwoReads) {
    BareHome home;
    home.file("stable/a");
    home.dir("stable/b");
    home.dir("empty");
    home.file("changing/a");
    home.file("replaced/a");
    home.file("plain", 5);
    std::map<std::string, int> reads;
    // Reads are counted for each path. The second read of a listed folder comes after its listing,
    // so a change made at that moment falls between the listing and the check that is meant to
    // notice it.
    home.context.readIdentity = [&](const FileURL& url) {
        const int read = ++reads[url.path];
        if (read == 2 && url.path == home.path("changing")) home.file("changing/late");
        if (read == 2 && url.path == home.path("replaced")) {
            // The folder is moved away and a new one put at the same path. The path still opens,
            // but it is no longer the folder that was listed.
            std::filesystem::rename(home.path("replaced"), home.path("replaced.old"));
            home.dir("replaced");
        }
        return FileIdentity::read(url);
    };
    auto run = home.run();
    EXPECT_EQ(run.discoveryChildren(home.url("stable"), false).size(), 2u);
    EXPECT_TRUE(run.discoveryChildren(home.url("empty"), false).empty());
    // The file added after the listing is not among the results, but what had been listed is kept.
    // A changed folder gives a partial result; a replaced one gives nothing, as the next check
    // shows.
    const auto kept = run.discoveryChildren(home.url("changing"), false);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, home.path("changing/a"));
    EXPECT_TRUE(run.discoveryChildren(home.url("replaced"), false).empty());
    // A regular file has no children and is no failure: it adds neither a progress path nor a
    // coverage entry, so it is missing from both lists below.
    EXPECT_TRUE(run.discoveryChildren(home.url("plain", false), false).empty());
    EXPECT_EQ(home.progress, (std::vector<std::string>{home.path("stable"), home.path("empty"), home.path("changing"),
                                                       home.path("replaced")}));
    // All the listings share one run, so the entries stand in the order of the calls. The
    // comparison is exact and would also catch a surplus entry.
    EXPECT_EQ(
        entries(run.coverage(), home.path("")),
        (std::vector<std::pair<std::string, std::string>>{
            {"stable", enumerated},
            {"empty", enumerated},
            {"changing", "partial: Directory metadata changed during discovery. Successfully enumerated locations were "
                         "retained and require separate measurement and validation."},
            {"replaced", "unavailable: Directory could not be enumerated with a stable, no-follow observation."}}));
}

TEST(DiscoveryChecksTest, ANestedVolumeIsNotEntered) {
    BareHome home;
    home.file("caches/plain");
    const std::string mount = home.dir("caches/volume");
    // A small tmpfs gives the folder a device of its own, which an ordinary directory in the
    // scratch tree would not have. Without the right to mount, the test is skipped.
    if (::mount("sorvel-test", mount.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "needs mount rights";
    auto run = home.run();
    const auto kept = run.discoveryChildren(home.url("caches"), false);
    ::umount2(mount.c_str(), MNT_DETACH);
    // Checked only after the unmount: a failed ASSERT leaves the test at once and would otherwise
    // leave the volume mounted in the scratch tree.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(entries(run.coverage(), home.path("")).front(),
              (std::pair<std::string, std::string>{
                  "caches/volume", "unsupported: Nested volume requires a separately selected scope."}));
}

TEST(DiscoveryChecksTest, NamesAndContainment) {
    // Only names that can stand as a single path component remain. The empty name, the two dot
    // names and names with a slash or backslash are dropped; a space is no obstacle.
    EXPECT_EQ(JunkDiscoveryOwners::plainComponentNames({"", ".", "..", "a/b", "a\\b", "Two Words", "com.example.app"}),
              (std::set<std::string>{"Two Words", "com.example.app"}));
    const std::vector<FileURL> roots = {FileURL("/h/Library/Caches", true), FileURL("/h/Library/Containers/x", true)};
    // A root contains itself, and the directory flag plays no part: this URL is made without it,
    // the root with it.
    EXPECT_TRUE(JunkDiscoveryPaths::isWithinAny(FileURL("/h/Library/Caches"), roots));
    EXPECT_TRUE(JunkDiscoveryPaths::isWithinAny(FileURL("/h/Library/Caches/a/b"), roots));
    // CachesX starts with the text of the root but is a sibling, so containment has to respect
    // component borders.
    EXPECT_FALSE(JunkDiscoveryPaths::isWithinAny(FileURL("/h/Library/CachesX"), roots));
    EXPECT_FALSE(JunkDiscoveryPaths::isWithinAny(FileURL("/h/Library/Caches"), {}));
}

TEST(DiscoveryOwnersTest, OwnersByNameAndOwnerTexts) {
    // The names are chosen to tell the sources apart: Chatter has a bundle file name different
    // from its display name, two applications share the display name Notes, and Bare has no
    // identifier.
    const std::vector<InstalledApplication> apps = {
        testing::installedApp(FileURL("/Applications/Chatter.app", true), "Chatter Desktop", "com.example.chatter"),
        testing::installedApp(FileURL("/Applications/Notes.app", true), "Notes", "com.example.notes"),
        testing::installedApp(FileURL("/Applications/Notes 2.app", true), "Notes", "com.example.notes2"),
        testing::installedApp(FileURL("/Applications/Bare.app", true), "Bare", std::nullopt),
    };
    const std::set<std::string> installed = {"com.example.tool", "com.example.chatter"};
    namespace Owners = JunkDiscoveryOwners;
    // The log ending is taken off whatever its case, and com.example.tool is then found among the
    // installed identifiers although no application in the list has it.
    EXPECT_EQ(Owners::logOwnerBundleIDs("com.example.tool.LOG", installed, apps),
              std::set<std::string>{"com.example.tool"});
    EXPECT_EQ(Owners::logOwnerBundleIDs("COM.EXAMPLE.TOOL", installed, apps),
              std::set<std::string>{"com.example.tool"});
    // This name matches the display name without regard to case, while the next one, Chatter.log,
    // matches only the bundle's file name once its ending is gone.
    EXPECT_EQ(Owners::logOwnerBundleIDs("chatter desktop", installed, apps),
              std::set<std::string>{"com.example.chatter"});
    EXPECT_EQ(Owners::logOwnerBundleIDs("Chatter.log", installed, apps), std::set<std::string>{"com.example.chatter"});
    // Bare names an application, but one without an identifier, so there is no owner to give.
    EXPECT_TRUE(Owners::logOwnerBundleIDs("Bare", installed, apps).empty());

    // The three forms of the text: without owners, the location's own name with a remark;
    // identifiers that no application has, as they are and sorted; otherwise display names, each
    // once, so three identifiers give two names here.
    EXPECT_EQ(Owners::ownerDescription({}, "Cache", apps), "Cache \u2014 owner unidentified");
    EXPECT_EQ(Owners::ownerDescription({"org.z", "org.a"}, "Cache", apps), "org.a, org.z");
    EXPECT_EQ(Owners::ownerDescription({"com.example.notes", "com.example.notes2", "com.example.chatter"}, "x", apps),
              "Chatter Desktop, Notes");
}

// Sets the run's own lookup against the plain search over all identifiers and applications, used
// here as the reference. Whatever changes in one must be matched in the other, including for odd
// names.
TEST(DiscoveryOwnersTest, OwnersThroughFoldedNamesAgreeWithTheFullSearch) {
    BareHome home;
    // The last application is made to collide: its display name is another program's identifier,
    // and its bundle file name itself ends in .log. The accented entries need case folding beyond
    // ASCII.
    home.applications = {
        testing::installedApp(FileURL("/Applications/Chatter.app", true), "Chatter Desktop", "com.example.chatter"),
        testing::installedApp(FileURL("/Applications/Notes.app", true), "Notes", "com.example.notes"),
        testing::installedApp(FileURL("/Applications/Notes 2.app", true), "Notes", "com.example.notes2"),
        testing::installedApp(FileURL("/Applications/Bare.app", true), "Bare", std::nullopt),
        testing::installedApp(FileURL("/Applications/\u00c9dit.app", true), "\u00c9DITEUR", "org.\u00e9dit"),
        testing::installedApp(FileURL("/Applications/Tool.log.app", true), "com.example.tool", "com.example.other"),
    };
    // Two of these identifiers differ only in case, so a lookup that keeps a single identifier for
    // each folded name would lose one and disagree with the reference.
    const std::set<std::string> installed = {"com.example.tool", "com.example.chatter", "COM.Example.Tool",
                                             "org.\u00e9dit"};
    const JunkDiscoveryRun run = home.run(testing::allJunkCategories(), {}, installed);
    // The list includes a doubled ending, a bare ending and the empty name, where taking off the
    // ending and looking up the rest could come apart.
    for (const std::string name : {"com.example.tool.LOG",
                                   "COM.EXAMPLE.TOOL",
                                   "com.example.tool",
                                   "com.example.tool.log.log",
                                   "chatter desktop",
                                   "Chatter.log",
                                   "Chatter.LOG",
                                   "chatter",
                                   "Bare",
                                   "bare.log",
                                   "Notes",
                                   "notes.log",
                                   "Notes 2",
                                   "\u00e9diteur",
                                   "\u00c9dit.log",
                                   "ORG.\u00c9DIT",
                                   "Tool.log",
                                   "tool",
                                   ".log",
                                   "",
                                   "x.log"})
        EXPECT_EQ(run.ownersByName(name), JunkDiscoveryOwners::logOwnerBundleIDs(name, installed, home.applications))
            << name;
    EXPECT_TRUE(home.run(testing::allJunkCategories(), {}, {}).ownersByName("anything.log").empty());
}

TEST(DiscoveryOwnersTest, TargetsComeInComposedPathOrder) {
    BareHome home;
    auto run = home.run();
    const std::string base = home.path("x");
    // The order is that of the composed text. The decomposed o with its combining mark would sort
    // by its raw bytes before q, since 'o' comes before 'q'; composed, it starts with the byte C3
    // and lands after the z. The list also has names that extend one another, separators next to
    // '-' and a space, and bytes that are not valid UTF-8.
    std::vector<std::string> paths = {base,
                                      base + "/a",
                                      base + "/a/b",
                                      base + "/a-b",
                                      base + "/a b",
                                      base + "/ab",
                                      base + "/A",
                                      base + "/abcdefg",
                                      base + "/abcdefgh",
                                      base + "/abcdefgh1",
                                      base + "/abcdefgh2",
                                      base + "/abcdefgh1/x",
                                      base + "/q/",
                                      base + "/q0",
                                      base + "/\u00e9",
                                      base + "/o\u0308x",
                                      base + "/\u00e9x",
                                      base + "/\xFF",
                                      base + "/\xFE",
                                      base + "/z"};
    // These paths do not exist on disk. Passing an identity stands in for the location check,
    // which would otherwise keep the targets out of the table.
    const FileIdentity checked;
    // Inserted from back to front, so that the order of recording cannot pass for the sorted
    // order.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        run.insertDiscoveredTarget(
            JunkScanTarget(FileURL(*path, true), JunkCategory::user, "o", {}, {}, "e", std::nullopt, false), &checked);
    // The reference is computed here the slow way: composed forms are compared first, and the
    // bytes as written decide only between paths whose composed forms are equal.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        const std::string x = UnicodeText::nfc(a), y = UnicodeText::nfc(b);
        return x != y ? x < y : a < b;
    });
    std::vector<std::string> sorted;
    for (const JunkScanTarget& target : run.sortedTargets()) sorted.push_back(target.url().path);
    EXPECT_EQ(sorted, paths);
    std::vector<std::string> taken;
    // sortedTargets left the table filled, so the same order can be taken once more; taking
    // empties it, which the last check confirms.
    for (const JunkScanTarget& target : run.takeSortedTargets()) taken.push_back(target.url().path);
    EXPECT_EQ(taken, paths);
    EXPECT_TRUE(run.takeSortedTargets().empty());
}

TEST(DiscoveryOwnersTest, TargetsMergeIntoTheFirstRecorded) {
    BareHome home;
    home.dir("Library/Caches/Vendor");
    // Only these two categories are selected, which is why the user target below is not recorded
    // although its folder exists.
    auto run = home.run({JunkCategory::browser, JunkCategory::applications});
    const FileURL vendor = home.url("Library/Caches/Vendor");
    // No identity is passed here, so the location is checked, found missing and left out without a
    // coverage entry.
    run.insertDiscoveredTarget(
        JunkScanTarget(home.url("Library/Caches/Missing"), JunkCategory::browser, "M", {}, {}, "e", {}, false));
    run.insertDiscoveredTarget(JunkScanTarget(vendor, JunkCategory::user, "U", {}, {}, "e", {}, false));
    EXPECT_TRUE(run.sortedTargets().empty());
    EXPECT_TRUE(run.coverage().empty());

    run.insertDiscoveredTarget(
        JunkScanTarget(vendor, JunkCategory::browser, "First", {"org.a"}, {"a"}, "first", {}, false));
    // The same location again, with every descriptive field different, so that each check below
    // shows which of the two values won or how they were joined.
    run.insertDiscoveredTarget(
        JunkScanTarget(vendor, JunkCategory::applications, "Second", {"org.b"}, {"b"}, "second", "Careful.", true));
    const auto targets = run.sortedTargets();
    ASSERT_EQ(targets.size(), 1u);
    const JunkScanTarget& merged = targets[0];
    // Category and evidence stay with the first target. Owners and processes are united, and the
    // owner text is made anew from the united identifiers, replacing both First and Second. The
    // guidance comes from the second, as the first had none.
    EXPECT_EQ(merged.category(), JunkCategory::browser);
    EXPECT_EQ(merged.evidence(), "first");
    EXPECT_EQ(merged.owner(), "org.a, org.b");
    EXPECT_EQ(merged.ownerBundleIDs(), (std::set<std::string>{"org.a", "org.b"}));
    EXPECT_EQ(merged.processes(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(merged.guidance(), "Careful.");
    EXPECT_TRUE(merged.cacheDomain());
}

TEST(KnownLocationWalkTest, SplitsAroundKnownLocations) {
    BareHome home;
    home.file("Library/Caches/V/B/C/x");
    home.file("Library/Caches/V/B/other/x");
    home.file("Library/Caches/V/side/x");
    home.file("Library/Caches/V/com.example.tool/x");
    home.file("Library/Caches/Skipped/x");
    home.file("Library/Caches/Self/x");
    home.file("Library/Caches/W/x");  // only siblings that start with its name are known
    home.file("Library/Caches/U/deep/x");
    home.file("Library/Caches/U/other/x");
    auto run = home.run(testing::allJunkCategories(), {}, {"com.example.tool"});
    KnownLocationWalk walk(run, {"cache evidence", "log evidence"});
    // Recorded before the walk, as a rule would do it. The walk has to open V and V/B to get
    // around this place and must leave the target as it is, which the owner text checks later.
    run.insertDiscoveredTarget(JunkScanTarget(home.url("Library/Caches/V/B/C"), JunkCategory::browser, "Rule owner", {},
                                              {}, "rule", {}, true));
    // W-x and W.y/z share only the letters of W, so W must stay whole. U-a sorts before U/deep, so
    // the search for a boundary beneath U has to go on past the sibling. Self is known under
    // exactly its own path and therefore becomes a target itself.
    walk.setKnownLocations({home.path("Library/Caches/V/B/C"), home.path("Library/Caches/Self"),
                            home.path("Library/Caches/W-x"), home.path("Library/Caches/W.y/z"),
                            home.path("Library/Caches/U-a"), home.path("Library/Caches/U/deep")});
    walk.setSkipPaths({home.path("Library/Caches/Skipped")});
    for (const char* name : {"V", "Skipped", "Self", "W", "U"})
        walk.discoverAroundKnownLocations(home.url(std::string("Library/Caches/") + name), JunkCategory::applications,
                                          {}, std::nullopt, true, 0);
    const auto targets = run.sortedTargets();
    const auto found = byPath(targets, home.path("Library/Caches/"));
    std::vector<std::string> paths;
    for (const auto& [path, target] : found) paths.push_back(path);
    // V and U are absent as they were split: their entries stand in their place. Skipped is absent
    // altogether.
    EXPECT_EQ(paths, (std::vector<std::string>{"Self", "U/deep", "U/other", "V/B/C", "V/B/other", "V/com.example.tool",
                                               "V/side", "W"}));
    EXPECT_EQ(found.at("V/B/C")->owner(), "Rule owner");
    EXPECT_EQ(found.at("V/side")->owner(), "side \u2014 owner unidentified");
    EXPECT_EQ(found.at("V/side")->evidence(), "cache evidence");
    // The walk was given no owners, so this identifier comes from the folder's name, matched with
    // the installed identifiers.
    EXPECT_EQ(found.at("V/com.example.tool")->ownerBundleIDs(), std::set<std::string>{"com.example.tool"});
    // A skipped folder must not even be listed, and listing it would have shown up in the
    // progress.
    EXPECT_EQ(std::count(home.progress.begin(), home.progress.end(), home.path("Library/Caches/Skipped")), 0);
}

TEST(KnownLocationWalkTest, DepthLimitAndPromotion) {
    BareHome home;
    std::string deep = "Library/Caches/D";
    // The known location lies at level 17. The walk starts with D at depth 0, so l15 is at depth
    // 15 and still listed, while l16 is at depth 16, past the limit, with the known location still
    // beneath it.
    for (int level = 1; level <= 17; ++level) deep += "/l" + std::to_string(level);
    home.file(deep + "/x");
    home.dir("Library/Caches/com.google.Chrome");
    home.dir("Library/Caches/com.tinyspeck.slackmacgap");
    auto run = home.run(testing::allJunkCategories(), {}, {"com.google.Chrome", "com.tinyspeck.slackmacgap"});
    KnownLocationWalk walk(run, {"cache evidence", "log evidence"});
    walk.setKnownLocations({home.path(deep)});
    walk.discoverAroundKnownLocations(home.url("Library/Caches/D"), JunkCategory::applications, {}, std::nullopt, true,
                                      0);
    // Each folder holds nothing but the next one, so splitting around the known location leaves
    // nothing beside it to record.
    EXPECT_TRUE(run.sortedTargets().empty());
    const auto coverage = entries(run.coverage(), home.path(""));
    // Cutting at the last slash takes off l17 and leaves l16, the folder where the walk gave up.
    EXPECT_EQ(coverage.back(), (std::pair<std::string, std::string>{
                                   deep.substr(0, deep.rfind('/')),
                                   "partial: Known-location boundary exceeds the discovery depth limit."}));

    // Both folders are walked as applications with no owners passed in. Their names supply the
    // owners, and only an owner with a browser, editor or developer rule changes the category.
    for (const char* name : {"com.google.Chrome", "com.tinyspeck.slackmacgap"})
        walk.discoverAroundKnownLocations(home.url(std::string("Library/Caches/") + name), JunkCategory::applications,
                                          {}, std::nullopt, true, 0);
    const auto targets = run.sortedTargets();
    const auto found = byPath(targets, home.path("Library/Caches/"));
    EXPECT_EQ(found.at("com.google.Chrome")->category(), JunkCategory::browser);
    EXPECT_EQ(found.at("com.tinyspeck.slackmacgap")->category(), JunkCategory::applications);  // only app rules
}

TEST(LogDiscoveryTest, FilesFoldersAndReportFolders) {
    BareHome home;
    home.applications = {testing::installedApp(FileURL("/Applications/Tool.app", true), "Tool", "com.example.tool")};
    home.file("Library/Logs/com.example.tool/a/b/deep.LOG");
    // The extension here is 1, not log, so a rotated log counts as unrecognised and is reported,
    // not offered.
    home.file("Library/Logs/com.example.tool/session.log.1");
    home.file("Library/Logs/Tool/run.diag");
    home.file("Library/Logs/Loose/README");
    home.file("Library/Logs/Loose/Tool.log");
    std::string deep = "Library/Logs/Deep";
    // Seventeen levels once more, this time with a log at the bottom that must not be reached:
    // Deep is at depth 0 and l16 is the first folder past the limit.
    for (int level = 1; level <= 17; ++level) deep += "/l" + std::to_string(level);
    home.file(deep + "/x.log");
    home.file("Library/Logs/DiagnosticReports/a.ips");
    home.file("Library/Logs/DiagnosticReports/b.txt");
    // Among the report folder's subfolders only Retired is looked into, and only for the files
    // directly in it. Neither Folder may yield a target or a coverage entry.
    home.file("Library/Logs/DiagnosticReports/Folder/c.ips");
    home.file("Library/Logs/DiagnosticReports/Retired/d.spin");
    home.file("Library/Logs/DiagnosticReports/Retired/Folder/e.ips");
    home.file("Library/Logs/Code/x.log");  // a rule's location: left to its rule
    // The next four names probe how the extension is read: a name that is only an ending, one with
    // nothing after its dot, a non-ASCII name with mixed case, and plain upper case.
    home.file("Library/Logs/Loose/.log");
    home.file("Library/Logs/Loose/trailing.");
    home.file("Library/Logs/Loose/Caf\u00e9.LoG");
    home.file("Library/Logs/Loose/x.CRASH");
    const JunkDiscoveryResult result = home.discover({JunkCategory::user, JunkCategory::system});
    const auto found = byPath(result.targets, home.path("Library/Logs/"));
    std::vector<std::string> paths;
    for (const auto& [path, target] : found) paths.push_back(path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Code", "DiagnosticReports/Retired/d.spin", "DiagnosticReports/a.ips",
                                               "Loose/Caf\u00e9.LoG", "Loose/Tool.log", "Loose/x.CRASH",
                                               "Tool/run.diag", "com.example.tool/a/b/deep.LOG"}));
    // The file's own name says nothing about its owner; it is inherited from the top folder
    // through a and b. For Tool.log below, the folder says nothing and the file name decides.
    EXPECT_EQ(found.at("com.example.tool/a/b/deep.LOG")->owner(), "Tool");
    EXPECT_EQ(found.at("Tool/run.diag")->owner(), "Tool");
    EXPECT_EQ(found.at("Loose/Tool.log")->owner(), "Tool");
    // Files in the report folder are recorded as system, those in the ordinary log folders as
    // user.
    EXPECT_EQ(found.at("DiagnosticReports/a.ips")->category(), JunkCategory::system);
    EXPECT_EQ(found.at("DiagnosticReports/a.ips")->owner(), "a.ips \u2014 owner unidentified");
    EXPECT_EQ(found.at("Tool/run.diag")->category(), JunkCategory::user);
    EXPECT_EQ(found.at("Tool/run.diag")->evidence(),
              "The standard application log directory contains diagnostic history. Removing selected logs loses "
              "troubleshooting information.");
    const auto coverage = entries(result.coverage, home.path("Library/Logs/"));
    // Asks for exactly one such entry, so a file reported twice fails as well.
    auto has = [&](const std::string& path, const std::string& entry) {
        return std::count(coverage.begin(), coverage.end(), std::pair{path, entry}) == 1;
    };
    const std::string kept = "unsupported: Unrecognized file in a log directory was preserved.";
    EXPECT_TRUE(has("com.example.tool/session.log.1", kept));
    EXPECT_TRUE(has("Loose/README", kept));
    EXPECT_TRUE(has("Loose/.log", kept));
    EXPECT_TRUE(has("Loose/trailing.", kept));
    EXPECT_TRUE(has("DiagnosticReports/b.txt", kept));
    // Library/Logs/ has 13 characters. Starting there and taking 13 fewer than the position of the
    // last slash gives the path from Deep down to l16, relative like the entries.
    EXPECT_TRUE(has(deep.substr(std::string("Library/Logs/").size(), deep.rfind('/') - 13),
                    "partial: Log discovery reached its directory-depth limit."));
    for (const auto& [path, entry] : coverage) {
        EXPECT_FALSE(path.starts_with("DiagnosticReports/Folder")) << path;
        EXPECT_FALSE(path.starts_with("DiagnosticReports/Retired/Folder")) << path;
        EXPECT_FALSE(path.starts_with("Code/")) << path;
    }
}

TEST(LogDiscoveryTest, ALongListingReadOnWorkersAgreesWithOneReadAtATime) {
    BareHome home;
    // Multiples of 7 get .txt, which makes 86 of the 600 (0, 7, up to 595). Of the rest, multiples
    // of 5 get .LOG, so both cases of the ending occur.
    for (int i = 0; i < 600; ++i)
        home.file("Library/Logs/app-" + std::to_string(i) + (i % 7 == 0 ? ".txt" : i % 5 == 0 ? ".LOG" : ".log"));
    home.file("Library/Logs/Folder/inner.log");
    home.file("Library/Logs/DiagnosticReports/a.ips");
    // The link has a log's name and leads to a real log, yet it must be reported as not followed.
    // The pipe also has a recognised ending, so only its type can keep it out.
    ASSERT_EQ(::symlink("app-1.log", home.path("Library/Logs/link.log").c_str()), 0);
    ASSERT_EQ(::mkfifo(home.path("Library/Logs/pipe.log").c_str(), 0600), 0);
    // One excluded file within the long listing, app-12.log, which would otherwise be a target,
    // and one excluded folder with a log inside.
    const std::vector<std::string> exclusions = {home.path("Library/Logs/app-12.log"),
                                                 home.path("Library/Logs/Folder")};
    const std::set<JunkCategory> logs = {JunkCategory::user, JunkCategory::system};
    const JunkDiscoveryResult shared = home.discover(logs, false, exclusions);
    // A stand-in for the identity reads keeps every read on the scan's own thread.
    home.context.readIdentity = [](const FileURL& url) { return FileIdentity::read(url); };
    const JunkDiscoveryResult alone = home.discover(logs, false, exclusions);
    const auto summary = [](const std::vector<JunkScanTarget>& targets) {
        std::vector<std::string> lines;
        for (const JunkScanTarget& target : targets)
            lines.push_back(target.url().path + " | " + target.owner() + " | " +
                            std::string(rawValue(target.category())));
        return lines;
    };
    // Vectors are compared, so the order has to agree too, not just the contents. Entries recorded
    // as the workers happen to finish would fail here.
    EXPECT_EQ(summary(shared.targets), summary(alone.targets));
    EXPECT_EQ(entries(shared.coverage, ""), entries(alone.coverage, ""));
    // 600 files less 86 .txt files and the excluded one, plus a.ips from the report folder, gives
    // 514. The link, the pipe and Folder/inner.log add nothing.
    EXPECT_EQ(shared.targets.size(), 600u - 86u - 1u + 1u);  // no .txt, not the excluded one, the report
    const auto coverage = entries(shared.coverage, home.path("Library/Logs/"));
    EXPECT_EQ(
        std::count(coverage.begin(), coverage.end(), std::pair<std::string, std::string>{"pipe.log", notFollowed}), 1);
    EXPECT_EQ(
        std::count(coverage.begin(), coverage.end(), std::pair<std::string, std::string>{"link.log", notFollowed}), 1);
}

TEST(JunkDiscoveryTest, MissingStandardFoldersAndNoCategories) {
    BareHome home;
    const JunkDiscoveryResult bare = home.discover();
    EXPECT_TRUE(bare.targets.empty());
    // In an empty home only the caches and logs folders are reported as unavailable. The other
    // places discovery looks for are passed over without an entry when they are missing.
    EXPECT_EQ(entries(bare.coverage, home.path("")),
              (std::vector<std::pair<std::string, std::string>>{{"Library/Caches", unreadable},
                                                                {"Library/Logs", unreadable}}));

    home.dir("Library/Containers/app/Data/Library/Caches");
    home.dir("Library/Group Containers/group/Library/Caches");
    home.file("Library/Caches/Thing/x");
    // With no category selected nothing may become a target, but the broad folders and the
    // container caches are still visited and leave coverage entries.
    const JunkDiscoveryResult none = home.discover({});
    EXPECT_TRUE(none.targets.empty());
    std::set<std::string> listed;
    // Only the paths are collected: whatever state an entry has, it shows that discovery dealt
    // with the folder.
    for (const auto& [path, entry] : entries(none.coverage, home.path(""))) listed.insert(path);
    for (const char* folder :
         {"Library/Containers", "Library/Group Containers", "Library/Caches",
          "Library/Containers/app/Data/Library/Caches", "Library/Group Containers/group/Library/Caches"})
        EXPECT_TRUE(listed.contains(folder)) << folder;
}

TEST(JunkDiscoveryTest, RuleProfileElectronAndXcodeTargets) {
    BareHome home;
    home.dir("Library/Caches/Google/Chrome");
    home.dir("Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache");
    home.dir("Library/Application Support/Code/Cache");
    const std::string chrome = "Library/Application Support/Google/Chrome/";
    // The accepted names are Default, Profile with a number and Guest Profile. System Profile and
    // the lower-case spelling are there to be refused, so the match must respect case.
    for (const char* profile : {"Default", "Profile 1", "Profile 12", "Guest Profile", "System Profile", "profile 2"})
        home.dir(chrome + profile + "/Cache");
    // This browser keeps a cache directly in its folder as well as in a profile, and both have to
    // be found.
    home.dir("Library/Application Support/com.operasoftware.OperaGX/Cache");
    home.dir("Library/Application Support/com.operasoftware.OperaGX/Default/Cache");
    // The framework folder inside the bundle is what marks the application as an Electron one. The
    // support folders below follow from its display name, its bundle file name and its identifier.
    const std::string bundle = home.tree.dir("Apps/Chat.app/Contents/Frameworks/Electron Framework.framework");
    home.applications = {
        testing::installedApp(FileURL(home.tree.path("Apps/Chat.app"), true), "Chat Desktop", "com.example.chat")};
    for (const char* name : {"Chat Desktop", "Chat", "com.example.chat"})
        home.dir(std::string("Library/Application Support/") + name + "/GPUCache");
    home.dir("Library/Developer/Xcode/DerivedData/App-abc");
    home.dir("Library/Caches/B");
    home.dir("Library/Caches/a");

    const JunkDiscoveryResult result = home.discover();
    const auto found = byPath(result.targets, home.path(""));
    EXPECT_TRUE(found.at("Library/Caches/Google/Chrome")->cacheDomain());
    // The second half is taken from the rule table, so rewording the rule's effect does not break
    // this test, while changing the fixed opening does.
    EXPECT_EQ(found.at("Library/Caches/Google/Chrome")->evidence(),
              "Documented default location. " + JunkRules::exact("Library/Caches/Google/Chrome")->effect);
    EXPECT_TRUE(found.at("Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache")->cacheDomain());
    // A rule's target is not in the cache domain merely because its folder is named Cache: this
    // one lies under Application Support, the two above in Library/Caches folders.
    EXPECT_FALSE(found.at("Library/Application Support/Code/Cache")->cacheDomain());
    for (const char* profile : {"Default", "Profile 1", "Profile 12", "Guest Profile"})
        EXPECT_TRUE(found.contains(chrome + profile + "/Cache")) << profile;
    EXPECT_FALSE(found.contains(chrome + "System Profile/Cache"));
    EXPECT_FALSE(found.contains(chrome + "profile 2/Cache"));
    EXPECT_TRUE(found.contains("Library/Application Support/com.operasoftware.OperaGX/Cache"));
    EXPECT_TRUE(found.contains("Library/Application Support/com.operasoftware.OperaGX/Default/Cache"));
    for (const char* name : {"Chat Desktop", "Chat", "com.example.chat"}) {
        const JunkScanTarget* target = found.at(std::string("Library/Application Support/") + name + "/GPUCache");
        // Whichever of the three names the folder has, the owner reads the same, for the text
        // comes from the application and not from the folder.
        EXPECT_EQ(target->owner(), "Chat Desktop");
        EXPECT_EQ(target->ownerBundleIDs(), std::set<std::string>{"com.example.chat"});
    }
    const JunkScanTarget* derived = found.at("Library/Developer/Xcode/DerivedData/App-abc");
    EXPECT_EQ(derived->owner(), "Xcode build output");
    EXPECT_EQ(derived->processes().size(), 4u);
    // Plain string order: upper case first.
    std::vector<std::string> order;
    for (const JunkScanTarget& t : result.targets) order.push_back(t.url().path);
    EXPECT_LT(std::find(order.begin(), order.end(), home.path("Library/Caches/B")),
              std::find(order.begin(), order.end(), home.path("Library/Caches/a")));
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    // Without browser, a browser rule's folder is neither offered as an app's nor walked.
    const JunkDiscoveryResult noBrowser = home.discover({JunkCategory::applications});
    for (const JunkScanTarget& t : noBrowser.targets)
        EXPECT_FALSE(t.url().path.starts_with(home.path("Library/Caches/Google/Chrome"))) << t.url().path;
    for (const ScanCoverage& entry : noBrowser.coverage)
        EXPECT_NE(entry.url.path, home.path("Library/Caches/Google/Chrome"));
}

TEST(JunkDiscoveryTest, MacWideCachesOnlyForTheAccountsOwnHome) {
    BareHome home;
    home.dir("Library/Caches");
    const JunkDiscoveryResult custom = home.discover(testing::allJunkCategories(), true);
    // The system locations were asked for, but the scratch home is not the account's own, so one
    // entry on the home itself replaces that search. Its path stays whole here, because entries()
    // cuts only paths beneath the home.
    EXPECT_EQ(entries(custom.coverage, home.path("")).back(),
              (std::pair<std::string, std::string>{
                  home.home().path,
                  "unsupported: Global and Darwin cache discovery is disabled for a fixture or custom home."}));
    EXPECT_EQ(std::count_if(custom.coverage.begin(), custom.coverage.end(),
                            [](const ScanCoverage& e) { return e.state == CoverageState::unsupported; }),
              1);
    // Without the request there is no such entry: what remains is one for the existing caches
    // folder and one for the missing logs folder.
    EXPECT_EQ(entries(home.discover(testing::allJunkCategories(), false).coverage, home.path("")).size(), 2u);

    // The account's home: the system library's caches are walked, its own review's caches left to it.
    home.context.accountHome = home.home();
    // A scratch folder takes the place of the system library, so the test never depends on the
    // machine's own caches.
    home.context.systemLibrary = FileURL(home.tree.dir("SystemLibrary"), true);
    home.tree.file("SystemLibrary/Caches/com.vendor.cache/x");
    home.tree.file("SystemLibrary/Caches/com.apple.thing/x");
    home.tree.file("SystemLibrary/Caches/org.other.user/x");
    // Giving a folder to another account takes root; without it this assertion ends the test.
    ASSERT_EQ(::chown(home.tree.path("SystemLibrary/Caches/org.other.user").c_str(), 4242, 4242), 0);
    const JunkDiscoveryResult own = home.discover({JunkCategory::system}, true);
    std::set<std::string> names;
    for (const JunkScanTarget& target : own.targets) {
        names.insert(target.url().lastPathComponent());
        EXPECT_EQ(target.category(), JunkCategory::system);
        EXPECT_TRUE(target.cacheDomain());
    }
    // com.vendor.cache is missing from the expected names, as it is left to the other review. The
    // folder that belongs to another account is still listed.
    EXPECT_EQ(names, (std::set<std::string>{"com.apple.thing", "org.other.user"}));
}

TEST(JunkDiscoveryTest, CancellationEndsDiscoveryWithNothing) {
    // The fixture's rule folders are used here, unlike in the other tests, because discovery must
    // make at least forty identity reads. With fewer, the stop would never be requested and the
    // test would fail.
    DiscoveryHome home;
    std::stop_source stop;
    home.context.stop = stop.get_token();
    int listed = 0;
    JunkScanContext& context = home.context;
    context.readIdentity = [&](const FileURL& url) {
        // Counts identity reads, not listings. The stop comes from within the fortieth, so it
        // falls in the middle of discovery, which must then throw and not return what it has found
        // so far.
        if (++listed == 40) stop.request_stop();
        return FileIdentity::read(url);
    };
    EXPECT_THROW(home.discover(), CancellationError);
}

}  // namespace
}  // namespace sorvel
