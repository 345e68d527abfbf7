/*
 * Runs deep scans through a real home controller with canned findings and checks how it compares,
 * stores and protects its storage history. A harness supplies fake scan operations and a history
 * folder; each scan sets the findings, starts the controller and drains the work before the test
 * reads the published values. The tests cover a history that survives a restart, one that is
 * refused on reading, and one that cannot be saved. Results are checked both in the controller and
 * on disk, since the two may differ.
 */
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelScanner/Storage/StorageScanHistory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sorvel {
namespace {

using home_testing::ControllerHarness;
using home_testing::resultWith;

// Compared in full with the controller's message, so a change of wording there must be repeated
// here.
constexpr const char* preservedText =
    "Storage scan completed. Existing comparison history could not be read or written and has been preserved.";
constexpr const char* notSavedText = "Storage scan completed, but its local comparison history could not be saved.";

// Device, rule and revision are fixed, so two findings differ only in path, size and inode.
// Repeating the path and inode stands for the same folder at a new size.
JunkCandidate storageFinding(std::string path, std::int64_t bytes, std::uint64_t inode) {
    JunkCandidate finding;
    finding.url = FileURL(std::move(path), true);
    finding.bytes = bytes;
    finding.identity.device = 2049;
    finding.identity.inode = inode;
    StorageDetails details;
    details.ruleID = "ollama.models";
    details.ruleRevision = 1;
    finding.details = details;
    return finding;
}

// Binary mode keeps the comparison byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Home controller whose Full scans run a deep scan that finds what the test says, keeping its history in a folder.
struct DeepHarness {
    // The operations capture this, so a harness must stay where it was built.
    explicit DeepHarness(std::string historyFolder) : folder(std::move(historyFolder)) {
        HomeScanOperations operations;
        operations.inventory = [](const std::vector<FileURL>&, const std::vector<std::string>&, std::stop_token) {
            return ApplicationInventoryResult{};
        };
        operations.junkScan = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return resultWith({});
        };
        // Reads the findings when the scan runs, not when the harness is built, so each scan can
        // return something different.
        operations.deepScan = [this](const DeepScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            JunkScanResult result = resultWith(findings);
            result.mode = JunkScanMode::deep;
            return result;
        };
        operations.startWorker = [this](std::function<void(std::stop_token)> work) {
            return base.workers.start(std::move(work));
        };
        controller = std::make_unique<HomeJunkScanController>(HomeJunkScanController::Services{
            .executor = base.executor,
            .clock = base.clock,
            .cleanup = *base.cleanup,
            .skippedFolders = base.skippedFolders,
            .home = FileURL("/home/ann", true),
            .operations = std::move(operations),
            .historyDirectory = FileURL(folder, true),
        });
        controller->scanMode = JunkScanMode::deep;
    }

    // The findings must be in place before the start, because the deep scan reads them. Without a
    // category the scan is a full one.
    void scan(std::vector<JunkCandidate> found, std::optional<JunkCategory> category = std::nullopt) {
        findings = std::move(found);
        controller->startScan(category);
        base.finishWork();
    }
    std::string file() const { return folder + "/storage-scans.json"; }

    ControllerHarness base;
    std::string folder;
    std::vector<JunkCandidate> findings;
    // Declared last so that it is destroyed first, while the base and findings its operations use
    // still exist.
    std::unique_ptr<HomeJunkScanController> controller;
};

TEST(HomeStorageHistory, DeepScansCompareWithTheNewestComparableOne) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.path() + "/Sorvel";
    {
        // The inner scope destroys this controller, so the next one can know the snapshot only
        // from disk.
        DeepHarness harness(folder);
        auto& controller = *harness.controller;
        harness.scan({storageFinding("/home/ann/.ollama/models", 4000, 7)});
        EXPECT_TRUE(controller.storageChanges->empty());
        EXPECT_EQ(controller.message.get(), std::nullopt);
        EXPECT_EQ(StorageScanHistory::load(FileURL(folder, true)).size(), 1u);

        // A scan of one category is quick: no snapshot, no changes.
        harness.scan({}, JunkCategory::browser);
        EXPECT_TRUE(controller.storageChanges->empty());
        EXPECT_EQ(controller.storageHistory().size(), 1u);
    }
    // The next run of the application reads the history back.
    DeepHarness harness(folder);
    auto& controller = *harness.controller;
    EXPECT_EQ(controller.storageHistory().size(), 1u);
    harness.scan({storageFinding("/home/ann/.ollama/models", 9000, 7)});
    ASSERT_EQ(controller.storageChanges->size(), 1u);
    // 9000 bytes now less 4000 in the stored snapshot.
    EXPECT_EQ(controller.storageChanges->front().delta(), 5000);
    EXPECT_TRUE(controller.historyWritable());

    // Starting another scan clears the changes first; the history keeps the 20 newest.
    controller.startScan();
    EXPECT_TRUE(controller.storageChanges->empty());
    harness.base.finishWork();
    // Three snapshots precede these twenty, so 23 are cut to 20. The last two sizes are 9018 and
    // 9019, hence a delta of 1 below.
    for (int i = 0; i < 20; ++i) harness.scan({storageFinding("/home/ann/.ollama/models", 9000 + i, 7)});
    EXPECT_EQ(controller.storageHistory().size(), 20u);
    EXPECT_EQ(StorageScanHistory::load(FileURL(folder, true)).size(), 20u);
    EXPECT_EQ(controller.storageChanges->front().delta(), 1);
}

TEST(HomeStorageHistory, ADamagedHistoryIsNeverOverwritten) {
    testing::ScratchFolder scratch;
    const std::string folder = scratch.path() + "/Sorvel";
    // Well-formed JSON, so this covers a file that parses and is still refused.
    const std::string damaged = R"({"version":2,"snapshots":[]})";
    testing::writeFile(folder + "/storage-scans.json", damaged);

    DeepHarness harness(folder);
    auto& controller = *harness.controller;
    EXPECT_FALSE(controller.historyWritable());
    EXPECT_TRUE(controller.storageHistory().empty());
    harness.scan({storageFinding("/home/ann/.ollama/models", 4000, 7)});
    EXPECT_EQ(controller.message.get(), preservedText);
    EXPECT_TRUE(controller.result->has_value());
    // The history of this run still compares.
    harness.scan({storageFinding("/home/ann/.ollama/models", 4500, 7)});
    EXPECT_EQ(controller.message.get(), preservedText);
    // The 4500 bytes are compared with the 4000 of the previous scan, which exists only in memory.
    ASSERT_EQ(controller.storageChanges->size(), 1u);
    EXPECT_EQ(readBytes(harness.file()), damaged);
}

TEST(HomeStorageHistory, AFailedSaveIsReportedOnceAndThenPreserved) {
    testing::ScratchFolder scratch;
    // A file where the history's folder should be: the folder cannot be made.
    const std::string folder = testing::writeFile(scratch.path() + "/Sorvel", "not a folder");
    DeepHarness harness(folder);
    auto& controller = *harness.controller;
    // The obstacle is not noticed at first; only the failed save turns this to false.
    EXPECT_TRUE(controller.historyWritable());
    harness.scan({storageFinding("/home/ann/.ollama/models", 4000, 7)});
    EXPECT_EQ(controller.message.get(), notSavedText);
    EXPECT_FALSE(controller.historyWritable());
    harness.scan({storageFinding("/home/ann/.ollama/models", 4000, 7)});
    EXPECT_EQ(controller.message.get(), preservedText);
    EXPECT_EQ(readBytes(folder), "not a folder");
}

}  // namespace
}  // namespace sorvel
