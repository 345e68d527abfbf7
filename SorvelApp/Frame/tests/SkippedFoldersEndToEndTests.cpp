// A folder skipped in the settings window, picked through a link, is left out of the next folder scan, duplicate
// search and Home scan, and the cleanup engine refuses what lies inside it; once it is removed, all of them reach
// it again. The application's own controllers and engine on a small tree in a fake home.
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Controllers/ScanExclusions.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/Settings/SkippedFoldersRow.h"
#include "SorvelApp/Settings/SorvelSettings.h"
#include "SorvelApp/Settings/SorvelSettingsTab.h"

#include "FrameTestSupport.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "model/FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

using namespace frame_testing;
namespace fs = std::filesystem;

struct EndToEnd : FrameHarness {
    EndToEnd() {
        for (const char* file : {"Data/kept/one.bin", "Data/kept/two.bin", "Data/skipped/three.bin"}) {
            session_testing::writeFile(home.home + "/" + file, 8192);
        }
        session_testing::writeFile(home.home + "/Library/Caches/com.example.kept/blob", 65536, 'k');
        session_testing::writeFile(home.home + "/Library/Caches/com.example.skipped/blob", 65536, 's');
        fs::create_directory_symlink(home.home + "/Data/skipped", home.home + "/DataShortcut");
        fs::create_directory_symlink(home.home + "/Library/Caches/com.example.skipped", home.home + "/CacheShortcut");

        auto services = appServices({"/app/Sorvel"}, false);
        services.chooseFolder = [this](const std::optional<std::string>&) {
            return picked ? std::optional(FileURL(*picked, true)) : std::nullopt;
        };
        app = std::make_unique<SorvelMainApp>(std::move(services));
        settings = qobject_cast<SorvelSettings*>(app->openWindow("settings"));
        click(settings->tab("Scan & safety"));
        row = settings->findChild<SkippedFoldersRow*>(QStringLiteral("skipped-folders"));
    }
    ~EndToEnd() { app.reset(); }

    void skip(const std::string& throughLink) {
        picked = throughLink;
        click(row->addButton());
    }

    // Every path of the folder scan's tree.
    std::vector<std::string> scannedPaths(const std::string& folder) {
        app->scanSession().startScan(FileURL(folder, true));
        EXPECT_TRUE(test::waitUntil([&] { return !app->scanSession().isScanning.get(); }, 20000));
        std::vector<std::string> paths;
        const auto store = app->scanSession().store.get();
        if (!store) return paths;
        std::vector<NodeID> pending{store->root()};
        while (!pending.empty()) {
            const NodeID id = pending.back();
            pending.pop_back();
            paths.push_back(store->path(id));
            for (NodeID child : store->childIDs(id)) pending.push_back(child);
        }
        return paths;
    }
    std::size_t duplicateCopies() {
        app->duplicates().analyzeDuplicates();
        EXPECT_TRUE(test::waitUntil([&] { return !app->duplicates().duplicateBusy.get(); }, 20000));
        std::size_t files = 0;
        for (const auto& group : app->duplicates().duplicates.get()) files += group.files.size();
        return files;
    }
    std::vector<std::string> homeCandidates() {
        HomeJunkScanController& home = *app->homeController();
        home.startScan();
        EXPECT_TRUE(test::waitUntil([&] { return !home.scanning.get(); }, 60000));
        std::vector<std::string> paths;
        if (home.result.get()) {
            for (const auto& candidate : home.result.get()->candidates) paths.push_back(candidate.url.path);
        }
        return paths;
    }
    CleanupStatus clean(const std::string& path) {
        const FileURL url(path);
        CleanupRequest request{url, FileIdentity::read(url), "Selected"};
        std::optional<CleanupOutcome> outcome;
        app->cleanup().clean({request}, std::nullopt, [&](const CleanupOutcome& o) { outcome = o; });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 20000));
        return outcome && outcome->entries.size() == 1 ? outcome->entries[0].status : CleanupStatus::cancelled;
    }

    session_testing::TemporaryHome home;
    std::optional<std::string> picked;
    std::unique_ptr<SorvelMainApp> app;
    SorvelSettings* settings = nullptr;
    SkippedFoldersRow* row = nullptr;
};

bool anyUnder(const std::vector<std::string>& paths, const std::string& folder) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return path == folder || path.rfind(folder + "/", 0) == 0; });
}

TEST(SkippedFolders, EveryScanAndTheCleanupEngineLeaveThemAloneUntilRemoved) {
    EndToEnd h;
    const std::string skippedData = fs::canonical(h.home.home + "/Data/skipped").string();
    const std::string skippedCache = fs::canonical(h.home.home + "/Library/Caches/com.example.skipped").string();
    h.skip(h.home.home + "/DataShortcut");
    h.skip(h.home.home + "/CacheShortcut");
    EXPECT_EQ(ScanExclusions::read(h.telemetry.defaults), (std::vector<std::string>{skippedData, skippedCache}));

    const auto scanned = h.scannedPaths(h.home.home + "/Data");
    EXPECT_TRUE(anyUnder(scanned, h.home.home + "/Data/kept"));
    EXPECT_FALSE(anyUnder(scanned, skippedData));
    EXPECT_EQ(h.duplicateCopies(), 2u);
    const auto candidates = h.homeCandidates();
    EXPECT_TRUE(anyUnder(candidates, h.home.home + "/Library/Caches/com.example.kept")) << candidates.size();
    EXPECT_FALSE(anyUnder(candidates, skippedCache));
    EXPECT_NE(h.clean(skippedData + "/three.bin"), CleanupStatus::deleted);
    EXPECT_TRUE(fs::exists(skippedData + "/three.bin"));

    // Removed again: the next scans and cleanups reach the folders.
    while (!h.row->chips().empty()) FrameHarness::click(h.row->chips().front()->removeButton());
    EXPECT_TRUE(ScanExclusions::read(h.telemetry.defaults).empty());
    EXPECT_TRUE(anyUnder(h.scannedPaths(h.home.home + "/Data"), skippedData));
    EXPECT_EQ(h.duplicateCopies(), 3u);
    EXPECT_TRUE(anyUnder(h.homeCandidates(), skippedCache));
    EXPECT_EQ(h.clean(skippedData + "/three.bin"), CleanupStatus::deleted);
}

}  // namespace
}  // namespace sorvel
