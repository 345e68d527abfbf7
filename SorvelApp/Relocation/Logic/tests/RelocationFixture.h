// The relocation controllers over the real engine, a real cleanup engine and a loop-mounted drive (root only), with
// the journals, the home and the defaults in a temporary tree, driven by a queue the test drains.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationControllers.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "SorvelScanner/RelocationEngine/RelocationEligibility.h"
#include "SorvelScanner/RelocationEngine/tests/LoopDrive.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "platform/UserDefaults.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::testing {

#define REQUIRE_DRIVE(drive)                                                                                           \
    if ((drive).empty())                                                                                               \
    GTEST_SKIP() << "needs root and loop devices to mount a test drive (mkfs.ext4, mount -o "                          \
                    "loop)"

struct RelocationBench {
    EngineHarness h;
    LoopDrive drive{LoopDrive::Format::ext4};
    UserDefaults defaults{"local.sorvel.test", h.tree.url("prefs", true)};
    std::vector<std::string> usage;  // "start <operation>", "finish <status>", "action <name>"
    std::vector<FileURL> openedFolders;
    // Runs each time the running apps are listed: the writer check does so on the move's worker, right before the
    // switch.
    std::function<void()> listingApps;
    // Runs on the drive lane each time the drives are listed; set before the controllers are made.
    std::function<void()> listingDrives;
    // The controllers are handed over once their first listing and reading are published, as a screen shows them.
    bool awaitFirstListing = true;
    bool folderProgram = true;  // the desktop has a program that opens folders
    bool watchMounts = false;
    std::vector<InstalledApplication> installed;  // what the app listing finds
    std::unique_ptr<RelocationControllers> controller;

    RelocationBench() { h.engine(); }

    RelocationControllers& make() {
        RelocationEnvironment environment;
        // Only this test's drive: other tests may have drives of their own mounted meanwhile.
        environment.drives = [root = drive.path(), listing = listingDrives] {
            if (listing) listing();
            auto all = RelocationEligibility::drives();
            std::erase_if(all, [&](const RelocationDrive& each) { return each.url.path != root; });
            return all;
        };
        environment.runningApplications = [this] {
            if (listingApps) listingApps();
            return h.apps;
        };
        environment.openURL = [this](const FileURL& folder, std::function<void(bool)> done) {
            openedFolders.push_back(folder);
            done(folderProgram && std::filesystem::exists(folder.path));
        };
        environment.installedApps = [this](const std::vector<FileURL>&, const std::vector<std::string>&) {
            return installed;
        };
        environment.measure = [](const FileURL&, const std::vector<std::string>&) { return std::int64_t{4096}; };
        environment.watchMounts = watchMounts;
        environment.runningAppsInterval = {};
        environment.telemetry.startOperation = [this](std::string_view operation) {
            usage.push_back("start " + std::string(operation));
            return std::optional(Uuid::random());
        };
        environment.telemetry.finishOperation = [this](const std::optional<Uuid>&, std::string_view status) {
            usage.push_back("finish " + std::string(status));
        };
        environment.telemetry.trackAction = [this](std::string_view action) {
            usage.push_back("action " + std::string(action));
        };
        // A short job runs at once; its answer still waits in the queue the test drains.
        const BackgroundRunner runAtOnce = [](std::function<void()> job) { job(); };
        controller = std::make_unique<RelocationControllers>(
            RelocationServices{h.engine(), defaults, h.executor, runAtOnce, std::move(environment)});
        if (awaitFirstListing) awaitRecords();
        return *controller;
    }
    RelocationControllers& c() { return controller ? *controller : make(); }
    RelocationRecords& records() { return *c().records; }
    RelocationCandidates& candidates() { return *c().candidates; }
    RelocationOperations& operations() { return *c().operations; }

    // A few files in nested folders.
    static void makeItem(const std::string& root) {
        writeFile(root + "/a.txt", "hello");
        writeFile(root + "/sub/deep/b.txt", std::string(100000, 'b'));
        writeFile(root + "/empty", "");
    }
    static bool isLink(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    }
    static bool isFolder(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    // A folder of the home with a few files in it, ticked for the next move.
    FileURL folder(const std::string& name) {
        makeItem(h.tree / ("home/" + name));
        const FileURL url = h.tree.url("home/" + name, true);
        candidates().addFolders({url});
        return url;
    }
    // Runs the queue until nothing runs: no operation, no cleanup, no listing or reading of records, no measuring
    // left to post. An idle lane has its answer queued already, so it is asked before the queue.
    void settle() {
        h.drainUntil([&] {
            return !operations().busy.get() && !h.engine().busy.get() && records().idle() &&
                   h.executor.pendingCount() == 0;
        });
        h.executor.runPending();
    }
    // Runs the queue until the drives and the records asked for are published, also while an operation runs.
    void awaitRecords() {
        h.drainUntil([&] { return records().idle() && h.executor.pendingCount() == 0; });
        h.executor.runPending();
    }
    // What the screen does when shown: the drives listed again, then the records read; waits for both.
    void refresh() {
        records().refreshDrives();
        awaitRecords();
    }
    void reload() {
        records().reloadRecords();
        awaitRecords();
    }
    void move() {
        operations().moveSelected();
        settle();
    }
    // The journal of a folder of the home that moved to the drive; fails the test when it did not.
    RelocationJournal moved(const std::string& name) {
        folder(name);
        move();
        EXPECT_EQ(records().records.get().size(), 1u);
        return records().records.get().empty() ? RelocationJournal{} : only().journal;
    }
    const RelocationRecord& only() const { return controller->records->records.get().at(0); }
    RelocationJournal stored(const Uuid& id) const {
        for (const auto& journal : Relocation::load(h.tree.url("journals", true)))
            if (journal.id == id) return journal;
        return {};
    }
    bool lockFree() const { return !h.lock.busy() && !controller->operations->busy.get(); }
};

}  // namespace sorvel::testing
