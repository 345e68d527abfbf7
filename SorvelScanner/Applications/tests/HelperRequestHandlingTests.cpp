/*
 * Plays both sides of a privileged removal on temporary trees. An item is reviewed under the
 * caller's policy, the reviewed manifest becomes a request, the disk or the request may then be
 * altered, and the helper's handling is run on it. Status, message and what is left on disk are
 * compared with the expectation. The review has to be captured before the alteration, or there
 * would be no difference to detect. The last tests send encoded bytes in place of request values.
 */
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallHandling.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "platform/tests/DeepChain.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

namespace PU = ProtectedUninstall;
using Status = PU::Result::Status;
using testing::bundle;
using testing::reviewApplication;
using testing::ReviewTree;

// Expected when the bundle folder is still the reviewed one but the digest rebuilt from its
// contents differs from the digest in the request.
constexpr const char* appDigestText =
    "Files changed after you reviewed them. Nothing was deleted; refresh and review again.";
// Expected when the bundle itself does not match: its folder has another identity, a link stands
// in its place, or its identifier differs from the requested one.
constexpr const char* appChanged = "The app changed after you reviewed it. Refresh the inventory.";
// Also the answer when the applications folder has become a link, although the bundle could still
// be reached through it.
constexpr const char* appMissing = "The app is no longer there. Refresh the inventory.";
// A list of running programs that cannot be read leads to a refusal; it does not count as an empty
// list.
constexpr const char* unchecked = "Running programs could not be checked. Nothing was deleted.";

// As root the fixture is what the helper meets: root-owned items removed for an unprivileged caller. Otherwise
// the test's own user stands in for both.
struct Actors {
    std::uint32_t caller = testing::runningAsRoot() ? testing::otherUser() : ::getuid();
    // Passed to the handling as the owner that installed items must have. Outside root this is the
    // test user's own id, because the fixture files then belong to that user.
    std::uint32_t rootOwner = ::geteuid();
};

FilePolicy reviewPolicy(const FileURL& home, std::uint32_t caller) { return FilePolicy({}, {}, home, caller); }

// The policy fields are filled in before the capture, which works under that policy. The
// classifier reduces the kind to yes or no, so the caller has to name the kind separately when it
// builds the request.
ReviewedItem reviewSystemItem(const FileURL& item, const FileURL& library, const FileURL& home, std::uint32_t caller) {
    FilePolicy policy = reviewPolicy(home, caller);
    policy.systemJunkRoot = item;
    policy.systemJunkAccess = ProtectedBundleAccess{caller};
    policy.systemLibrary = library;
    policy.systemJunkClassifier = [](const FileURL& url, const FileURL& folder) {
        return SystemJunk::kind(url, folder).has_value();
    };
    return ReviewPlan::capture(item, FileIdentity::read(item), "Mac-wide junk", policy, false);
}

// The list is captured by value, so the returned function can outlive the argument. The optional
// is filled even for an empty list: that means nothing runs, whereas an empty optional means it
// could not be found out.
PU::RunningExecutables running(std::vector<std::string> paths) {
    return [paths] { return std::optional<std::vector<std::string>>(paths); };
}

// An empty afterReview or request function skips that step. A null runningExecutables stands for a
// program running inside the bundle, whose path is known only after the row's tree exists.
struct AppScenario {
    const char* name;
    std::function<void(ReviewTree&)> afterReview;  // what changes between the review and the request
    std::function<void(PU::Request&)> request;  // what the request says differently
    PU::RunningExecutables runningExecutables;
    Status status;
    std::string message;
    bool programLeft;  // the bundle's program is still somewhere in the fixture
};

// One row removes the bundle; the others each change one thing and expect a refusal with its own
// message and nothing removed.
TEST(HelperRequestHandlingTest, RemovesAnAppOnlyWhenTheRebuiltManifestMatchesTheReview) {
    const Actors actors;
    const auto nothingRuns = running({"/usr/bin/sorvel-unrelated"});
    const std::vector<AppScenario> table = {
        {"unchanged", {}, {}, nothingRuns, Status::deleted, "Permanently deleted.", false},
        {"a file changed inside",
         [](ReviewTree& t) { t.file("Applications/Tool.app/Contents/Resources/data", "more"); },
         {},
         nothingRuns,
         Status::refused,
         appDigestText,
         true},
        {"a file added inside",
         [](ReviewTree& t) { t.file("Applications/Tool.app/Contents/Resources/new"); },
         {},
         nothingRuns,
         Status::refused,
         appDigestText,
         true},
        {"a file swapped for a link",
         [](ReviewTree& t) {
             // The link leads to a file outside the bundle whose text is read again after the
             // request, which would show a removal that had followed it.
             std::filesystem::remove(t / "Applications/Tool.app/Contents/Resources/data");
             t.link("Applications/Tool.app/Contents/Resources/data", t / "outside");
         },
         {},
         nothingRuns,
         Status::refused,
         appDigestText,
         true},
        {"the bundle swapped for a link",
         [](ReviewTree& t) {
             // The real folder keeps its identity under the new name, so a lookup that followed
             // the link would find exactly what was reviewed. The link itself has to be noticed.
             std::filesystem::rename(t / "Applications/Tool.app", t / "Applications/Moved.app");
             t.link("Applications/Tool.app", t / "Applications/Moved.app");
         },
         {},
         nothingRuns,
         Status::refused,
         appChanged,
         true},
        {"the applications folder swapped for a link",
         [](ReviewTree& t) {
             // Each path below still resolves to unchanged files, so the refusal depends on
             // noticing a link in the parent folder and not in the bundle.
             std::filesystem::rename(t / "Applications", t / "Elsewhere");
             t.link("Applications", t / "Elsewhere");
         },
         {},
         nothingRuns,
         Status::refused,
         appMissing,
         true},
        {"the bundle replaced by a copy",
         [](ReviewTree& t) {
             // The copy has the same names and contents but is a new folder. The old one still
             // exists, so its inode number cannot be reused and the identity is sure to differ.
             std::filesystem::rename(t / "Applications/Tool.app", t / "Old.app");
             std::filesystem::copy(t / "Old.app", t / "Applications/Tool.app",
                                   std::filesystem::copy_options::recursive);
         },
         {},
         nothingRuns,
         Status::refused,
         appChanged,
         true},
        {"the bundle gone",
         [](ReviewTree& t) { std::filesystem::remove_all(t / "Applications/Tool.app"); },
         {},
         nothingRuns,
         Status::refused,
         appMissing,
         false},
        {"a program running inside",
         {},
         {},
         nullptr,
         Status::refused,
         "A program from this app is still running. Quit it and try again.",
         true},
        {"running programs unknown",
         {},
         {},
         [] { return std::optional<std::vector<std::string>>(); },
         Status::refused,
         unchecked,
         true},
        {"another identifier",
         {},
         [](PU::Request& r) { r.bundleID = "com.example.other"; },
         nothingRuns,
         Status::refused,
         appChanged,
         true},
        {"another digest",
         {},
         [](PU::Request& r) { r.inventoryDigest = std::string(64, '0'); },
         nothingRuns,
         Status::refused,
         appDigestText,
         true},
        {"a digest in capitals",
         {},
         [](PU::Request& r) {
             // The digest is compared as exact text, so the same digits in capitals do not match.
             // The cast to unsigned char is needed because std::toupper is undefined for negative
             // values.
             for (char& c : r.inventoryDigest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         nothingRuns,
         Status::refused,
         appDigestText,
         true},
    };
    for (const auto& scenario : table) {
        SCOPED_TRACE(scenario.name);
        // A new tree for each row, since rows delete, move or replace the bundle.
        ReviewTree tree;
        tree.folder("Home");
        tree.file("outside", "not the app's");
        const std::string app = bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
        tree.file("Applications/Tool.app/Contents/MacOS/Tool", "#!/bin/sh\n");
        tree.file("Applications/Tool.app/Contents/Resources/data", "data");
        const FileURL home = tree.url("Home", true);
        // Captured after the last fixture write; a later write inside the bundle would change the
        // manifest and make the "unchanged" row fail.
        const ReviewedItem reviewed = reviewApplication(FileURL(app, true), home, actors.caller);
        PU::Request request = PU::request(reviewed, "com.example.tool");
        // Alters what the request claims and leaves the disk alone; the next step does the
        // opposite. That keeps the cause of a refusal clear.
        if (scenario.request) scenario.request(request);
        if (scenario.afterReview) scenario.afterReview(tree);
        // The null case is resolved here because the path of the program contains the name of this
        // row's tree.
        const auto runningNow =
            scenario.runningExecutables ? scenario.runningExecutables : running({app + "/Contents/MacOS/Tool"});

        const PU::Result result =
            PU::perform(request, actors.caller, home, tree.url("Applications", true), actors.rootOwner, runningNow);

        EXPECT_EQ(result.status, scenario.status);
        // Holds for the deleted row and must be false for each refusal, so a refusal cannot hide a
        // partial removal.
        EXPECT_EQ(result.removedContents, scenario.status == Status::deleted);
        EXPECT_EQ(result.message, scenario.message);
        // Rows move the bundle to Moved.app, Elsewhere or Old.app, so the program is looked for in
        // each of these places. After a deletion it must be in none of them.
        EXPECT_EQ(tree.exists("Applications/Tool.app/Contents/MacOS/Tool") ||
                      tree.exists("Applications/Moved.app/Contents/MacOS/Tool") ||
                      tree.exists("Elsewhere/Tool.app/Contents/MacOS/Tool") ||
                      tree.exists("Old.app/Contents/MacOS/Tool"),
                  scenario.programLeft);
        EXPECT_EQ(tree.read("outside"), "not the app's");
    }
}

// A chain of folders inside the bundle is reviewed, checked again and removed by the helper's request handling on a
// stack far smaller than a walk that recursed per level would need.
TEST(HelperRequestHandlingTest, RemovesAChainOfAnyDepthInsideAnApp) {
    const Actors actors;
    ReviewTree tree;
    tree.folder("Home");
    const std::string app = bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    tree.file("Applications/Tool.app/Contents/MacOS/Tool", "#!/bin/sh\n");
    const std::string chain = app + "/Contents/Resources/chain";
    // Declared after the tree, so it is destroyed first and the chain is dealt with before the
    // tree's own cleanup. It also exists before the chain is built, which covers a failure
    // halfway.
    const testing::DeepTreeRemoval teardown(chain);
    std::filesystem::create_directories(chain);
    testing::makeChain(chain, testing::chainLevels, "d", "leaf");
    const FileURL home = tree.url("Home", true);
    // Lives outside the lambda so that the result can be checked back on the normal stack; it
    // stays empty if the request was never performed.
    std::optional<PU::Result> result;
    // Review, request and removal all run on the small stack, while the chain is built outside it.
    testing::onSmallStack([&] {
        const ReviewedItem reviewed = reviewApplication(FileURL(app, true), home, actors.caller);
        // Shows that the review walked the whole chain. Without this, a manifest that stopped
        // early on both sides could still match.
        EXPECT_GT(reviewed.inventory().size(), static_cast<size_t>(testing::chainLevels) + 2);
        result = PU::perform(PU::request(reviewed, "com.example.tool"), actors.caller, home,
                             tree.url("Applications", true), actors.rootOwner, running({"/usr/bin/sorvel-unrelated"}));
    });
    // Asserted because the optional is dereferenced next.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Status::deleted);
    EXPECT_EQ(result->message, "Permanently deleted.");
    EXPECT_FALSE(tree.exists("Applications/Tool.app"));
}

TEST(HelperRequestHandlingTest, RefusesAnAppInstalledWithoutAdministratorRights) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "needs a root-owned applications folder";
    const Actors actors;
    ReviewTree tree;
    tree.folder("Home");
    const std::string app = bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    // Done before the review, so identity and digest agree with the request and ownership is what
    // is left to refuse.
    testing::chownTree(app, actors.caller);
    const FileURL home = tree.url("Home", true);
    const PU::Request request =
        PU::request(reviewApplication(FileURL(app, true), home, actors.caller), "com.example.tool");
    const auto result = PU::perform(request, actors.caller, home, tree.url("Applications", true), 0, running({}));
    EXPECT_EQ(result,
              PU::Result::refused("Only apps installed with administrator rights use the administrator helper."));
    EXPECT_TRUE(tree.exists("Applications/Tool.app/Contents/Info.plist"));
}

TEST(HelperRequestHandlingTest, AReadOnlyVolumeFailsTheLastCheckAndNothingIsRemoved) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "needs a read-only mount";
    const Actors actors;
    ReviewTree tree;
    tree.folder("Home");
    const std::string app = bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    const FileURL home = tree.url("Home", true);
    const PU::Request request =
        PU::request(reviewApplication(FileURL(app, true), home, actors.caller), "com.example.tool");
    // Mounting the bundle on itself gives it a mount of its own that can be made read-only without
    // affecting the rest of the tree. Device and inode stay the same, so the reviewed identity
    // still matches.
    ASSERT_TRUE(tree.bindMount("Applications/Tool.app", "Applications/Tool.app"));
    // Linux needs this second call: the read-only flag takes effect for a bind mount when it is
    // remounted.
    ASSERT_EQ(::mount(nullptr, app.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);

    const auto result = PU::perform(request, actors.caller, home, tree.url("Applications", true), 0, running({}));
    // The status is failed and not refused: the request matched the review, and the stop comes
    // from the check for writable folders, before anything is removed.
    EXPECT_EQ(result, (PU::Result{Status::failed, false,
                                  "A selected folder changed or is not writable. No files were deleted."}));
    EXPECT_TRUE(tree.exists("Applications/Tool.app/Contents/Info.plist"));
}

TEST(HelperRequestHandlingTest, RemovesRootOwnedJunkUnderAFixtureLibraryOnlyAsReviewed) {
    const Actors actors;
    const char* systemDigestText = "Files changed after you reviewed them. Nothing was deleted; scan and review again.";
    // Works like AppScenario, with the claimed kind in place of a free edit of the request. A null
    // runningExecutables again stands for a program inside the item.
    struct Scenario {
        const char* name;
        std::function<void(ReviewTree&)> afterReview;
        SystemJunk::Kind kind;
        PU::RunningExecutables runningExecutables;
        Status status;
        std::string message;
        bool blobLeft;
    };
    const auto nothingRuns = running({});
    const std::vector<Scenario> table = {
        {"unchanged", {}, SystemJunk::Kind::cache, nothingRuns, Status::deleted, "Permanently deleted.", false},
        {"a file changed inside", [](ReviewTree& t) { t.file("Library/Caches/com.vendor.cache/blob", "changed"); },
         SystemJunk::Kind::cache, nothingRuns, Status::refused, systemDigestText, true},
        {"claimed as a log",
         {},
         SystemJunk::Kind::log,
         nothingRuns,
         Status::refused,
         "This item is not system junk Sorvel can remove.",
         true},
        {"a program running inside",
         {},
         SystemJunk::Kind::cache,
         nullptr,
         Status::refused,
         "A program is running from this item. Quit it and try again.",
         true},
        {"the item gone", [](ReviewTree& t) { std::filesystem::remove_all(t / "Library/Caches/com.vendor.cache"); },
         SystemJunk::Kind::cache, nothingRuns, Status::refused, "This item is no longer there. Scan again.", false},
        {"the item replaced",
         [](ReviewTree& t) {
             // The new folder holds a blob with the same text but has another identity, so the
             // message is about the item and not its files. The blob expected to remain is the new
             // one.
             std::filesystem::rename(t / "Library/Caches/com.vendor.cache", t / "old");
             t.file("Library/Caches/com.vendor.cache/blob", "data");
         },
         SystemJunk::Kind::cache, nothingRuns, Status::refused, "This item changed after you reviewed it. Scan again.",
         true},
    };
    for (const auto& scenario : table) {
        SCOPED_TRACE(scenario.name);
        ReviewTree tree;
        tree.folder("Home");
        tree.file("Library/Caches/com.vendor.cache/blob", "data");
        tree.file("Library/Caches/com.vendor.cache/bin/helper", "#!/bin/sh\n");
        const FileURL library = tree.url("Library", true);
        const FileURL item = tree.url("Library/Caches/com.vendor.cache", true);
        const FileURL home = tree.url("Home", true);
        // The kind comes from the row and not from the review, which is how a cache folder can be
        // claimed as a log.
        const PU::SystemRequest request =
            PU::systemRequest(reviewSystemItem(item, library, home, actors.caller), scenario.kind);
        if (scenario.afterReview) scenario.afterReview(tree);
        // Reports the item's own bin/helper as running when the row leaves the function null.
        const auto runningNow =
            scenario.runningExecutables ? scenario.runningExecutables : running({item.path + "/bin/helper"});

        // The last argument answers whether a given path exists. The launch daemon checks below
        // replace it to stand for an installed program.
        const auto result =
            PU::performSystem(request, actors.caller, home, library, actors.rootOwner, runningNow, SystemJunk::exists);
        EXPECT_EQ(result.status, scenario.status);
        EXPECT_EQ(result.message, scenario.message);
        EXPECT_EQ(tree.exists("Library/Caches/com.vendor.cache/blob"), scenario.blobLeft);
    }

    // A launch daemon whose program is still there is refused before its manifest is walked.
    ReviewTree tree;
    tree.folder("Home");
    const std::string daemon =
        tree.file("Library/LaunchDaemons/com.vendor.daemon.plist",
                  testing::plistBytes({{"Program", "/nonexistent/sorvel-daemon"}}, PropertyListValue::Format::xml));
    // Backdated before the review, because the modification time belongs to the identity that the
    // request carries.
    testing::age(daemon, std::chrono::system_clock::now(), 15);
    const FileURL library = tree.url("Library", true);
    const PU::SystemRequest request = PU::systemRequest(
        reviewSystemItem(FileURL(daemon), library, tree.url("Home", true), actors.caller), SystemJunk::Kind::leftover);
    // Says yes to any path, so the daemon's program counts as installed although no such file
    // exists.
    const auto stillThere = [](const std::string&) { return true; };
    // The same request is used again below, so this refusal must leave the file exactly as
    // reviewed.
    EXPECT_EQ(PU::performSystem(request, actors.caller, tree.url("Home", true), library, actors.rootOwner, running({}),
                                stillThere),
              PU::Result::refused("The program this background item starts is still installed."));
    // With the real lookup the program is missing, and the request just refused now removes the
    // file.
    EXPECT_EQ(PU::performSystem(request, actors.caller, tree.url("Home", true), library, actors.rootOwner, running({}),
                                SystemJunk::exists)
                  .status,
              Status::deleted);
    EXPECT_FALSE(tree.exists("Library/LaunchDaemons/com.vendor.daemon.plist"));
}

// The check the helper makes before it asks the system's authority: the refusal the removal would answer, or
// nothing when the removal would go on, and nothing removed either way.
TEST(HelperRequestHandlingTest, ACheckAloneAnswersTheRemovalsRefusalAndRemovesNothing) {
    if (!testing::runningAsRoot()) GTEST_SKIP() << "needs a root-owned applications folder";
    // The check is not given a list of running programs, so the real one is used. If that cannot
    // be read, a refusal would be expected even for an unchanged application.
    if (!PU::runningExecutablePaths()) GTEST_SKIP() << "This system hides processes from root.";
    const Actors actors;
    ReviewTree tree;
    tree.folder("Home");
    const std::string app = bundle(tree, "Applications/Tool.app", {{"CFBundleIdentifier", "com.example.tool"}});
    tree.file("Applications/Tool.app/Contents/Resources/data", "data");
    const FileURL applications = tree.url("Applications", true);
    // The check takes no home folder as an argument, so the review uses the one looked up for the
    // caller.
    const ReviewedItem reviewed = reviewApplication(FileURL(app, true), PU::homeOf(actors.caller), actors.caller);
    // Encoded once and reused after the file changes below, so the difference in the answers comes
    // from the disk alone.
    const std::string bytes = PU::encode(PU::request(reviewed, "com.example.tool"));

    // An empty answer means that the removal would go on; the file checked next shows that it did
    // not start.
    EXPECT_EQ(PU::requestRefusal(bytes, actors.caller, applications), std::nullopt);
    EXPECT_TRUE(tree.exists("Applications/Tool.app/Contents/Resources/data"));
    // The byte 0xFF cannot occur in UTF-8 text, so this fails to parse at all.
    EXPECT_EQ(PU::requestRefusal("\xFF", actors.caller, applications),
              PU::encode(PU::Result::refused("The request could not be read.")));
    // This is valid JSON, but the required fields are missing; the answer is the same as for
    // unreadable bytes.
    EXPECT_EQ(PU::systemRequestRefusal("{}", actors.caller),
              PU::encode(PU::Result::refused("The request could not be read.")));

    // "more" is as long as "data", so the size of the file does not give the change away.
    tree.file("Applications/Tool.app/Contents/Resources/data", "more");
    const auto refusal = PU::requestRefusal(bytes, actors.caller, applications);
    EXPECT_EQ(refusal, PU::encode(PU::Result::refused(appDigestText)));
    // The handling that really removes must give the same bytes as the check. It is run while the
    // contents differ, so the file has to survive it.
    EXPECT_EQ(refusal, PU::handle(bytes, actors.caller, applications));
    EXPECT_TRUE(tree.exists("Applications/Tool.app/Contents/Resources/data"));
}

TEST(HelperRequestHandlingTest, RequestBytesToReplyBytes) {
    // Has to be complete enough to parse and need not describe a real file, since the paths it is
    // sent with do not exist.
    const std::string identity = R"({"device":1,"inode":2,"mode":16877,"owner":0,"links":1,"size":0,)"
                                 R"("modifiedSeconds":0,"modifiedNanoseconds":0,"changedSeconds":0,)"
                                 R"("changedNanoseconds":0,"flags":0})";
    const std::string request = R"({"path":"/Applications/sorvel-test-missing.app","bundleID":"a.b.c",)"
                                R"("inventoryDigest":"x","rootIdentity":)" +
                                identity + "}";
    // JSON allows trailing spaces, so the request grows to an exact size without changing its
    // meaning. The size must not be below that of the request, or the unsigned subtraction would
    // wrap around.
    auto padded = [&](size_t size) { return request + std::string(size - request.size(), ' '); };
    const auto answer = [](const std::string& bytes) { return PU::decodeResult(PU::handle(bytes, ::getuid())); };

    // At exactly the limit the request is still read and gets as far as the missing application;
    // one byte more is turned away for its size.
    EXPECT_EQ(answer(padded(PU::Wire::maxRequestBytes)), PU::Result::refused(appMissing));
    EXPECT_EQ(answer(padded(PU::Wire::maxRequestBytes + 1)), PU::Result::refused("The request was too large."));
    // Parses as JSON but lacks the identifier, the digest and the identity.
    EXPECT_EQ(answer(R"({"path":"/Applications/x.app"})"), PU::Result::refused("The request could not be read."));
    EXPECT_EQ(answer("\xFF"), PU::Result::refused("The request could not be read."));

    // "junk" is not a kind the request format knows, so an otherwise complete request counts as
    // unreadable.
    const std::string system = R"({"path":"/Library/Caches/sorvel-test-missing","kind":"junk","inventoryDigest":"x",)"
                               R"("rootIdentity":)" +
                               identity + "}";
    EXPECT_EQ(PU::decodeResult(PU::handleSystem(system, ::getuid())),
              PU::Result::refused("The request could not be read."));
    std::string cache = system;
    // The path does not contain "junk", so the first match is the value of the kind. The four
    // characters are replaced by five, and the request becomes readable.
    cache.replace(cache.find("junk"), 4, "cache");
    // The caller id is above 2,147,483,647, the largest signed 32-bit value, but fits an unsigned
    // one. Such a caller still gets the answer about the missing item.
    EXPECT_EQ(PU::decodeResult(PU::handleSystem(cache, 4'000'000'000u)),
              PU::Result::refused("This item is no longer there. Scan again."));
}

}  // namespace
}  // namespace sorvel
