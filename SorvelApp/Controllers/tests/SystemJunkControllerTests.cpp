#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>

namespace sorvel {
namespace {

using JunkController = SystemJunkController;
using JunkKind = SystemJunk::Kind;
using PathSet = std::set<std::string>;
using Sizes = std::map<std::string, std::int64_t>;

// A controller that runs its detached jobs when the test says so, with the standard finding and measuring unless a
// test replaces them.
struct JunkBench {
    QueuedExecutor executor;
    std::deque<std::function<void()>> jobs;
    JunkController::Environment environment;
    std::unique_ptr<JunkController> controller;

    JunkBench() {
        environment.runningOwners = [] { return PathSet{}; };
        environment.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    JunkController& make(const FileURL& library, std::uint32_t owner) {
        controller = std::make_unique<JunkController>(std::vector<FileURL>{}, library, owner, executor, environment);
        return *controller;
    }
    bool step() {
        if (jobs.empty()) return false;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
        executor.runPending();
        return true;
    }
    void settle() {
        while (step()) {}
    }
};

SystemJunkItem junkItem(const std::string& relative, JunkKind kind, bool folder = true) {
    FileIdentity identity;
    identity.mode = static_cast<std::uint16_t>((folder ? S_IFDIR : S_IFREG) | 0755);
    identity.size = 10;
    const std::string name = relative.substr(relative.rfind('/') + 1);
    return {FileURL("/L/" + relative, folder), kind, identity, name};
}

// Runs as root with root-owned items, as on a real system; otherwise the fixture's own user stands in for root.
TEST(SystemJunkControllerTest, FindsAndMeasuresAFixtureLibraryAndSelectsWhatACleanupWouldRemove) {
    testing::ReviewTree tree;
    const auto now = std::chrono::system_clock::now();
    const auto library = [&](const std::string& relative) { return "Library/" + relative; };
    tree.file(library("Caches/com.vendor.cache/a.bin"), std::string(20000, 'a'));
    tree.file(library("Caches/com.vendor.cache/deeper/b.bin"), std::string(5000, 'b'));
    tree.file(library("Caches/com.kept.cache/data"), std::string(9000, 'k'));
    tree.file(library("Caches/com.kept.cache/Skipped/private"), std::string(9000, 'p'));
    tree.file(library("Caches/com.dropped.cache/data"));
    tree.file(library("Logs/vendor.log"), std::string(3000, 'l'));
    tree.file(library("Application Support/com.removed.app/state"), std::string(7000, 's'));
    tree.folder(library("Application Support/com.other.owner"));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree / "Library"))
        testing::age(entry.path().string(), now, 15);
    if (testing::runningAsRoot())
        testing::chownTree(tree / library("Application Support/com.other.owner"), testing::otherUser());

    JunkBench b;
    // One exclusion drops a whole item, one inside an item leaves that part out of it.
    b.environment.exclusions = [&] {
        return std::vector<std::string>{tree / library("Caches/com.dropped.cache"),
                                        tree / library("Caches/com.kept.cache/Skipped")};
    };
    auto& c = b.make(tree.url("Library", true), ::geteuid());
    c.refresh();
    EXPECT_TRUE(c.busy.get());
    b.settle();

    std::vector<std::pair<std::string, JunkKind>> found;
    for (const auto& entry : c.items.get())
        found.emplace_back(entry.url.path.substr((tree / "Library/").size()), entry.kind);
    std::vector<std::pair<std::string, JunkKind>> expected = {
        {"Caches/com.kept.cache", JunkKind::cache},
        {"Caches/com.vendor.cache", JunkKind::cache},
        {"Logs/vendor.log", JunkKind::log},
        {"Application Support/com.removed.app", JunkKind::leftover}};
    if (!testing::runningAsRoot()) expected.emplace_back("Application Support/com.other.owner", JunkKind::leftover);
    std::sort(expected.begin() + 3, expected.end());
    ASSERT_EQ(found, expected);
    EXPECT_FALSE(c.busy.get());
    EXPECT_TRUE(c.checked.get());

    // Allocated sizes, as du counts them; the part left out of the kept cache is not counted.
    const auto path = [&](const std::string& relative) { return tree / library(relative); };
    const auto du = [](const std::string& place) {
        return testing::leadingNumber(testing::commandOutput("du -sB1 -x " + testing::shellQuoted(place)));
    };
    EXPECT_EQ(c.sizes.get().at(path("Caches/com.vendor.cache")), du(path("Caches/com.vendor.cache")));
    EXPECT_EQ(c.sizes.get().at(path("Caches/com.kept.cache")),
              du(path("Caches/com.kept.cache")) - du(path("Caches/com.kept.cache/Skipped")));
    EXPECT_EQ(c.sizes.get().at(path("Logs/vendor.log")), du(path("Logs/vendor.log")));
    EXPECT_EQ(c.partial.get(), (PathSet{path("Caches/com.kept.cache")}));

    // Caches and logs start selected, leftovers do not; the partial cache can never be.
    EXPECT_EQ(c.selected.get(), (PathSet{path("Caches/com.vendor.cache"), path("Logs/vendor.log")}));
    const auto chosen = c.selectedItems();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_FALSE(c.canSelect(c.items.get()[0]));
    EXPECT_EQ(c.totalBytes(chosen), du(path("Caches/com.vendor.cache")) + du(path("Logs/vendor.log")));

    // Every listed item asked for: only the selectable ones become requests, each for the helper.
    const auto requests = c.cleanupRequests(c.items.get());
    ASSERT_EQ(requests.size(), expected.size() - 1);
    for (const auto& request : requests) {
        EXPECT_TRUE(request.systemJunk.has_value());
        EXPECT_EQ(request.expected, FileIdentity::read(request.url)) << request.url.path;
        EXPECT_EQ(request.bytes, c.sizes.get().at(request.url.path));
        EXPECT_FALSE(request.cacheCleanup);
    }
}

TEST(SystemJunkControllerTest, AnItemWithAnUnreadablePartIsPartialWithTheSizeThatWasRead) {
    testing::ReviewTree tree;
    testing::Unprivileged::handOver(tree.path());
    const std::string item = tree / "Caches/com.vendor.cache";
    const std::string report = testing::Unprivileged::run([&](const testing::Unprivileged::Channel&) {
        tree.file("Caches/com.vendor.cache/open", std::string(8192, 'o'));
        tree.file("Caches/com.vendor.cache/Locked/secret", std::string(8192, 's'));
        ::chmod((item + "/Locked").c_str(), 0);
        const SystemJunkItem junk{FileURL(item, true), JunkKind::cache, FileIdentity::read(FileURL(item, true)), "x"};
        const auto whole = JunkController::measureItem(junk, {}, {});
        const bool counted = whole.bytes >= 8192 && whole.bytes < 2 * 8192 + 4 * 4096;
        return std::string(whole.partial ? "partial" : "complete") + (counted ? " counted" : " miscounted");
    });
    if (report.starts_with("CHILD FAILED: the test user")) GTEST_SKIP() << report;
    EXPECT_EQ(report, "partial counted");
}

TEST(SystemJunkControllerTest, SelectionAcrossRefreshes) {
    JunkBench b;
    std::vector<SystemJunkItem> listing;
    b.environment.find = [&](const JunkController::FindInputs&, std::stop_token) { return listing; };
    b.environment.measure = [](const SystemJunkItem&, const std::vector<std::string>&, std::stop_token) {
        return JunkController::Measurement{4096, false};
    };
    auto& c = b.make(FileURL("/L", true), 0);
    const auto cache = junkItem("Caches/com.a", JunkKind::cache);
    const auto log = junkItem("Logs/b.log", JunkKind::log, false);
    const auto leftover = junkItem("Application Support/com.gone", JunkKind::leftover);

    listing = {cache, log, leftover};
    c.refresh();
    b.settle();
    EXPECT_EQ(c.selected.get(), (PathSet{cache.id(), log.id()}));

    // Deselected stays deselected; a leftover the user chose stays chosen.
    c.selected.set({log.id(), leftover.id()});
    c.refresh();
    b.settle();
    EXPECT_EQ(c.selected.get(), (PathSet{log.id(), leftover.id()}));

    // Gone from one refresh: it leaves the selection and comes back as new, with its default.
    listing = {log, leftover};
    c.refresh();
    b.settle();
    EXPECT_EQ(c.selected.get(), (PathSet{log.id(), leftover.id()}));
    listing = {cache, log};
    c.refresh();
    b.settle();
    EXPECT_EQ(c.selected.get(), (PathSet{cache.id(), log.id()}));
}

TEST(SystemJunkControllerTest, StaleCancelledFailedAndSwitchedOffChecks) {
    JunkBench b;
    std::vector<SystemJunkItem> listing = {junkItem("Caches/com.a", JunkKind::cache),
                                           junkItem("Caches/com.b", JunkKind::cache)};
    bool fails = false;
    std::vector<bool> stopsSeen;
    b.environment.find = [&](const JunkController::FindInputs&, std::stop_token stop) {
        stopsSeen.push_back(stop.stop_requested());
        if (fails) throw std::runtime_error("unreadable");
        return listing;
    };
    b.environment.measure = [](const SystemJunkItem& junk, const std::vector<std::string>&, std::stop_token) {
        if (junk.id() == "/L/Caches/com.b") throw std::runtime_error("cannot open root");
        return JunkController::Measurement{100, false};
    };
    bool enabled = true;
    b.environment.enabled = [&] { return enabled; };
    auto& c = b.make(FileURL("/L", true), 0);

    // Two refreshes at once: the first one's finding is stopped and publishes nothing.
    c.refresh();
    c.refresh();
    b.step();
    EXPECT_TRUE(stopsSeen.at(0));
    EXPECT_TRUE(c.items.get().empty());
    EXPECT_TRUE(c.busy.get());
    b.settle();
    EXPECT_FALSE(c.busy.get());
    EXPECT_TRUE(c.checked.get());
    // A measurement that throws: no size, partial, not selected.
    EXPECT_EQ(c.sizes.get(), (Sizes{{"/L/Caches/com.a", 100}}));
    EXPECT_EQ(c.partial.get(), (PathSet{"/L/Caches/com.b"}));
    EXPECT_EQ(c.selected.get(), (PathSet{"/L/Caches/com.a"}));

    // Cancelled while measuring: what was measured stays, the check stays unfinished.
    c.refresh();
    b.step();  // the finding
    EXPECT_TRUE(c.selectedItems().empty());  // selected but not measured yet
    EXPECT_TRUE(c.cleanupRequests(c.items.get()).empty());
    b.step();  // the first measurement
    c.cancel();
    EXPECT_FALSE(c.busy.get());
    EXPECT_FALSE(c.hasTask());
    b.settle();
    EXPECT_EQ(c.sizes.get(), (Sizes{{"/L/Caches/com.a", 100}}));
    EXPECT_FALSE(c.checked.get());

    // A failed finding empties what was shown.
    fails = true;
    c.refresh();
    b.settle();
    EXPECT_TRUE(c.items.get().empty());
    EXPECT_TRUE(c.selected.get().empty());
    EXPECT_FALSE(c.checked.get());
    EXPECT_FALSE(c.busy.get());

    // Switched off: everything empties and nothing runs.
    fails = false;
    c.refresh();
    b.settle();
    ASSERT_FALSE(c.items.get().empty());
    enabled = false;
    const auto findings = stopsSeen.size();
    c.refresh();
    EXPECT_TRUE(b.jobs.empty());
    EXPECT_EQ(stopsSeen.size(), findings);
    EXPECT_TRUE(c.items.get().empty());
    EXPECT_TRUE(c.sizes.get().empty());
    EXPECT_FALSE(c.busy.get());
    EXPECT_FALSE(c.checked.get());
}

TEST(SystemJunkControllerTest, TheSwitchReadsBooleansAndLeavesTheCheckOnOtherwise) {
    testing::ReviewTree tree;
    UserDefaults defaults("local.sorvel.test", FileURL(tree.path(), true));
    EXPECT_TRUE(JunkController::scanSystemJunkEnabled(defaults));
    const std::vector<std::pair<PropertyListValue, bool>> table = {
        {PropertyListValue(false), false}, {PropertyListValue(true), true}, {PropertyListValue(0), false},
        {PropertyListValue(1), true},      {PropertyListValue("NO"), true}, {PropertyListValue(std::string()), true}};
    for (const auto& [value, on] : table) {
        defaults.set(JunkController::scanSystemJunkKey, value);
        EXPECT_EQ(JunkController::scanSystemJunkEnabled(defaults), on);
    }
}

TEST(SystemJunkControllerTest, RequestsSayWhatEachKindIs) {
    JunkBench b;
    const std::vector<SystemJunkItem> listing = {junkItem("Caches/com.a", JunkKind::cache),
                                                 junkItem("Logs/b", JunkKind::log),
                                                 junkItem("Application Support/com.gone", JunkKind::leftover)};
    b.environment.find = [&](const JunkController::FindInputs&, std::stop_token) { return listing; };
    b.environment.measure = [](const SystemJunkItem&, const std::vector<std::string>&, std::stop_token) {
        return JunkController::Measurement{512, false};
    };
    auto& c = b.make(FileURL("/L", true), 0);
    c.refresh();
    b.settle();
    const auto requests = c.cleanupRequests(listing);
    ASSERT_EQ(requests.size(), 3u);
    const std::vector<std::tuple<std::string, std::optional<std::string>, JunkKind>> expected = {
        {"Explicitly selected system cache (com.a). Apps rebuild caches when they need them.", std::nullopt,
         JunkKind::cache},
        {"Explicitly selected system log or crash report (b).", std::nullopt, JunkKind::log},
        {"Explicitly selected system leftover of a removed app (com.gone). No installed owner was found; this does "
         "not prove it is unused.",
         "com.gone", JunkKind::leftover}};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].reason, std::get<0>(expected[i]));
        EXPECT_EQ(requests[i].ownerBundleID, std::get<1>(expected[i]));
        EXPECT_EQ(requests[i].systemJunk, std::get<2>(expected[i]));
        EXPECT_EQ(requests[i].bytes, 512);
        EXPECT_EQ(requests[i].url, listing[i].url);
        EXPECT_TRUE(requests[i].ownerBundleIDs.empty());
    }
    EXPECT_EQ(c.totalBytes({}), 0);
}

}  // namespace
}  // namespace sorvel
