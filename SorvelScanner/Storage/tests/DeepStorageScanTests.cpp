/*
 * Runs the deep storage scan on real files in a scratch folder and holds its byte counts against
 * what du reports for the same paths. StorageHome builds the tree together with the exclusions,
 * applications and options that belong to it; the tests then measure single roots with
 * StorageRootMeasuring::measure() or run the whole scan, and look up results by exact path with
 * finding(). Later tests change files between two scans or during a walk. A shell with GNU du and
 * tail is needed.
 */
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"
#include "SorvelScanner/Storage/DeepStorageScan.h"
#include "SorvelScanner/Storage/StorageRootMeasuring.h"
#include "SorvelScanner/Storage/StorageScanSnapshot.h"
#include "platform/CancellationError.h"
#include "platform/PropertyListValue.h"
#include "SorvelScanner/Storage/tests/InstalledApp.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
using testing::commandOutput;
using testing::leadingNumber;
using testing::shellQuoted;

// Also the mark by which the fixture test picks the measured storage roots out of the coverage, so
// it must match the scan's wording exactly.
constexpr const char* measuredText =
    "Additional allocated storage measured; quick-scan locations and Sorvel records are excluded from this subtotal.";
// Written out instead of taken from StorageRootMeasuring, so a change of that wording makes these
// tests fail.
constexpr const char* unavailableText = "Storage root unavailable, changed or inaccessible. It is not counted as zero.";

std::int64_t du(const std::vector<std::string>& paths, const std::vector<std::string>& excluded = {}) {
    // -B1 gives allocated bytes rather than file lengths, -x stays on one file system, and -c adds
    // a grand total. Within one run du counts a hard-linked file once, which is how the scan's
    // shared tally counts too.
    std::string command = "du -sB1 -x -c";
    for (const std::string& path : excluded) command += " --exclude=" + shellQuoted(path);
    for (const std::string& path : paths) command += " " + shellQuoted(path);
    // The grand total of -c is the last line; the lines before it are the totals of the single
    // paths.
    return leadingNumber(commandOutput(command + " | tail -n 1"));
}

// A home with something in every standard storage root (a few of them missing, linked or excluded on purpose),
// a folder outside it that the user adds, and one file hard-linked into two roots.
class StorageHome {
public:
    StorageHome() {
        using F = PropertyListValue::Format;
        file("Library/Application Support/com.example.notes/notes.db", 30000);
        file("Library/Application Support/Adobe/Common/Media Cache Files/a.cfa", 12000);
        file("Library/Application Support/MobileSync/Backup/0001/Manifest.db", 25000);
        // The name written here comes back in the evidence of the backup finding as "Device: Test
        // iPhone."
        scratch.file(
            base + "Library/Application Support/MobileSync/Backup/0001/Info.plist",
            PropertyListValue(PropertyListValue::Dictionary{{"Device Name", "Test iPhone"}}).serialized(F::xml));
        file("Library/Application Support/Sorvel/storage-scans.json", 5000);  // our own records
        file("Library/Caches/pip/http/v2/a", 9000);  // junk the quick part lists
        file("Library/Caches/SomeTool/index", 7000);
        file("Library/Containers/com.docker.docker/Data/vms/0/disk.raw", 40000);
        file("Library/Group Containers/group.com.docker/settings.json", 3000);
        file("Library/Developer/CoreSimulator/Devices/DEV1/data/app", 15000);
        // The runtime written here comes back in the evidence of the simulator device as "Runtime:
        // iOS 17.5."
        scratch.file(base + "Library/Developer/CoreSimulator/Devices/DEV1/device.plist",
                     PropertyListValue(PropertyListValue::Dictionary{{"runtime", "iOS 17.5"}}).serialized(F::xml));
        file("Library/Android/sdk/platforms/android-34/android.jar", 11000);
        file("Library/Parallels/license", 2000);
        file("Parallels/Windows 11.pvm/disk.hdd", 33000);
        file("Documents/Parallels/Ubuntu.pvm/disk.hdd", 21000);
        file("Virtual Machines.localized/Linux.vmwarevm/disk.vmdk", 26000);
        file("Documents/Virtual Machines.localized/Old.vmwarevm/disk.vmdk", 1000);
        file(".docker/buildx/cache", 4000);
        file(".colima/default/disk.img", 14000);
        file(".lima/default/diffdisk", 13000);
        file(".orbstack/data/img", 6000);
        file(".local/share/containers/storage/overlay/l", 8000);
        file(".config/containers/registries.conf", 500);
        scratch.symlink(path(".colima"), "home/.rd");  // a linked root is not followed
        file(".ollama/models/blobs/sha256-1", 50000);
        // The hard link below needs its parent folder to exist.
        fs::create_directories(path(".lmstudio/models"));
        // Two names of one inode in two different roots: its bytes must go to the root measured
        // first and to no other.
        fs::create_hard_link(path(".ollama/models/blobs/sha256-1"), path(".lmstudio/models/m.gguf"));
        file(".cache/huggingface/hub/models--org--name/blobs/b1", 17000);
        // This reference and the revision folder below are the "1 top-level references and 1
        // cached revisions" in the repository's evidence.
        file(".cache/huggingface/hub/models--org--name/refs/main", 40);
        fs::create_directories(path(".cache/huggingface/hub/models--org--name/snapshots/rev1"));
        file(".android/avd/Pixel.avd/userdata.img", 19000);
        file(".pyenv/versions/3.12/python", 16000);  // excluded by the user
        file(".nvm/versions/node/v20/node", 18000);
        // Because this folder is left out, .nvm is expected as partial, with a coverage entry of
        // its own for the excluded folder.
        file(".nvm/versions/old/node", 5000);  // excluded by the user, inside a root
        file(".local/share/uv/python/cpython", 9500);
        file(".npm/_logs/debug.log", 700);
        file(".pnpm-store/v3/files/00/x", 3300);
        file(".yarn/berry/cache/pkg.zip", 4400);
        file(".gradle/wrapper/dists/gradle.zip", 10100);
        file(".m2/repository/org/lib.jar", 5500);
        file("miniconda3/pkgs/numpy.tar.bz2", 12100);
        // anaconda3 is missing
        file(".conda/environments.txt", 100);
        file(".cache/ms-playwright/chromium/chrome", 22000);
        file(".cache/puppeteer/chrome/chrome", 23000);
        // The ".." leads out of "home/" to the Projects folder beside it, so no standard root of
        // the home contains these files.
        file("../Projects/hf/hub/models--a--b/blobs/x", 6100);  // added by the user, declared by HF_HUB_CACHE
        file("../Projects/site/node_modules/pkg/index.js", 2100);
    }

    void file(const std::string& relative, std::size_t bytes) {
        // The content is written in full so that the file takes up blocks. A file merely extended
        // to that length could be sparse, and both du and the scan would see almost nothing.
        scratch.file(base + relative, std::string(bytes, 'x'));
    }
    std::string path(const std::string& relative) const { return home.path + "/" + relative; }

    // Members are initialised in the order of their declaration: `home` and `projects` need the
    // scratch folder, and `exclusions` calls path(), which reads `home`. Moving one of them up
    // would use a member before it exists.
    testing::ScratchFolder scratch;
    const std::string base = "home/";
    const FileURL home{scratch / "home", true};
    const FileURL projects{scratch / "Projects", true};
    const std::vector<std::string> exclusions{path(".pyenv"), path(".nvm/versions/old")};
    const std::vector<InstalledApplication> applications{testing::installedApp("Notes", "com.example.notes", "2.0"),
                                                         testing::installedApp("Docker", "com.docker.docker", "4.30")};

    ApplicationInventoryResult inventory() const { return {applications, {}}; }
    DeepScanOptions options() const {
        // Lies inside the added Projects folder, so the finding there is expected under the rule
        // "configured.huggingFace".
        ConfiguredStorageLocation hub{FileURL(projects.path + "/hf", true), "Hugging Face", "HF_HUB_CACHE",
                                      StorageHandoff::huggingFace};
        // Points into the home but is not among the added folders, so the finding there keeps the
        // ordinary rule "ollama.models".
        ConfiguredStorageLocation ollama{FileURL(path(".ollama/models"), true), "Ollama", "OLLAMA_MODELS",
                                         StorageHandoff::ollama};
        // Projects is given twice and the Docker container already lies inside the standard root
        // Library/Containers. Neither repetition may lead to a second measurement.
        return {
            {projects, FileURL(path("Library/Containers/com.docker.docker"), true), projects}, false, {hub, ollama}};
    }
    JunkScanResult scan(const JunkScanCallbacks& callbacks = {}, const JunkScanContext& context = {}) const {
        // Docker is passed as running, which the block reason of its finding must mention.
        return DeepStorageScan::scan(home, inventory(), {"com.docker.docker"}, exclusions, options(), callbacks,
                                     context);
    }
};

const JunkCandidate* finding(const JunkScanResult& result, const std::string& path) {
    // The pointer leads into `result` and is valid only as long as that lives; null means that no
    // candidate has exactly this path.
    for (const JunkCandidate& candidate : result.candidates)
        if (candidate.url.path == path) return &candidate;
    return nullptr;
}

TEST(StorageRootMeasuringTest, EachRootAsDuCountsItAndSharedObjectsOnce) {
    const StorageHome fixture;
    // Only the home is set. Without exclusions every root is measured whole, so du needs none
    // either.
    StorageRootMeasuring::ScanInputs inputs;
    inputs.home = fixture.home;
    const auto measured = [&](const std::string& root, StorageRootMeasuring::Tally& tally) {
        const FileURL url(root, true);
        // The identity is read directly before the call, as measure() expects, since it is what
        // the root is compared with after the walk.
        StorageRootMeasuring::measure(url, FileIdentity::read(url), inputs, tally, {}, {});
    };
    std::vector<std::string> roots;
    for (std::string_view folder : DeepStorageScan::storageRootFolders) {
        const std::string root = fixture.path(std::string(folder));
        struct stat status {};
        // lstat does not follow links, so the linked .rd is left out, as is the missing anaconda3.
        if (::lstat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) roots.push_back(root);
    }
    // du once per root, all in one shell.
    std::string command;
    // One du per root, each printing one line, in the order of `roots`. Separate runs share no
    // memory of hard links, which matches the fresh tally used for each root below.
    for (const std::string& root : roots) command += "du -sB1 -x " + shellQuoted(root) + ";";
    std::istringstream totals(commandOutput(command));
    for (const std::string& root : roots) {
        std::string line;
        std::getline(totals, line);
        // A tally kept across the roots would count the linked model file only once and fall short
        // of du's separate totals.
        StorageRootMeasuring::Tally tally;
        measured(root, tally);
        EXPECT_EQ(tally.storageBytes, leadingNumber(line)) << root;
        EXPECT_EQ(tally.measuredRoots, 1);
        ASSERT_EQ(tally.coverage.size(), 1u);
        EXPECT_EQ(tally.coverage[0].state, CoverageState::measured);
    }
    // The 35 standard folders less the missing anaconda3 and the linked .rd.
    EXPECT_EQ(roots.size(), 33u);

    // The file linked into both model stores counts in the first one measured only.
    StorageRootMeasuring::Tally shared;
    measured(fixture.path(".ollama"), shared);
    measured(fixture.path(".lmstudio"), shared);
    // One du run over both stores counts the linked file once, as the shared tally does. Two
    // separate runs count it twice, so their sum must be larger.
    EXPECT_EQ(shared.storageBytes, du({fixture.path(".ollama"), fixture.path(".lmstudio")}));
    EXPECT_LT(shared.storageBytes, du({fixture.path(".ollama")}) + du({fixture.path(".lmstudio")}));

    // An object the quick part counted adds nothing.
    StorageRootMeasuring::Tally afterQuick;
    const FileIdentity blob = FileIdentity::read(FileURL(fixture.path(".ollama/models/blobs/sha256-1")));
    // Objects are known by device and inode, so entering the blob under its .ollama name also
    // covers its name in .lmstudio.
    afterQuick.countedObjects.insert({blob.device, blob.inode});
    measured(fixture.path(".lmstudio"), afterQuick);
    // Only the bytes of the linked file fall away; the folders around it still count.
    EXPECT_EQ(afterQuick.storageBytes, du({fixture.path(".lmstudio")}, {fixture.path(".lmstudio/models/m.gguf")}));
}

TEST(DeepStorageScanTest, FixtureHomeMeasuredOnceWithItsCoverageAndFindings) {
    const StorageHome fixture;
    std::mutex lock;
    std::vector<ScanTimingProgress> timing;
    std::vector<std::string> progress;
    JunkScanCallbacks callbacks;
    callbacks.timing = [&](const ScanTimingProgress& event) {
        // These events would fall between the steps that are counted and indexed at the end of the
        // test.
        if (event.kind == ScanTimingProgress::Case::entries || event.kind == ScanTimingProgress::Case::files) return;
        std::scoped_lock guard(lock);
        timing.push_back(event);
    };
    callbacks.progress = [&](const std::string& text) {
        std::scoped_lock guard(lock);
        // 19 is the length of "Measuring storage: ", so only the rest of the message is kept.
        if (text.starts_with("Measuring storage: ")) progress.push_back(text.substr(19));
    };
    const JunkScanResult result = fixture.scan(callbacks);

    EXPECT_EQ(result.mode, JunkScanMode::deep);
    EXPECT_FALSE(result.unfinished);
    EXPECT_TRUE(result.countedObjects.empty());
    EXPECT_EQ(result.scannedCategories.size(), 6u);

    // Coverage of every root.
    std::map<std::string, std::pair<CoverageState, std::string>> coverage;
    // One entry per path: a later one for the same path would replace the earlier.
    for (const ScanCoverage& entry : result.coverage) coverage[entry.url.path] = {entry.state, entry.detail};
    using S = CoverageState;
    // One root or more for each state: missing, linked, excluded as a whole, partly excluded and
    // fully measured.
    const std::map<std::string, std::pair<CoverageState, std::string>> expected = {
        {fixture.path("anaconda3"), {S::unavailable, unavailableText}},
        {fixture.path(".rd"), {S::unsupported, "Linked, special or cloud-placeholder root was not traversed."}},
        {fixture.path(".pyenv"), {S::excluded, "Excluded or already listed by the quick scan."}},
        {fixture.path(".nvm"), {S::partial, measuredText}},
        {fixture.path(".nvm/versions/old"), {S::excluded, "Excluded descendant is absent from this measurement."}},
        {fixture.path(".ollama"), {S::measured, measuredText}},
        {fixture.path("Library/Caches"), {S::measured, measuredText}},
        {fixture.projects.path, {S::measured, measuredText}},
    };
    for (const auto& [path, state] : expected) {
        ASSERT_TRUE(coverage.contains(path)) << path;
        EXPECT_EQ(coverage[path], state) << path;
    }
    // Added by the user, yet already covered by Library/Containers, so it gets no entry of its
    // own.
    EXPECT_FALSE(coverage.contains(fixture.path("Library/Containers/com.docker.docker")));
    // The quick part left the device backups out itself, for this stage to list: no gap and no note of it.
    EXPECT_FALSE(coverage.contains(fixture.path("Library/Application Support/MobileSync/Backup")));
    for (const std::string& issue : result.issues)
        EXPECT_EQ(issue.find("MobileSync/Backup"), std::string::npos) << issue;
    EXPECT_NE(
        std::find(result.issues.begin(), result.issues.end(), fixture.path("anaconda3") + " \u2014 " + unavailableText),
        result.issues.end());
    EXPECT_TRUE(std::is_sorted(result.issues.begin(), result.issues.end()));
    // In a sorted list equal lines stand next to each other, so finding no equal neighbours proves
    // that no issue is listed twice.
    EXPECT_EQ(std::adjacent_find(result.issues.begin(), result.issues.end()), result.issues.end());

    // Every object once, as du counts the quick part's places and the measured roots together.
    std::vector<std::string> counted;
    for (const FileURL& root : result.discoveredRoots) counted.push_back(root.path);
    std::int64_t measuredRoots = 0;
    for (const auto& [path, state] : coverage)
        if ((state.first == S::measured || state.first == S::partial) && state.second == measuredText) {
            counted.push_back(path);
            ++measuredRoots;
        }
    // All places go into a single du run, so files linked or nested in several of them count once.
    // The user's excluded folder and Sorvel's own records lie inside measured roots and must be
    // taken out by hand.
    EXPECT_EQ(result.measuredBytes,
              du(counted, {fixture.path(".nvm/versions/old"), fixture.path("Library/Application Support/Sorvel")}));
    // Each measured root reports once, and so do anaconda3 and .rd, although nothing is measured
    // there. The excluded .pyenv reports nothing.
    EXPECT_EQ(static_cast<std::int64_t>(progress.size()), measuredRoots + 2);  // and the missing and linked roots
    // What remains after the storage roots are the places of the quick part.
    EXPECT_EQ(result.scannedLocations - measuredRoots, static_cast<std::int64_t>(result.discoveredRoots.size()));

    // Findings: split where the inventory says, described, for inspection only.
    struct Expected {
        std::string path;
        std::string ruleID;
        std::string owner;
        std::string evidenceEnd;
    };
    const std::string noOwner =
        " No matching owner found in the inventoried roots; retained data is not presumed unused.";
    // Each row gives the path at which a root is split, the rule and owner found for it, and how
    // its evidence ends: with the installed application, or with the sentence that no owner was
    // found.
    const std::vector<Expected> findings = {
        {fixture.path("Library/Application Support/com.example.notes"), "application-support.inspect", "Notes",
         " Installed: Notes 2.0."},
        {fixture.path("Library/Application Support/Adobe/Common/Media Cache Files"), "adobe.shared-media-cache",
         "Adobe shared media storage", noOwner},
        {fixture.path("Library/Application Support/MobileSync/Backup/0001"), "apple.device-backup",
         "iPhone / iPad backup", "Device: Test iPhone. Backup usability was not verified." + noOwner},
        {fixture.path("Library/Containers/com.docker.docker"), "docker.storage", "Docker Desktop",
         " Installed: Docker 4.30."},
        {fixture.path("Library/Developer/CoreSimulator/Devices/DEV1"), "xcode.component",
         "Xcode / Apple developer tools",
         "Runtime: iOS 17.5. Registration does not imply the device is unused." + noOwner},
        {fixture.path("Parallels/Windows 11.pvm"), "parallels.machine", "Parallels", noOwner},
        {fixture.path(".lima/default"), "managed.colima", "Lima", noOwner},
        {fixture.path(".cache/huggingface/hub/models--org--name"), "huggingface.repository", "Hugging Face",
         "Local repository inventory: 1 top-level references and 1 cached revisions. Snapshot links were not "
         "followed; shared blobs are measured once. These counts do not identify unused revisions." +
             noOwner},
        {fixture.path(".ollama/models/blobs"), "ollama.models", "Ollama", noOwner},  // configured, but not added
        {fixture.projects.path + "/hf", "configured.huggingFace", "Hugging Face", noOwner},
        {fixture.projects.path + "/site", "application-support.inspect", "Owner not established", noOwner},
    };
    for (const Expected& e : findings) {
        const JunkCandidate* found = finding(result, e.path);
        // Ends the test here, since the checks below go through the pointer; the same holds for
        // the details.
        ASSERT_NE(found, nullptr) << e.path;
        ASSERT_TRUE(found->details) << e.path;
        EXPECT_EQ(found->details->ruleID, e.ruleID) << e.path;
        EXPECT_EQ(found->owner, e.owner) << e.path;
        EXPECT_TRUE(found->evidence.ends_with(e.evidenceEnd)) << found->evidence;
        EXPECT_FALSE(found->canReview);
        EXPECT_EQ(found->details->ruleRevision, 1);
        // A du run for one path alone fits because the one hard-linked file was counted in full
        // under .ollama, and no row lies in .lmstudio.
        EXPECT_EQ(found->bytes, du({e.path})) << e.path;
    }
    // Not null: the loop above has already asserted a finding at this path.
    const JunkCandidate* hub = finding(result, fixture.projects.path + "/hf");
    EXPECT_TRUE(
        hub->evidence.starts_with("Storage location declared by HF_HUB_CACHE and explicitly included in this scan."));
    EXPECT_EQ(hub->details->kind, StorageAssetKind::model);
    // The scope is the added folder, not the configured location inside it.
    EXPECT_EQ(hub->details->scope, fixture.projects.path);
    EXPECT_EQ(finding(result, fixture.path("Library/Containers/com.docker.docker"))->blockReason,
              "An owning application is running. Inspection only. Docker images, containers, build cache and volumes "
              "need separate decisions in Docker. Virtual capacity is not host allocation. No engine was started and "
              "no remote context was contacted.");
    // The excluded "old" lies in this folder, so the finding itself is partial and says so first
    // in its block reason.
    const JunkCandidate* nvm = finding(result, fixture.path(".nvm/versions"));
    ASSERT_NE(nvm, nullptr);
    EXPECT_TRUE(nvm->details->partial);
    EXPECT_TRUE(nvm->blockReason->starts_with("Partial measurement. Inspection only. "));
    // The linked model file was counted in the Ollama store: its second name adds nothing, so no finding.
    for (const JunkCandidate& candidate : result.candidates)
        EXPECT_FALSE(candidate.url.path.starts_with(fixture.path(".lmstudio"))) << candidate.url.path;
    // What the quick part listed stays its own: the storage stage adds nothing inside it.
    const JunkCandidate* junk = finding(result, fixture.path("Library/Caches/SomeTool"));
    ASSERT_NE(junk, nullptr);
    // Findings of the quick part carry no details, which is how the loops here tell the two kinds
    // apart.
    EXPECT_FALSE(junk->details);
    for (const JunkCandidate& candidate : result.candidates) {
        EXPECT_EQ(candidate.url.path.find("Application Support/Sorvel"), std::string::npos);
        if (candidate.details) {
            EXPECT_FALSE(candidate.url.path.starts_with(fixture.path("Library/Caches/"))) << candidate.url.path;
        }
    }
    EXPECT_TRUE(std::is_sorted(result.candidates.begin(), result.candidates.end(),
                               [](const auto& a, const auto& b) { return a.bytes > b.bytes; }));

    // Stage reports: storage after the junk pass, one step per accepted root, one finishing at the end.
    const auto storageStage =
        std::find(timing.begin(), timing.end(), ScanTimingProgress::stageEvent(ScanStage::measuringStorage));
    ASSERT_NE(storageStage, timing.end());
    // The next lines read the event after the stage event, so there must be one.
    ASSERT_EQ(storageStage + 1 < timing.end(), true);
    const std::int64_t total = storageStage[1].total;
    EXPECT_EQ(storageStage[1], ScanTimingProgress::measuring(0, total, 0));
    // The stage event, the steps from 0 to `total`, and the finishing event: for a total of 2 that
    // is 1 + 3 + 1 = 5 = 2 + 3.
    EXPECT_EQ(timing.end() - storageStage, total + 3);
    EXPECT_EQ(timing.back(), ScanTimingProgress::finishing());
    EXPECT_EQ(std::count(timing.begin(), timing.end(), ScanTimingProgress::finishing()), 1);
    ASSERT_GE(timing.size(), 2u);
    // The last step before the finishing event has counted every accepted root.
    EXPECT_EQ(timing.end()[-2].completed, total);
}

// Folders that hold no file data (a root that is empty but for Sorvel's own folder, an app's folder of empty
// files) are measured but found as nothing: their own blocks are no space to manage. A partly read one still is.
TEST(DeepStorageScanTest, AFolderHoldingNoFileDataIsNoFinding) {
    testing::ScratchFolder scratch;
    const FileURL home(scratch.folder("home"), true);
    scratch.folder("home/Library/Application Support/Sorvel");
    scratch.file("home/Library/Application Support/Sorvel/storage-scans.json", "[]");
    // A file without content takes up no data blocks, so the container holds folders only.
    scratch.file("home/Library/Containers/com.example.empty/Data/placeholder", "");
    scratch.file("home/Library/Containers/com.example.models/Data/model.bin", std::string(20'000, 'm'));
    const JunkScanResult result = DeepStorageScan::scan(home, {}, {}, {}, {}, {});
    std::vector<std::string> found;
    // Limits the check to the storage stage; candidates of the quick part have no details.
    for (const JunkCandidate& candidate : result.candidates)
        if (candidate.details) found.push_back(candidate.url.path);
    // Of the three folders only the one with the model holds data. The leading colons are needed
    // because sorvel has a namespace `testing` of its own.
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_TRUE(found[0].find("com.example.models") != std::string::npos) << found[0];
}

TEST(DeepStorageScanTest, TheWholeHomeOrVolumeIsRefused) {
    testing::ScratchFolder scratch;
    const FileURL home(scratch.folder("home"), true);
    std::vector<ScanTimingProgress> steps;
    JunkScanCallbacks callbacks;
    callbacks.timing = [&](const ScanTimingProgress& event) {
        // Starting afresh at the storage stage makes the first element that stage's first step,
        // whatever was reported before.
        if (event == ScanTimingProgress::stageEvent(ScanStage::measuringStorage)) steps.clear();
        if (event.kind == ScanTimingProgress::Case::measuring || event.kind == ScanTimingProgress::Case::finishing)
            steps.push_back(event);
    };
    // Sharing on: the shared folders are roots too (missing here), and so the configured location counts.
    const ConfiguredStorageLocation ollama{FileURL(home.path + "/.ollama", true), "Ollama", "OLLAMA_MODELS",
                                           StorageHandoff::ollama};
    scratch.file("home/.ollama/models/blobs/b", std::string(5000, 'b'));
    // The home is given with a trailing slash, so a plain comparison of the two texts would not
    // recognise it.
    const JunkScanResult result = DeepStorageScan::scan(
        home, {}, {}, {}, {{FileURL("/", true), FileURL(home.path + "/", true)}, true, {ollama}}, callbacks);
    const std::string refused = "Choose a specific storage or project folder, not the entire home or volume.";
    std::vector<std::string> unsupported;
    for (const ScanCoverage& entry : result.coverage)
        if (entry.detail == refused) unsupported.push_back(entry.url.path + " " + entry.detail);
    // The refused folders appear in the order given and with their paths as given, the trailing
    // slash included.
    EXPECT_EQ(unsupported, (std::vector<std::string>{"/ " + refused, home.path + "/ " + refused}));
    EXPECT_NE(std::find(result.issues.begin(), result.issues.end(), "/ \u2014 " + refused), result.issues.end());
    for (std::string_view shared : DeepStorageScan::sharedStorageRoots)
        EXPECT_NE(
            std::find(result.issues.begin(), result.issues.end(), std::string(shared) + " \u2014 " + unavailableText),
            result.issues.end());
    // The 35 standard folders and the 3 shared ones; the refused two are not counted.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.front(), ScanTimingProgress::measuring(0, 38, 0));
    EXPECT_EQ(steps.back(), ScanTimingProgress::finishing());
    const JunkCandidate* models = finding(result, home.path + "/.ollama/models/blobs");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->details->ruleID, "configured.ollama");
    // Apart from this one store the home is empty, so its bytes are the whole measurement.
    EXPECT_EQ(result.measuredBytes, du({home.path + "/.ollama"}));
}

TEST(DeepStorageScanTest, SecondScanReportsSizeChangesOfTheSameObjects) {
    const StorageHome fixture;
    const JunkScanResult first = fixture.scan();
    const StorageScanSnapshot before(first, fixture.home, fixture.options().additionalRoots, fixture.exclusions);

    // Adds a file to the blobs folder. The folder keeps its inode, so it is still the same
    // finding, only larger.
    fixture.scratch.file("home/.ollama/models/blobs/sha256-2", std::string(30000, 'y'));  // grows
    fixture.scratch.file("home/Library/Application Support/com.example.notes/notes.db", std::string(3000, 'n'));
    // Replaced by another folder of the same name: another object, whatever its size.
    fs::rename(fixture.path(".lima/default"), fixture.path(".lima/previous"));
    fixture.scratch.file("home/.lima/default/diffdisk", std::string(26000, 'l'));
    const JunkScanResult second = fixture.scan();
    const StorageScanSnapshot after(second, fixture.home, fixture.options().additionalRoots, fixture.exclusions);

    const std::vector<StorageSizeChange> changes = after.changes(before);
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> found;
    for (const StorageSizeChange& change : changes) found[change.id()] = {change.previousBytes, change.currentBytes};
    const std::string models = fixture.path(".ollama/models/blobs"),
                      notes = fixture.path("Library/Application Support/com.example.notes");
    ASSERT_TRUE(found.contains(models));
    ASSERT_TRUE(found.contains(notes));
    // The new file of 30000 bytes takes 8 blocks of 4096, that is 32768. This and the next check
    // rely on a file system with blocks of that size.
    EXPECT_EQ(found[models].second - found[models].first, 32768);
    // The notes file shrinks from 30000 to 3000 bytes, from 8 blocks to 1: 4096 - 32768 = -28672.
    EXPECT_EQ(found[notes].second - found[notes].first, -(32768 - 4096));
    EXPECT_FALSE(found.contains(fixture.path(".lima/default")));
    // The gain of 32768 outranks the loss of 28672.
    EXPECT_EQ(changes.front().id(), models);

    // Another exclusion: not comparable.
    const StorageScanSnapshot otherConditions(second, fixture.home, fixture.options().additionalRoots, {});
    EXPECT_TRUE(otherConditions.changes(before).empty());
}

TEST(DeepStorageScanTest, RootsThatChangeOrVanishDuringTheirWalk) {
    const StorageHome fixture;
    const std::string replaced = fixture.path(".colima"), touched = fixture.path(".orbstack");
    JunkScanContext context;
    // Does the real walk and then alters the folder before returning, so the change falls between
    // the walk and the check that follows it.
    context.walkFolder = [&](const FileURL& root, const std::vector<std::string>& exclusions,
                             const ScanProgressFunction& progress, std::stop_token stop, ProtectedDataGate* gate) {
        auto store = VolumeScanner().scan(root, exclusions, progress, stop, gate);
        if (root.path == replaced) {
            // Another folder now stands at the same path, so the root's identity no longer matches
            // and its walk must not be counted.
            fs::rename(replaced, replaced + ".old");
            fs::create_directories(replaced);
        } else if (root.path == touched) {
            // Adding a file changes the root folder but not which object it is, so the walk still
            // counts, though only as partial.
            fixture.scratch.file("home/.orbstack/new", "n");
        }
        return store;
    };
    const JunkScanResult result = fixture.scan({}, context);
    std::map<std::string, CoverageState> coverage;
    for (const ScanCoverage& entry : result.coverage) coverage[entry.url.path] = entry.state;
    EXPECT_EQ(coverage[replaced], CoverageState::unavailable);
    EXPECT_EQ(coverage[touched], CoverageState::partial);
    EXPECT_EQ(finding(result, replaced + "/default"), nullptr);
    ASSERT_NE(finding(result, touched + "/data"), nullptr);
    // The new file lies directly in the root, so the finding below it is still complete; only the
    // root's coverage is partial.
    EXPECT_FALSE(finding(result, touched + "/data")->details->partial);

    // A stop during the storage stage ends the scan without a result.
    std::stop_source stop;
    JunkScanContext stopping;
    stopping.stop = stop.get_token();
    std::vector<ScanTimingProgress> steps;
    JunkScanCallbacks callbacks;
    int roots = 0;
    callbacks.progress = [&](const std::string& text) {
        // Only storage messages raise the counter, because the second operand runs only when the
        // first holds. The stop comes as the third root is announced.
        if (text.starts_with("Measuring storage: ") && ++roots == 3) stop.request_stop();
    };
    callbacks.timing = [&](const ScanTimingProgress& event) {
        if (event.kind == ScanTimingProgress::Case::measuring) steps.push_back(event);
    };
    EXPECT_THROW(fixture.scan(callbacks, stopping), CancellationError);
    // Two roots were finished before the stop, and the third must not be reported as done.
    EXPECT_EQ(steps.back().completed, 2);
}

}  // namespace
}  // namespace sorvel
