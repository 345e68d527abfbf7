/*
 * Checks how folders and apps are offered for a move: which ones are listed and ticked, which
 * drive is picked, whether an app counts as running, and what a search leaves. A test first fills
 * the plain fields of a CandidatesBench; the first call of c(), records() or candidates() then
 * builds the real controllers over them. The environment's functions read drives, sizes and
 * installed apps from the bench at each call, while the defaults live in the bench's temporary
 * tree. Loading and measuring end later, so a test runs settle() or drainUntil() before it reads
 * their results.
 */
#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvel {
namespace {

// The controllers over made-up drives and measurements, the home and the defaults in a temporary tree.
struct CandidatesBench {
    testing::EngineHarness h;
    // Lives inside the harness's tree, so `h` has to be declared, and thus built, before it.
    UserDefaults defaults{"local.sorvel.test", h.tree.url("prefs", true)};
    std::vector<RelocationDrive> drives;
    std::map<std::string, std::int64_t> sizes;  // by last path component; 0 when absent
    std::vector<InstalledApplication> installed;
    // Zero: the bench's running apps, refreshed by hand; else the user's real processes, followed at this interval.
    std::chrono::milliseconds runningAppsInterval{};
    // Declared last so that it is destroyed first: its environment's functions hold `this` and
    // read the fields above.
    std::unique_ptr<RelocationControllers> controller;

    // Builds the controllers on the first call and returns the same ones afterwards. Whatever is
    // read only here, such as runningAppsInterval, must be set before any call that leads here; a
    // later change has no effect.
    RelocationControllers& c() {
        if (controller) return *controller;
        RelocationEnvironment environment;
        environment.drives = [this] { return drives; };
        if (runningAppsInterval.count() == 0) environment.runningApplications = [this] { return h.apps; };
        environment.runningAppsInterval = runningAppsInterval;
        environment.installedApps = [this](const std::vector<FileURL>&, const std::vector<std::string>&) {
            return installed;
        };
        environment.measure = [this](const FileURL& item, const std::vector<std::string>&) {
            // Looked up by the last component alone, so two items of the same name in different
            // folders share one size. A missing name measures as 0 bytes, which is still a
            // measurement, not an unknown size.
            const auto found = sizes.find(item.lastPathComponent());
            return found == sizes.end() ? std::int64_t{0} : found->second;
        };
        environment.watchMounts = false;
        // No short job is asked for here.
        controller = std::make_unique<RelocationControllers>(
            RelocationServices{h.engine(), defaults, h.executor, {}, std::move(environment)});
        // The drives and records as a screen shows them: once listed.
        h.drainUntil([&] { return controller->records->idle() && h.executor.pendingCount() == 0; });
        return *controller;
    }
    RelocationRecords& records() { return *c().records; }
    RelocationCandidates& candidates() { return *c().candidates; }
    void settle() {
        // Both conditions are needed: the loading flag can be down while posted work, such as a
        // size to be stored, still waits in the executor.
        h.drainUntil([&] { return !candidates().loadingFolders.get() && h.executor.pendingCount() == 0; });
    }
    std::vector<std::string> folderNames() {
        std::vector<std::string> names;
        for (const auto& item : candidates().folders.get()) names.push_back(item.url.lastPathComponent());
        return names;
    }
};

// The id serves as the name too, so a case can tell drives apart by one letter. A text in
// `blocked` is what makes the drive unusable as a choice.
RelocationDrive testDrive(const std::string& id, std::optional<std::string> blocked = std::nullopt) {
    RelocationDrive drive;
    drive.volumeID = id;
    drive.name = id;
    drive.format = RelocationFormat::apfs;
    drive.blockedReason = std::move(blocked);
    return drive;
}

// The stored choice is "B" in every case and only the drives differ. With B blocked and C usable
// the answer is C, yet the key still reads "B", so the fallback is worked out on reading and never
// written over the user's choice.
TEST(RelocationCandidatesTest, SelectedDriveFallsBackWithoutForgettingTheChoice) {
    struct Case {
        const char* why;
        std::vector<RelocationDrive> drives;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"no drive", {}, std::nullopt},
        {"picked and usable", {testDrive("A"), testDrive("B")}, "B"},
        {"picked one blocked", {testDrive("B", "This drive is read-only."), testDrive("C")}, "C"},
        {"picked one unmounted", {testDrive("A")}, "A"},
        {"all blocked", {testDrive("A", "no"), testDrive("B", "no")}, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new bench for each case, because the controllers are built once; the drives and the
        // stored choice are in place before records() builds them.
        CandidatesBench b;
        b.drives = c.drives;
        b.defaults.set(RelocationRecords::selectedDriveKey, PropertyListValue(std::string("B")));
        const auto chosen = b.records().selectedDrive();
        EXPECT_EQ(chosen ? std::optional(chosen->volumeID) : std::nullopt, c.expected) << c.why;
        EXPECT_EQ(b.defaults.stringForKey(RelocationRecords::selectedDriveKey), "B") << c.why;
    }
    // This bench has no drives at all: a choice is stored without being checked against the list,
    // and choosing nothing removes the key instead of storing an empty value.
    CandidatesBench b;
    b.records().selectDrive("A");
    EXPECT_EQ(b.defaults.stringForKey(RelocationRecords::selectedDriveKey), "A");
    b.records().selectDrive(std::nullopt);
    EXPECT_FALSE(b.defaults.object(RelocationRecords::selectedDriveKey));
}

// A suggestion needs at least 500,000,000 bytes: Big has exactly that and stays, JustUnder lacks
// one byte and goes. Mine has only 12 bytes and stays because the user added it.
TEST(RelocationCandidatesTest, FolderListKeepsLargeSuggestionsAndEveryAddedFolder) {
    CandidatesBench b;
    for (const char* folder : {"Downloads/Big", "Downloads/JustUnder", "Movies/Mine", "Documents/.hidden/x",
                               "Music/Thing.app/Contents", "Projects/Huge"})
        b.h.tree.folder(std::string("home/") + folder);
    b.h.tree.folder("home/Desktop");
    std::filesystem::create_directory_symlink(b.h.tree / "home/Projects/Huge", b.h.tree / "home/Desktop/Linked");
    // The hidden folder, the app bundle and the link all measure 800,000,000 bytes, well above the
    // limit, so only what they are can keep them out of the list.
    b.sizes = {{"Big", 500'000'000},     {"JustUnder", 499'999'999}, {"Huge", 900'000'000},  {"Mine", 12},
               {".hidden", 800'000'000}, {"Thing.app", 800'000'000}, {"Linked", 800'000'000}};
    // Written before the controllers exist, the way an earlier run of the app would have left it.
    b.defaults.set(RelocationCandidates::addedFoldersKey,
                   PropertyListValue(PropertyListValue::Array{PropertyListValue(b.h.tree / "home/Movies/Mine")}));

    b.candidates().loadFolders();
    b.settle();
    // Largest first: 900,000,000, then 500,000,000, then 12. The added folder gets no place of its
    // own at the top after a load.
    EXPECT_EQ(b.folderNames(), (std::vector<std::string>{"Huge", "Big", "Mine"}));
    for (const auto& item : b.candidates().folders.get()) EXPECT_TRUE(item.bytes) << item.url.path;
}

TEST(RelocationCandidatesTest, DroppingFoldersAndApps) {
    CandidatesBench b;
    b.h.tree.folder("home/Projects");
    const FileURL projects = b.h.tree.url("home/Projects", true);
    // The same folder twice in one drop must give one row, one tick and one stored path.
    b.candidates().addFolders({projects, projects});
    EXPECT_EQ(b.candidates().tab.get(), RelocationCandidates::Tab::folders);
    ASSERT_EQ(b.candidates().folders.get().size(), 1u) << "listed once";
    EXPECT_EQ(b.candidates().selection.get(), std::set<std::string>{projects.path});
    EXPECT_EQ(b.defaults.stringArrayForKey(RelocationCandidates::addedFoldersKey),
              std::vector<std::string>{projects.path});

    // An app is never added by a drop; it is ticked only when listed.
    b.candidates().addFolders({FileURL(b.h.tree / "home/Elsewhere.APP", true)});
    // The extension is matched whatever its case, so ".APP" turns to the apps tab. The folder
    // ticked before keeps its tick, and nothing joins the folders.
    EXPECT_EQ(b.candidates().tab.get(), RelocationCandidates::Tab::apps);
    EXPECT_EQ(b.candidates().selection.get(), std::set<std::string>{projects.path});
    EXPECT_EQ(b.candidates().folders.get().size(), 1u);

    b.settle();
    EXPECT_EQ(b.candidates().selectedBytes(), 0) << "measured at 0 by the bench";
}

// Follows real processes, once for a binary inside the bundle and once for a script. The script's
// process runs the shell's executable, so the app cannot be recognised by the executable's path
// alone.
TEST(RelocationCandidatesTest, AnAppStartingOrQuittingIsSeenWithoutAsking) {
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "a script run by its interpreter" : "a program of its own");
        CandidatesBench b;
        // Set before candidates() is first called, since c() hands the interval over once. Not
        // being zero, it also keeps the bench's own app list out of the environment.
        b.runningAppsInterval = std::chrono::milliseconds(20);
        // A fake app inside a bundle of the home's Applications folder: a copy of sleep, or a shell script whose
        // process is the shell's.
        const std::string program = b.h.tree / "home/Applications/Fake.app/Contents/MacOS/Fake";
        b.h.tree.folder("home/Applications/Fake.app/Contents/MacOS");
        if (script) {
            b.h.tree.file("home/Applications/Fake.app/Contents/MacOS/Fake", "#!/bin/sh\nwhile :; do sleep 1; done\n");
            // A freshly written file is not executable, and posix_spawn would refuse it.
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        } else {
            std::filesystem::copy_file("/bin/sleep", program);
        }
        InstalledApplication fake;
        fake.url = FileURL(b.h.tree / "home/Applications/Fake.app", true);
        fake.name = "Fake";
        b.installed = {fake};
        b.candidates().loadApps();
        b.h.drainUntil([&] { return !b.candidates().apps.get().empty(); });
        ASSERT_EQ(b.candidates().apps.get().size(), 1u);
        ASSERT_FALSE(b.candidates().apps.get()[0].running);

        // Runs posted work until the row shows the wanted state, sleeping 5 ms when there was
        // none. After a minute it gives up and returns the state as it is, so a missed change
        // fails the expectation instead of hanging the test.
        const auto runningUntil = [&](bool wanted) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (b.candidates().apps.get()[0].running != wanted && std::chrono::steady_clock::now() < deadline)
                if (b.h.executor.runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return b.candidates().apps.get()[0].running;
        };
        // The argument list takes pointers to writable characters, hence arrays and not literals.
        // The 600 seconds keep the copied sleep alive far beyond the one-minute wait; the script
        // ignores them.
        char sleepName[] = "Fake", seconds[] = "600";
        char* arguments[] = {sleepName, seconds, nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
        EXPECT_TRUE(runningUntil(true));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been killed and also waited for by now; without the wait it would stay in
        // the process table as a zombie.
        EXPECT_FALSE(runningUntil(false));
    }
}

TEST(RelocationCandidatesTest, SearchTrimsSpacesAndIgnoresCase) {
    CandidatesBench b;
    for (const char* name : {"Projects", "PROSE", "Photos"}) b.h.tree.folder(std::string("home/") + name);
    // Added as Projects, PROSE, Photos and expected the other way round: the newest addition
    // stands first, and a search keeps that order.
    b.candidates().addFolders(
        {b.h.tree.url("home/Projects", true), b.h.tree.url("home/PROSE", true), b.h.tree.url("home/Photos", true)});
    struct Case {
        std::string search;
        std::vector<std::string> names;
    };
    // Only the ends are trimmed: " \tpro  " searches for "pro" and finds PROSE and Projects, while
    // the space inside "pro jects" counts and finds nothing. A search of spaces alone acts like an
    // empty one and shows everything.
    const Case cases[] = {
        {"", {"Photos", "PROSE", "Projects"}},
        {"   ", {"Photos", "PROSE", "Projects"}},
        {" \tpro  ", {"PROSE", "Projects"}},
        {"photo", {"Photos"}},
        {"pro jects", {}},
    };
    for (const auto& c : cases) {
        b.candidates().setSearch(c.search);
        std::vector<std::string> names;
        for (const auto& item : b.candidates().visibleItems()) names.push_back(item.url.lastPathComponent());
        EXPECT_EQ(names, c.names) << "\"" << c.search << "\"";
    }
    b.settle();
}

}  // namespace
}  // namespace sorvel
