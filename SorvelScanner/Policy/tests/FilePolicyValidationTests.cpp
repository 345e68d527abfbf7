// The refusal rules in the order they are applied, one table: every case names its rule and the exact text; and
// the place entries below one folder share, against the full check of each.
#include "SorvelScanner/Policy/DescendantPlaces.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Policy/SiblingPlaces.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::ReviewTree;

constexpr uint32_t me = 501;
const std::string home = "/Users/u";

const std::string backupText = "Ownership, file type, or filesystem flags prevent removing this copy.";
const std::string savedText =
    "Saved sessions, offline website data and recovery history are retained inside cache locations.";
const std::string adobeText =
    "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.";
const std::string inspectionText =
    "This is managed or custom storage identified for inspection only. Use its owning application.";
const std::string relocationText = "Relocation backups can only be retired after explicit testing in Move to SSD.";
const std::string protectedText = "Protected system, shared, or home location.";
const std::string componentText = "Shared, cloud-managed, container, or protected content is inspection-only.";
const std::string sharedText =
    "Shared application storage, recovery records or managed components are inspection-only.";
const std::string managedText =
    "Managed runtimes, worktrees, models and virtual machines are inspection-only; use the owning tool.";
const std::string excludedText = "This location is excluded in Settings.";
const std::string ownerText =
    "This item belongs to another user or a system installer. Sorvel cannot remove it with your current permissions.";
const std::string unsupportedText = "Protected filesystem flags or an unsupported file type prevent removal.";
const std::string hardLinkText = "Hard-linked files are inspection-only; their space is shared.";
const std::string keeperText = "This selection contains a required duplicate keeper.";
const std::string passes = "passes";

FileIdentity entry(mode_t type, uint32_t owner = me, uint32_t links = 1, uint32_t flags = 0) {
    FileIdentity identity;
    identity.mode = static_cast<uint16_t>(type | 0644);
    identity.owner = owner;
    identity.links = links;
    identity.flags = flags;
    return identity;
}
const FileIdentity file = entry(S_IFREG);
const FileIdentity folder = entry(S_IFDIR);
const FileIdentity link = entry(S_IFLNK);

struct Case {
    std::string rule;
    std::string path;
    FileIdentity identity;
    std::string expected;
    std::function<void(FilePolicy&)> setup = {};
};

std::string verdict(const FilePolicy& policy, const std::string& path, const FileIdentity& identity) {
    try {
        policy.validate(FileURL(path), identity);
    } catch (const ReviewFailure& failure) {
        return failure.reason();
    }
    return passes;
}

class FilePolicyValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CACHE_HOME"})
            if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        ::setenv("HOME", home.c_str(), 1);  // the policy's home is the current user's: system caches count
        ::unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        ::unsetenv("XDG_CACHE_HOME");
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(FilePolicyValidationTest, RulesInOrder) {
    // Real places for the rules that look at the disk: an Adobe bundle, a recognised developer root.
    ReviewTree tree;
    tree.file("Adobe Photoshop.app/Contents/Info.plist", testing::infoPlist("com.adobe.Photoshop"));
    tree.file("Other.app/Contents/Info.plist", testing::infoPlist("COM.ADOBE.lookalike"));
    tree.file("Broken.app/Contents/Info.plist", "not a property list");
    tree.folder("project/build");
    tree.folder("project/sources");
    const std::string build = tree / "project/build";
    auto developer = [&](FilePolicy& p) {
        p.setDeveloperRecognizer([&](const FileURL& url, const FileURL&) -> std::optional<DeveloperRecognition> {
            if (url.path == build) return DeveloperRecognition{true};
            if (url.path == tree / "project/sources") return DeveloperRecognition{false};
            return std::nullopt;
        });
        p.setDeveloperRoots({build, tree / "project/sources"});
    };
    const std::string caches = home + "/Library/Caches";
    auto offer = [](std::vector<std::string> roots) {
        return [roots](FilePolicy& p) { p.setCleanupCacheRoots(roots); };
    };
    const std::string app = "/Applications/Old.app";
    auto uninstall = [&](std::optional<uint32_t> access) {
        return [=](FilePolicy& p) {
            p.applicationBundleRoot = FileURL(app, true);
            if (access) p.protectedBundleAccess = ProtectedBundleAccess{*access};
        };
    };
    // Image-based systems keep homes under /var, a platform root.
    auto varHome = [](FilePolicy& p) { p.setHome(FileURL("/var/home/u", true)); };
    const std::string junk = "/Library/LaunchAgents/com.x.agent.plist";
    auto systemJunk = [&](FilePolicy& p) {
        p.systemJunkRoot = FileURL(junk);
        p.systemJunkAccess = ProtectedBundleAccess{me};
        p.systemJunkClassifier = [](const FileURL&, const FileURL& library) { return library.path == "/Library"; };
    };
    const std::string safari = home + "/Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache";

    const std::vector<Case> cases = {
        // Authorised relocation backups answer for themselves.
        {"1 backup", home + "/Library/App.sorvel-backup-1/x", file, passes,
         [&](FilePolicy& p) { p.setAuthorizedBackups({home + "/Library/App.sorvel-backup-1"}); }},
        {"1 backup immutable", home + "/Library/App.sorvel-backup-1/x", entry(S_IFREG, me, 1, 0x2), backupText,
         [&](FilePolicy& p) { p.setAuthorizedBackups({home + "/Library/App.sorvel-backup-1"}); }},
        {"1 backup of root", "/Library/App.sorvel-backup-1", entry(S_IFDIR, 0), backupText,
         [&](FilePolicy& p) { p.setAuthorizedBackups({"/Library/App.sorvel-backup-1"}); }},
        // Saved data inside offered caches.
        {"3 saved data", caches + "/com.x/Service Worker/CacheStorage", folder, savedText, offer({caches + "/com.x"})},
        {"3 plain cache", caches + "/com.x/fsCachedData", folder, passes, offer({caches + "/com.x"})},
        // Adobe applications, wherever a path runs through one.
        {"4 adobe", tree / "Adobe Photoshop.app/Contents/Resources", folder, adobeText},
        {"4 adobe bundle", tree / "Adobe Photoshop.app", folder, adobeText},
        {"4 capitals are not adobe", tree / "Other.app/Contents", folder, passes},
        {"4 unreadable plist", tree / "Broken.app/Contents", folder, passes},
        // Inspection-only storage; a developer root recognised inside it lifts it.
        {"5 inspection", home + "/Storage/x", file, inspectionText,
         [&](FilePolicy& p) { p.inspectionOnlyRoots = {home + "/Storage"}; }},
        {"5 lifted", build + "/out.o", file, passes,
         [&](FilePolicy& p) {
             developer(p);
             p.inspectionOnlyRoots = {tree / "project"};
         }},
        {"5 not lifted for a root that allows no links", tree / "project/sources/a.c", file, inspectionText,
         [&](FilePolicy& p) {
             p.inspectionOnlyRoots = {tree / "project"};
             developer(p);
             p.setDeveloperRoots({});
         }},
        // Relocation backups.
        {"6 backup marker", home + "/Downloads/App.Sorvel-Backup-2024/x", file, relocationText},
        {"6 former marker", home + "/Downloads/x.quenlow-backup-1", file, relocationText},
        // Protected places: the home itself meets this rule before the personal one.
        {"7a root", "/", folder, protectedText},
        {"7b home", home, folder, protectedText},
        {"7c users", "/Users", folder, protectedText},
        {"7c applications", "/Applications", folder, protectedText},
        {"7d home library", home + "/Library", folder, protectedText},
        {"7e system", "/System/Library/x", file, protectedText},
        {"7e library cache", "/Library/Caches/com.x", folder, protectedText},
        {"7e offered system cache", "/Library/Caches/com.x", folder, passes, offer({"/Library/Caches"})},
        {"7e offered for another home", "/Library/Caches/com.x", folder, protectedText,
         [&](FilePolicy& p) {
             p.setHome(FileURL("/Users/other", true));
             p.setCleanupCacheRoots({"/Library/Caches"});
         }},
        {"7e shared", "/Users/Shared/x", file, protectedText},
        {"7e etc", "/etc/hosts", file, protectedText},
        {"7e var", "/var/tmp/x", file, protectedText},
        {"7e boot", "/boot/vmlinuz", file, protectedText},
        {"7e proc", "/proc/1", folder, protectedText},
        {"7e run", "/run/user/501/x", file, protectedText},
        {"7e lib", "/lib64/ld.so", file, protectedText},
        {"7e libexec", "/libexec/x", file, protectedText},
        {"7e snap", "/snap/core", folder, protectedText},
        {"7e root's home", "/root/x", file, protectedText},
        {"7e inside a home under /var", "/var/home/u/Downloads/x", file, passes, varHome},
        {"7b a home under /var itself", "/var/home/u", folder, protectedText, varHome},
        {"7e the folder holding that home", "/var/home", folder, protectedText, varHome},
        {"7e /var beside that home", "/var/tmp/x", file, protectedText, varHome},
        {"7e another home there", "/var/home/v/x", file, protectedText, varHome},
        {"7e a home named like it", "/var/home/u2/x", file, protectedText, varHome},
        {"7e removable drive", "/run/media/u/Disk/x", file, passes},
        {"7c run media", "/run/media", folder, protectedText},
        {"7c home parent", "/home", folder, protectedText},
        {"7c another home's file", "/home/v/x", file, passes},
        {"7c media", "/media", folder, protectedText},
        {"7c mnt", "/mnt", folder, protectedText},
        {"7f volumes", "/Volumes", folder, protectedText},
        {"7 case kept", "/users", folder, passes},
        // Personal places.
        {"8 standard folder", home + "/Documents", folder,
         "Documents is a standard folder and is protected. Choose the individual items inside it instead."},
        {"8 data", home + "/.ssh/id_rsa", file, "Passwords, keys, mail, messages and browser data are protected."},
        {"8 platform data", home + "/.local/share/keyrings/login.keyring", file,
         "Passwords, keys, mail, messages and browser data are protected."},
        {"8 photo library", home + "/Pictures/Photos Library.photoslibrary/db", file,
         "Photo libraries are protected. Manage them in Photos."},
        {"8 profile", home + "/.config/google-chrome/Default/History", file,
         "Google Chrome profile data (history, passwords, cookies and sessions) is protected."},
        // Protected components and the home trash.
        {"9 group containers", home + "/Library/Group Containers/x", file, componentText},
        {"9 container cache not offered", home + "/Library/Containers/com.x/Data/Library/Caches/a", file,
         componentText},
        {"9 container cache offered", home + "/Library/Containers/com.x/Data/Library/Caches/a", file, passes,
         offer({home + "/Library/Containers/com.x/Data/Library/Caches"})},
        {"9 safari cache", safari + "/x", file, passes},
        {"9 trashes any case", "/Volumes/Disk/.TRASHES/501", folder, componentText},
        {"9 home trash", home + "/.local/share/Trash/files/x", file, componentText},
        {"9 volume trash", "/run/media/u/Disk/.Trash-1000/files/x", file, componentText},
        {"9 docker image", home + "/Docker.raw", file, componentText},
        {"9 after a non-ASCII name", home + "/Caf\u00e9/GROUP CONTAINERS/x", file, componentText},
        // Shared application storage (not inside offered caches).
        {"10 adobe support", home + "/Library/Application Support/Adobe/x", file, sharedText},
        {"10 prefix only", home + "/Library/Application Support/adobe2/x", file, passes},
        {"10 non-ASCII path", home + "/Caf\u00e9/Library/Application Support/Adobe/x", file, sharedText},
        {"10 models", home + "/.cache/huggingface/hub/x", file, sharedText},
        {"10 the fragment ends the path", home + "/.cache/huggingface", folder, sharedText},
        {"10 models offered", home + "/.cache/huggingface/hub/x", file, passes, offer({home + "/.cache/huggingface"})},
        // Managed runtimes (not inside offered caches).
        {"11 venv", home + "/code/.venv/lib/x", file, managedText},
        {"11 capitals", home + "/code/DOCKER/x", file, managedText},
        // The Kelvin sign lower-cases to an ASCII "k".
        {"11 non-ASCII capitals", home + "/\u00c9t\u00e9/DOC\u212aER/x", file, managedText},
        {"11 offered cache", caches + "/com.x/venv/x", file, passes, offer({caches + "/com.x"})},
        // Virtual machines and disk images, always.
        {"12 disk image", home + "/Downloads/disk.VMDK", file, managedText},
        {"12 offered cache", caches + "/com.x/vm.qcow2", file, managedText, offer({caches + "/com.x"})},
        // Exclusions.
        {"13 excluded", home + "/Projects/x", file, excludedText,
         [&](FilePolicy& p) { p.setExclusions({home + "/Projects"}); }},
        {"13 case kept", home + "/projects/x", file, passes,
         [&](FilePolicy& p) { p.setExclusions({home + "/Projects"}); }},
        // Owner.
        {"14 other owner", home + "/Downloads/x", entry(S_IFREG, 0), ownerText},
        {"14 root inside a protected bundle", app + "/Contents/x", entry(S_IFREG, 0), passes, uninstall(777)},
        {"14 access user inside the bundle", app + "/Contents/x", entry(S_IFREG, 777), passes, uninstall(777)},
        {"14 third user inside the bundle", app + "/Contents/x", entry(S_IFREG, 778), ownerText, uninstall(777)},
        {"14 root without access", app + "/Contents/x", entry(S_IFREG, 0), ownerText, uninstall(std::nullopt)},
        {"14 root inside system junk", junk, entry(S_IFREG, 0), passes, systemJunk},
        // File type.
        {"15 link", home + "/Downloads/link", link, unsupportedText},
        {"15 link inside the bundle", app + "/Contents/Frameworks/Current", link, passes, uninstall(std::nullopt)},
        {"15 link in developer output", build + "/link", link, passes, developer},
        {"15 link as the junk root", junk, link, unsupportedText, systemJunk},
        {"15 fifo", home + "/Downloads/pipe", entry(S_IFIFO), unsupportedText},
        {"15 socket", home + "/Downloads/socket", entry(S_IFSOCK), unsupportedText},
        // Flags.
        {"16 immutable", home + "/Downloads/x", entry(S_IFREG, me, 1, 0x2), unsupportedText},
        {"16 append only", home + "/Downloads/x", entry(S_IFREG, me, 1, 0x4), unsupportedText},
        {"16 compressed", home + "/Downloads/x", entry(S_IFREG, me, 1, 0x20), unsupportedText},
        {"16 compressed in an offered cache", caches + "/com.x/data", entry(S_IFREG, me, 1, 0x20), passes,
         offer({caches + "/com.x"})},
        {"16 immutable in an offered cache", caches + "/com.x/data", entry(S_IFREG, me, 1, 0x2), unsupportedText,
         offer({caches + "/com.x"})},
        // Hard links.
        {"17 hard link", home + "/Documents/x", entry(S_IFREG, me, 2), hardLinkText},
        {"17 hard link in developer output", build + "/x.o", entry(S_IFREG, me, 2), passes, developer},
        {"17 hard link in a root without links", tree / "project/sources/x", entry(S_IFREG, me, 2), hardLinkText,
         developer},
        {"17 folder links", home + "/Documents/d", entry(S_IFDIR, me, 5), passes},
        {"17 safari cache", safari + "/x", entry(S_IFREG, me, 2), hardLinkText},
        {"17 safari cache allowed", safari + "/x", entry(S_IFREG, me, 2), passes,
         [](FilePolicy& p) { p.allowSafariCacheHardLinks = true; }},
        // Keepers.
        {"18 contains a keeper", home + "/Pictures/a", folder, keeperText,
         [&](FilePolicy& p) {
             p.setKeepers({{home + "/Pictures/a/k.jpg", file}});
         }},
        {"18 the keeper", home + "/Pictures/a/k.jpg", file, keeperText,
         [&](FilePolicy& p) {
             p.setKeepers({{home + "/Pictures/a/k.jpg", file}});
         }},
        {"18 a sibling", home + "/Pictures/ab", folder, passes,
         [&](FilePolicy& p) {
             p.setKeepers({{home + "/Pictures/a/k.jpg", file}});
         }},
        // Everything else passes.
        {"19 ordinary", home + "/Downloads/setup.dmg", file, passes},
    };
    for (const auto& c : cases) {
        FilePolicy policy({}, {}, FileURL(home, true), me);
        if (c.setup) c.setup(policy);
        EXPECT_EQ(verdict(policy, c.path, c.identity), c.expected) << c.rule << ": " << c.path;
    }
}

TEST(DescendantPlacesNamesTest, PlainNames) {
    for (const char* name : {"data_0", "Cache", "Default", "Profile 1", "a.b.c", "x.log", "Library2", ".cachex",
                             "photos", "app", "x-backup", ".trashy", "WebKit"})
        EXPECT_TRUE(DescendantPlaces::isPlain(name)) << name;
    // Names a rule reads, in any case, and names that are not plain text.
    const std::vector<std::string> named = {"",
                                            ".",
                                            "..",
                                            "Caf\u00e9",
                                            "x.app",
                                            "X.APPle",
                                            "a.Sorvel-Backup-1",
                                            "b-backup-c",
                                            ".trash",
                                            ".Trash-1000",
                                            ".TRASHES",
                                            "containers",
                                            "Group Containers",
                                            "pyvenv.cfg",
                                            ".venv",
                                            "DOCKER",
                                            "Cookies",
                                            "Service Worker",
                                            "Photos.PhotosLibrary",
                                            "disk.VMDK",
                                            "library",
                                            "LIBRARY",
                                            ".cache",
                                            ".local"};
    for (const std::string& name : named) EXPECT_FALSE(DescendantPlaces::isPlain(name)) << name;
    EXPECT_TRUE(DescendantPlaces::isPlain(std::string(255, 'a')));
    EXPECT_FALSE(DescendantPlaces::isPlain(std::string(256, 'a')));
}

// Every root of the table: whether its plain entries share one place, and, where they do, that the place of one
// of them answers for every other plain entry at every depth, whatever its identity.
TEST_F(FilePolicyValidationTest, SharedPlaceAgreesWithTheFullCheck) {
    const std::string library = home + "/Library";
    const std::string caches = library + "/Caches";
    const std::string chrome = library + "/Application Support/Google/Chrome";
    const std::string container = library + "/Containers/com.x";
    auto offer = [](std::vector<std::string> roots) {
        return [roots](FilePolicy& p) { p.setCleanupCacheRoots(roots); };
    };
    struct Root {
        std::string label;
        std::string path;
        bool shares;
        std::function<void(FilePolicy&)> setup = {};
    };
    const std::vector<Root> roots = {
        {"log folder", library + "/Logs/Slack", true},
        {"profile cache", chrome + "/Default/Cache", true},
        {"profile folder", chrome + "/Default", false},
        {"profile root", chrome, false},
        {"opera cache", library + "/Application Support/com.operasoftware.Opera/Cache", true},
        {"opera root", library + "/Application Support/com.operasoftware.Opera", false},
        {"offered cache", caches + "/com.x", true, offer({caches + "/com.x"})},
        {"cache not offered", caches + "/com.x", true},
        {"the caches folder", caches, true},
        {"container caches", container + "/Data/Library/Caches", true, offer({container + "/Data/Library/Caches"})},
        {"inside container caches", container + "/Data/Library/Caches/x", true,
         offer({container + "/Data/Library/Caches"})},
        {"container data", container + "/Data", false},
        {"shared storage", library + "/Application Support/Adobe/x", true},
        {"above shared storage", library + "/Application Support", false},
        {"models", home + "/.cache/huggingface", true},
        {"relocation backup", home + "/Downloads/App.sorvel-backup-1", true},
        {"authorised backup", library + "/App.sorvel-backup-1", true,
         [&](FilePolicy& p) { p.setAuthorizedBackups({library + "/App.sorvel-backup-1"}); }},
        {"backup inside", library + "/Logs/x", false,
         [&](FilePolicy& p) { p.setAuthorizedBackups({library + "/Logs/x/App.sorvel-backup-1"}); }},
        {"exclusion inside", library + "/Logs/x", false,
         [&](FilePolicy& p) { p.setExclusions({library + "/Logs/x/y"}); }},
        {"excluded", library + "/Logs/x", true, [&](FilePolicy& p) { p.setExclusions({library + "/Logs"}); }},
        {"keeper inside", home + "/Pictures/a", false,
         [&](FilePolicy& p) {
             p.setKeepers({{home + "/Pictures/a/k.jpg", entry(S_IFREG)}});
         }},
        {"inspection only", home + "/Storage/x", true,
         [&](FilePolicy& p) { p.inspectionOnlyRoots = {home + "/Storage"}; }},
        {"system", "/System/Library/x", true},
        {"protected roots inside", "/usr", true},
        {"home", home, false},
        {"above the home", "/Users", false},
        {"the root", "/", false},
        {"a bundle", "/Applications/Old.app/Contents", false},
        {"non-ASCII", home + "/Caf\u00e9", false},
        {"not standard", home + "/Downloads/../Logs", false},
        {"trash", home + "/.local/share/Trash/files", true},
        {"managed runtime", home + "/code/.venv/lib", true},
        {"removable drive", "/run/media/u/Disk/x", true},
        {"run", "/run", false},
        {"a home under /var", "/var/home/u/Logs", true, [](FilePolicy& p) { p.setHome(FileURL("/var/home/u", true)); }},
    };
    const std::vector<std::string> chains = {"ref2",
                                             "a",
                                             "a/b",
                                             "a/b/c/d/e",
                                             "Cache/x",
                                             "Default/Cache/x",
                                             "Profile 1/GPUCache",
                                             "Data/Library/Caches/x",
                                             "WebKit/NetworkCache"};
    const std::vector<FileIdentity> identities = {entry(S_IFREG),
                                                  entry(S_IFDIR),
                                                  entry(S_IFLNK),
                                                  entry(S_IFIFO),
                                                  entry(S_IFREG, 0),
                                                  entry(S_IFREG, me, 2),
                                                  entry(S_IFDIR, me, 5),
                                                  entry(S_IFREG, me, 1, 0x2),
                                                  entry(S_IFREG, me, 1, 0x20)};
    for (const Root& root : roots) {
        FilePolicy policy({}, {}, FileURL(home, true), me);
        if (root.setup) root.setup(policy);
        ASSERT_EQ(DescendantPlaces::shareOnePlace(policy, FileURL(root.path, true)), root.shares) << root.label;
        if (!root.shares) continue;
        const FilePolicy::Place place = policy.place(FileURL(root.path + "/ref", true));
        for (const std::string& chain : chains) {
            const FileURL url(root.path + "/" + chain);
            for (const FileIdentity& identity : identities) {
                std::string shared = passes;
                try {
                    policy.validate(place, identity);
                } catch (const ReviewFailure& failure) {
                    shared = failure.reason();
                }
                EXPECT_EQ(shared, verdict(policy, url.path, identity))
                    << root.label << ": " << url.path << " mode " << identity.mode << " owner " << identity.owner;
            }
        }
    }
}

TEST(FilePolicyHelpersTest, MayContainAndComponents) {
    EXPECT_TRUE(FilePolicy::mayContain("/x/a.app/y", ".app"));
    EXPECT_FALSE(FilePolicy::mayContain("/x/a.ap/y", ".app"));
    EXPECT_TRUE(FilePolicy::mayContain("/x/\xC3\xA9", ".app"));  // non-ASCII always goes on to the exact test

    const FilePolicy policy({}, {}, FileURL("/Users/u", true), me);
    // ~/Library/Containers sits at index 4 of "/", Users, u, Library, Containers.
    EXPECT_FALSE(policy.isProtectedComponent("Containers", 4, true));
    EXPECT_TRUE(policy.isProtectedComponent("Containers", 4, false));
    EXPECT_TRUE(policy.isProtectedComponent("Containers", 5, true));
    EXPECT_TRUE(policy.isProtectedComponent("cloudstorage", 2, false));
    EXPECT_FALSE(policy.isProtectedComponent("Container", 2, false));
}

// Files of one folder checked in turn, as the measuring of single files does: each gets the full check's verdict,
// plain names or not, across folders that share a place and folders that do not, and after the policy changed.
TEST_F(FilePolicyValidationTest, SiblingsGetTheFullChecksVerdict) {
    const std::string library = home + "/Library";
    const std::vector<std::string> paths = {library + "/Logs/a.log",
                                            library + "/Logs/b.log",
                                            library + "/Logs/disk.vmdk",
                                            library + "/Logs/x.app",
                                            library + "/Logs/Caf\u00e9.log",
                                            library + "/Logs/c.log",
                                            home + "/Pictures/a/k.jpg",
                                            home + "/Pictures/a/l.jpg",
                                            home + "/Pictures/a/m.jpg",
                                            library + "/Logs/x/y",
                                            library + "/Logs/x/z",
                                            library + "/Caches/com.x/a",
                                            library + "/Caches/com.x/b",
                                            library + "/Containers/com.x/Data/p",
                                            library + "/Containers/com.x/Data/q",
                                            library + "/Logs/d.log",
                                            "/System/Library/x/a",
                                            "/System/Library/x/b",
                                            home + "/a",
                                            home + "/b",
                                            "/c"};
    const std::vector<FileIdentity> identities = {entry(S_IFREG), entry(S_IFREG, 0), entry(S_IFREG, me, 2),
                                                  entry(S_IFLNK), entry(S_IFREG, me, 1, 0x20)};
    const std::vector<std::function<void(FilePolicy&)>> setups = {
        [](FilePolicy&) {},
        [&](FilePolicy& p) {
            p.setKeepers({{home + "/Pictures/a/l.jpg", entry(S_IFREG)}});
        },
        [&](FilePolicy& p) { p.setExclusions({library + "/Logs/x/z"}); },
        [&](FilePolicy& p) { p.setCleanupCacheRoots({library + "/Caches/com.x"}); },
    };
    SiblingPlaces siblings;
    for (size_t s = 0; s < setups.size(); ++s) {
        FilePolicy policy({}, {}, FileURL(home, true), me);
        setups[s](policy);
        siblings.forget();
        for (const FileIdentity& identity : identities)
            for (const std::string& path : paths) {
                std::string answer = passes;
                try {
                    siblings.validate(policy, FileURL(path), identity);
                } catch (const ReviewFailure& failure) {
                    answer = failure.reason();
                }
                EXPECT_EQ(answer, verdict(policy, path, identity)) << s << ": " << path << " mode " << identity.mode;
            }
    }
}

}  // namespace
}  // namespace sorvel
