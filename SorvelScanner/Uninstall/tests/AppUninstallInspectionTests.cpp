/*
 * Runs the app inspection against a temporary tree that stands in for an Applications folder and a
 * user's Library, and checks which components it lists and whether each may be removed. A typical
 * test installs bundles and Library files through the harness, reads the app and inventory back,
 * inspects, and compares relative paths, sizes and block reasons. Component order matters
 * throughout, because the tests index into the list with the bundle first. Ownership is simulated
 * through the environment's account numbers rather than by changing owners. The last tests follow
 * the result onward into removable paths, handoffs and cleanup requests.
 */
#include "UninstallFixture.h"

#include "SorvelScanner/Uninstall/AppUninstallInspection.h"
#include "platform/CancellationError.h"
#include "platform/tests/DeepChain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace sorvel {
namespace {

using testing::relativePaths;
using testing::UninstallHarness;
using Paths = std::vector<std::string>;

// Compared word for word with a block reason below, so a change to the inspection's wording must
// be made here too.
const std::string changedText =
    "Not selected: The selected application changed or is protected. Refresh the inventory.";

TEST(AppUninstallInspectionTest, TheBundleFirstThenTheAppsOwnLibraryPlacesMeasured) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    // Each file has a different length, so a size credited to the wrong component shows up: 5, 10,
    // 2, 3 and 1 bytes, in the order the components are expected.
    h.library("Application Support/com.example.tool/state.json", "12345");
    h.library("Caches/com.example.tool/blob", "1234567890");
    h.library("Logs/com.example.tool/today.log", "12");
    // Logs can hold both a folder named after the identifier and a file with .log added; they are
    // expected as two separate components.
    h.library("Logs/com.example.tool.log", "123");
    h.library("Preferences/com.example.tool.plist", "1");
    h.library("Caches/com.example.other/blob");  // another app's
    const auto inspection = h.inspect(h.app("Tool"));
    EXPECT_EQ(relativePaths(inspection.components, h.tree.path()),
              (Paths{"Applications/Tool.app", "home/Library/Application Support/com.example.tool",
                     "home/Library/Caches/com.example.tool", "home/Library/Logs/com.example.tool",
                     "home/Library/Logs/com.example.tool.log", "home/Library/Preferences/com.example.tool.plist"}));
    std::vector<std::int64_t> bytes;
    for (const auto& component : inspection.components) {
        EXPECT_FALSE(component.blockReason) << component.title << ": " << component.blockReason.value_or("");
        EXPECT_FALSE(component.partial);
        EXPECT_FALSE(component.needsAdministrator);
        // Stops the test here when the item is absent, because the next line dereferences it.
        ASSERT_TRUE(component.reviewedItem) << component.title;
        EXPECT_EQ(component.reviewedItem->reason(), "Read-only application eligibility check");
        // The component carries an absolute path while the tree takes a relative one, so the
        // root's length plus one for the slash is cut off.
        EXPECT_EQ(component.identity, h.tree.identity(component.url.path.substr(h.tree.path().size() + 1)));
        bytes.push_back(component.bytes);
    }
    // The bundle holds its Info.plist and executable; the Library items only their files.
    EXPECT_EQ(std::vector<std::int64_t>(bytes.begin() + 1, bytes.end()), (std::vector<std::int64_t>{5, 10, 2, 3, 1}));
    // The bundle's size depends on what the harness writes into it, so it is only required to be
    // above zero; the exact comparison above skips the first entry for that reason.
    EXPECT_GT(bytes.front(), 0);
    EXPECT_EQ(inspection.components.front().title, "Tool.app");
    ASSERT_NE(inspection.bundleComponent(), nullptr);
    EXPECT_EQ(inspection.bundleComponent()->url.path, h.tree / "Applications/Tool.app");
    // With no handoff and no block reason, all six components listed above are offered for
    // removal.
    EXPECT_FALSE(inspection.handoff);
    EXPECT_EQ(inspection.removablePaths().size(), 6u);
}

// A chain of folders inside the bundle and another in its cache are inspected on a stack far smaller than a walk that
// recursed per level would need: both are reviewed whole.
TEST(AppUninstallInspectionTest, ChainsOfAnyDepthInsideAndBesideTheApp) {
    UninstallHarness h;
    const std::string bundle = h.install("Tool.app", "com.example.tool");
    h.library("Caches/com.example.tool/blob", "1234567890");
    const std::string inside = bundle + "/Contents/Resources/chain";
    const std::string beside = h.tree / "home/Library/Caches/com.example.tool/chain";
    // Declared after the harness, so these are destroyed before it and the deep chains are dealt
    // with ahead of the harness's own teardown. They also exist before the first folder is made,
    // so a throw while the chains are being built still reaches their destructors.
    const testing::DeepTreeRemoval insideRemoval(inside), besideRemoval(beside);
    for (const std::string& top : {inside, beside}) {
        std::filesystem::create_directories(top);
        testing::makeChain(top, testing::chainLevels, "d", "leaf");
    }
    // The result is assigned from inside the callable that runs on the small stack and read
    // afterwards on the normal one; the optional gives it an empty state until then.
    std::optional<AppUninstallInspection> inspection;
    testing::onSmallStack([&] { inspection = h.inspect(h.app("Tool")); });
    EXPECT_EQ(relativePaths(inspection->components, h.tree.path()),
              (Paths{"Applications/Tool.app", "home/Library/Caches/com.example.tool"}));
    for (const auto& component : inspection->components) {
        EXPECT_FALSE(component.blockReason) << component.title << ": " << component.blockReason.value_or("");
        ASSERT_TRUE(component.reviewedItem) << component.title;
        // The chain's folders and the file at its bottom, with the rest of the item.
        EXPECT_GT(component.reviewedItem->inventory().size(), static_cast<size_t>(testing::chainLevels) + 2);
    }
    // The blob gives 10 bytes and the bottom file 4, so 14 proves that the walk reached the end of
    // the chain; stopping early would leave 10.
    EXPECT_EQ(inspection->components.back().bytes, 14);  // the blob and the chain's bottom file
}

// The identifier becomes a path component under the Library folders, so one that is empty, shared,
// or able to step into another folder must yield no Library places at all. A backslash is an
// ordinary file name character here and stays usable.
TEST(AppUninstallInspectionTest, OnlyTheBundleUnlessOneAppOwnsAUsableIdentifier) {
    struct Case {
        std::string name;
        std::string identifier;
        bool twin;  // a second installed app carries the same identifier
        Paths components;
    };
    // With com/example, plain joining would reach the Caches/com/example folder created below,
    // which really exists; its absence from the expected paths shows that the identifier was
    // refused and not merely that nothing was found.
    const std::vector<Case> cases = {
        {"no identifier", "", false, {"Applications/Tool.app"}},
        {"shared identifier", "com.example.tool", true, {"Applications/Tool.app"}},
        {"a slash", "com/example", false, {"Applications/Tool.app"}},
        {"dot dot", "..", false, {"Applications/Tool.app"}},
        {"a backslash", "com\\example", false, {"Applications/Tool.app", "home/Library/Caches/com\\example"}},
    };
    for (const auto& c : cases) {
        UninstallHarness h;
        h.install("Tool.app", c.identifier);
        // The twin is left out of the expected components, yet its presence in the inventory is
        // enough to withdraw the first app's Library places, since that data could belong to
        // either app.
        if (c.twin) h.install("Twin.app", c.identifier);
        h.library("Caches/com.example.tool/blob");
        h.library("Caches/com/example/blob");
        h.library("Caches/com\\example/blob");
        // The inventory keeps only identifiers of the usual form; the inspection is given whatever it has.
        auto app = h.app("Tool");
        auto installed = h.inventory();
        // The raw identifier is written into both the app and the first inventory entry, so the
        // two agree and the inspection judges the identifier itself. Without this, the unusual
        // forms would be lost before reaching it.
        for (auto* entry : {&app, &installed.front()})
            if (!c.identifier.empty()) entry->bundleID = c.identifier;
        h.make();
        const auto inspection = AppUninstallInspection::inspect(app, std::nullopt, installed,
                                                                h.engine().currentPolicy(), {}, h.environment(false));
        // The cache of com.example.tool exists in every case, including the one where two apps
        // share that identifier, so its omission there comes from the ownership rule.
        EXPECT_EQ(relativePaths(inspection.components, h.tree.path()), c.components) << c.name;
    }
}

// Library places come from two sources, the app's identifier and the junk rules tied to the app,
// and the merged list must hold each folder once.
TEST(AppUninstallInspectionTest, JunkRuleFoldersJoinWithoutRepeatingOrNestingAnother) {
    UninstallHarness h;
    h.install("Xcode.app", "com.apple.dt.Xcode");
    h.library("Caches/com.apple.dt.Xcode/blob");  // also a junk rule of this app: one component
    h.library("Developer/Xcode/iOS DeviceSupport/17.0/symbols");  // a rule folder of this app
    h.library("Developer/Xcode/Archives/old.xcarchive");  // a rule with guidance: not the app's to remove
    const auto inspection = h.inspect(h.app("Xcode"));
    // Four paths were created for the app but three components are expected: the cache found by
    // both routes counts once, and Archives stays out because its rule carries guidance.
    EXPECT_EQ(relativePaths(inspection.components, h.tree.path()),
              (Paths{"Applications/Xcode.app", "home/Library/Caches/com.apple.dt.Xcode",
                     "home/Library/Developer/Xcode/iOS DeviceSupport"}));
}

TEST(AppUninstallInspectionTest, AChangedOrVanishedBundleAndTheLibraryStillChecked) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    h.library("Caches/com.example.tool/blob");
    // The app and the inventory are captured before anything changes, so both inspections below
    // compare this older record with what is on disk by then.
    const InstalledApplication app = h.app("Tool");
    const auto installed = h.inventory();
    h.make();
    auto inspect = [&] {
        return AppUninstallInspection::inspect(app, std::nullopt, installed, h.engine().currentPolicy(), {},
                                               h.environment(false));
    };

    // Adding an entry alters the bundle folder itself, so its recorded identity no longer matches
    // even though the app is still at the same path.
    h.tree.file("Applications/Tool.app/new", "x");  // the bundle folder changed
    auto inspection = inspect();
    ASSERT_NE(inspection.bundleComponent(), nullptr);
    // Refers to a component of the current inspection, so it must not be read once that variable
    // is assigned again below.
    const AppComponent& bundle = *inspection.bundleComponent();
    EXPECT_EQ(bundle.blockReason, changedText);
    EXPECT_TRUE(bundle.partial);
    EXPECT_FALSE(bundle.reviewedItem);
    EXPECT_EQ(bundle.bytes, 0);
    // A blocked bundle drops out of the removable paths without taking the Library data with it;
    // the cache remains selectable on its own.
    EXPECT_EQ(inspection.removablePaths(), (std::set<std::string>{h.tree / "home/Library/Caches/com.example.tool"}));

    // A bundle that is gone gives no component at all, unlike the changed one, which stayed in the
    // list with a reason. Callers therefore have to expect a null bundle component.
    std::filesystem::remove_all(h.tree / "Applications/Tool.app");
    inspection = inspect();
    EXPECT_EQ(inspection.bundleComponent(), nullptr);
    EXPECT_EQ(relativePaths(inspection.components, h.tree.path()), (Paths{"home/Library/Caches/com.example.tool"}));
}

TEST(AppUninstallInspectionTest, ARefusedLibraryItemIsBlockedWithTheReviewsText) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    h.library("Preferences/com.example.tool.plist", "12345");
    // Places a symbolic link where the cache folder would be, so the item is found by name but
    // refused by the policy.
    h.tree.link("home/Library/Caches/com.example.tool", h.tree / "elsewhere");
    h.make();
    // This is a local copy, so the exclusion set on the next line applies to the inspection below
    // and leaves the engine's own policy as it was.
    auto policy = h.engine().currentPolicy();
    policy.setExclusions({h.tree / "home/Library/Preferences"});
    const auto inspection =
        AppUninstallInspection::inspect(h.app("Tool"), std::nullopt, h.inventory(), policy, {}, h.environment(false));
    // The indexes below rely on this order: the bundle, then Caches, then Preferences.
    ASSERT_EQ(inspection.components.size(), 3u);
    const AppComponent& link = inspection.components[1];
    const AppComponent& preferences = inspection.components[2];
    EXPECT_EQ(link.title, "com.example.tool");
    ASSERT_TRUE(link.blockReason);
    // Searching from position 0 for the prefix makes this a starts-with test, so the rest of the
    // refusal may be reworded without breaking it.
    EXPECT_EQ(link.blockReason->rfind("Not selected: ", 0), 0u) << *link.blockReason;
    EXPECT_EQ(link.bytes, 0);  // a link: no size of its own
    ASSERT_TRUE(preferences.blockReason);
    EXPECT_EQ(preferences.bytes, 5);  // a regular file keeps its size
    EXPECT_TRUE(preferences.partial);
    EXPECT_FALSE(preferences.reviewedItem);
}

TEST(AppUninstallInspectionTest, AnAdministratorOwnedBundleNeedsTheHelperUnlessTheRulesRefuseIt) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    // The bundle lies one folder below Applications, which makes it count as part of a suite when
    // an administrator owns it.
    h.install("Suite/Part.app", "com.example.part");
    h.install("Own.app", "local.sorvel.app");
    h.library("Caches/com.example.tool/blob");

    // The true argument makes the harness present the bundle as administrator-owned; the files
    // themselves are the same in either case.
    const auto tool = h.inspect(h.app("Tool"), true);
    ASSERT_NE(tool.bundleComponent(), nullptr);
    EXPECT_TRUE(tool.bundleComponent()->needsAdministrator);
    EXPECT_TRUE(tool.bundleComponent()->reviewedItem);
    EXPECT_FALSE(tool.components.at(1).needsAdministrator);  // Library data stays the user's

    const auto part = h.inspect(h.app("Part"), true);
    ASSERT_NE(part.bundleComponent(), nullptr);
    EXPECT_EQ(part.bundleComponent()->blockReason,
              "Not selected: This app is part of an application suite. Use the vendor's uninstaller so the rest of "
              "the suite is removed with it.");
    // A refused bundle must not also ask for the helper, since there is no removal left for it to
    // perform.
    EXPECT_FALSE(part.bundleComponent()->needsAdministrator);
    EXPECT_EQ(h.inspect(h.app("Own"), true).bundleComponent()->blockReason,
              "Not selected: Sorvel can't uninstall itself.");
    // The same suite part as the user's own: no helper, nothing refused by its rules.
    EXPECT_FALSE(h.inspect(h.app("Part"), false).bundleComponent()->needsAdministrator);
}

TEST(AppUninstallInspectionTest, OnlyTheAdministratorsBundleNeedsTheHelperAndNotWhenSorvelRunsAsTheAdministrator) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    const std::string elsewhere =
        "Not selected: Only apps directly in the Applications folder can be removed with administrator rights.";
    // The files belong to whoever runs the tests, so the cases vary which account the environment
    // calls root and which it says is running. Setting rootOwner to this value makes the bundle
    // the administrator's; setting it to otherRoot makes it an ordinary user's.
    const std::uint32_t owner = ::getuid();  // the tree's owner stands for whoever the case names
    struct Case {
        std::string name;
        std::uint32_t rootOwner;
        std::uint32_t runningAccount;
        bool needsAdministrator;
        // An empty optional means no block reason is expected, which is compared directly with the
        // component's own optional below.
        std::optional<std::string> outsideTheApplicationsFolder;  // the block reason there
    };
    const std::vector<Case> cases = {
        {"the administrator's app, an ordinary account", owner, UninstallHarness::otherAccount, true, elsewhere},
        {"the administrator's app, running as the administrator", owner, owner, false, std::nullopt},
        {"the user's own app", UninstallHarness::otherRoot, owner, false, std::nullopt},
    };
    for (const auto& c : cases) {
        auto environment = h.environment(c.rootOwner, c.runningAccount);
        const auto inside = h.inspect(h.app("Tool"), environment);
        ASSERT_NE(inside.bundleComponent(), nullptr) << c.name;
        EXPECT_EQ(inside.bundleComponent()->needsAdministrator, c.needsAdministrator) << c.name;
        // Needing the helper does not block the bundle: its path is in the removable set in all
        // three cases.
        EXPECT_EQ(inside.removablePaths().count(h.app("Tool").url.path), 1u) << c.name;

        // The bundle stays where it is and the environment's applications folder moves instead, so
        // the same app now lies outside it. The environment is rebuilt for each case, so this
        // change does not carry over to the next.
        environment.applications = h.tree.url("home/Applications", true);
        const auto outside = h.inspect(h.app("Tool"), environment);
        ASSERT_NE(outside.bundleComponent(), nullptr) << c.name;
        EXPECT_EQ(outside.bundleComponent()->blockReason, c.outsideTheApplicationsFolder) << c.name;
    }
}

TEST(AppUninstallInspectionTest, ARootOwnedBundleThisAccountCannotListIsUnreadableNotMisplaced) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to own the bundle";
    UninstallHarness h;
    const std::string bundle = h.install("Locked.app", "com.example.locked");
    // Locked before the inventory reads it, so the identity it recorded is the bundle's own.
    ASSERT_EQ(::chmod(h.tree.path().c_str(), 0755), 0);
    // Both parent folders must let other accounts pass through; otherwise the unprivileged run
    // would fail at an ancestor and not at the locked bundle this test is about.
    ASSERT_EQ(::chmod((h.tree / "Applications").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(bundle.c_str(), 0700), 0);
    const auto app = h.app("Locked");
    const auto installed = h.inventory();
    const FilePolicy policy = h.engine().currentPolicy();
    // The same check is run under two accounts, so it folds the result into one string that tells
    // apart a missing bundle, a block reason and a partial measurement.
    const auto report = [&] {
        AppUninstallInspection::Environment environment;  // runs as whoever calls
        environment.rootOwner = 0;  // the real administrator; the bundle lies outside its applications folder
        const auto inspection = AppUninstallInspection::inspect(app, std::nullopt, installed, policy, {}, environment);
        const AppComponent* component = inspection.bundleComponent();
        if (!component) return std::string("no bundle");
        return component->blockReason.value_or("removable") + (component->partial ? " (partial)" : "");
    };
    // The bundle is root-owned and also outside the applications folder, so two refusals could
    // apply; the unreadable one is expected to win.
    EXPECT_EQ(testing::Unprivileged::run([&](const testing::Unprivileged::Channel&) { return report(); }),
              "Not selected: The file is unavailable, inaccessible, or an ancestor is a symbolic link. (partial)");
    // Running as root, the bundle is the account's own: no rule about administrator-installed apps applies.
    EXPECT_EQ(report(), "removable");
}

TEST(AppUninstallInspectionTest, AHandoffLeavesNothingToRemove) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    // This folder inside the bundle is what turns the uninstall into a handoff to the app's own
    // instructions.
    h.tree.folder("Applications/Tool.app/Contents/Library/SystemExtensions");
    const auto inspection = h.inspect(h.app("Tool"));
    ASSERT_TRUE(inspection.handoff);
    EXPECT_EQ(inspection.handoff->kind, AppUninstallHandoff::Kind::appInstructions);
    EXPECT_TRUE(inspection.bundleComponent()->reviewedItem);
    EXPECT_TRUE(inspection.removablePaths().empty());
    // Naming the bundle's path explicitly still gives no requests, so a caller cannot get round
    // the handoff by passing paths of its own.
    EXPECT_TRUE(inspection.cleanupRequests({inspection.bundleComponent()->url.path}).empty());
}

TEST(AppUninstallInspectionTest, CancellationAndAVanishingItemEndTheWholeInspection) {
    UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    h.library("Caches/com.example.tool/blob");
    std::stop_source stop;
    // Stopping before the call makes the outcome certain: the inspection has to notice the token
    // and throw rather than return a partial list.
    stop.request_stop();
    EXPECT_THROW(h.inspect(h.app("Tool"), false, stop.get_token()), CancellationError);

    // The cache folder goes while the bundle, found a moment earlier, is being reviewed.
    h.make();
    const FileURL bundle = h.tree.url("Applications/Tool.app", true);
    const auto policy = testing::changingOnValidation(h.engine().currentPolicy(), bundle, 1, [&] {
        std::filesystem::remove_all(h.tree / "home/Library/Caches/com.example.tool");
    });
    // A vanished item ends the whole inspection with an identity error, whereas a refused one
    // becomes a blocked component and the rest carry on.
    EXPECT_THROW(
        AppUninstallInspection::inspect(h.app("Tool"), std::nullopt, h.inventory(), policy, {}, h.environment(false)),
        IdentityError);
}

TEST(AppUninstallInspectionTest, RequestsCarryTheManifestAndTheAppTheyUninstall) {
    UninstallHarness h;
    const std::string bundle = h.install("Tool.app", "com.example.tool");
    h.library("Caches/com.example.tool/blob", "abc");
    h.library("Preferences/com.example.tool.plist");
    const auto inspection = h.inspect(h.app("Tool"));
    const std::string cache = h.tree / "home/Library/Caches/com.example.tool";
    // The last path matches no component, so it is dropped silently and two requests come back, in
    // component order.
    const auto requests = inspection.cleanupRequests({bundle, cache, h.tree / "not/a/component"});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url.path, bundle);
    EXPECT_EQ(requests[1].url.path, cache);
    for (const auto& request : requests) {
        // Library requests carry the app's identifier and bundle root too, so each one can be tied
        // to its uninstall without looking at the others.
        EXPECT_EQ(request.ownerBundleID, "com.example.tool");
        EXPECT_EQ(request.applicationBundleRoot->path, bundle);
        EXPECT_TRUE(request.reviewedItem);
    }
    EXPECT_EQ(requests[1].bytes, 3);
    EXPECT_EQ(requests[1].expected, h.tree.identity("home/Library/Caches/com.example.tool"));
}

}  // namespace
}  // namespace sorvel
