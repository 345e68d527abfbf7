/*
 * Follows the diagnostic report of a scan from a JunkScanResult to the file on disk. makeReport
 * condenses candidates, coverage and issues into totals and reason counts, and encode gives the
 * JSON text together with the app's identity. On the output side outputURL takes the path from the
 * arguments, checkOutput tests it early, and write creates the file and refuses one that exists by
 * then. Output failures arrive as OutputError, whose cases the tests compare through the Output
 * alias. richResult is the shared input for the tests of the whole document and of its sums.
 */
#include "SorvelScanner/Junk/ScanDiagnosticOutput.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "platform/EncodingError.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/tests/SourceFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace Report = ScanDiagnosticReport;
using Output = Report::OutputError::Case;

// Starts as a recognized candidate that can be reviewed, so a test changes only what differs. The
// size is part of the path too: 400 bytes gives found-400, which keeps candidates of different
// sizes apart.
JunkCandidate found(std::int64_t bytes, JunkCategory category, std::string owner = "Someone") {
    JunkCandidate candidate;
    candidate.url = FileURL("/Users/someone/Library/Caches/found-" + std::to_string(bytes), true);
    candidate.bytes = bytes;
    candidate.category = category;
    candidate.owner = std::move(owner);
    candidate.canReview = true;
    candidate.recognizedJunk = true;
    return candidate;
}

StorageDetails details(std::int64_t logical, bool partial, std::set<std::string> owners) {
    StorageDetails made;
    made.logicalBytes = logical;
    made.partial = partial;
    made.ownerBundleIDs = std::move(owners);
    return made;
}

// One of each kind of finding, coverage entry and issue.
JunkScanResult richResult() {
    JunkScanResult result;
    // The 750 milliseconds must not reach the report, which gives whole seconds.
    result.date = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'750));
    result.mode = JunkScanMode::deep;
    result.scannedLocations = 14;
    result.measuredBytes = 5000;
    result.configuredLocations = {ConfiguredStorageLocation{FileURL("/Users/someone/models", true), "Hugging Face",
                                                            "HF_HOME", StorageHandoff::huggingFace}};

    JunkCandidate ready = found(400, JunkCategory::developer, "npm download cache");  // a tool rule's owner
    ready.logicalBytes = 300;
    // Held back by a running app: it cannot be reviewed, names the app to quit and carries a block
    // reason.
    JunkCandidate quit = found(200, JunkCategory::developer, "Slack");
    quit.canReview = false;
    quit.appsToQuit = {"com.tinyspeck.slackmacgap"};
    quit.ownerBundleID = "com.tinyspeck.slackmacgap";
    quit.runningOwnerBundleIDs = {"com.tinyspeck.slackmacgap"};
    quit.blockReason = "Quit Slack before cleaning this cache.";
    quit.logicalBytes = 150;
    JunkCandidate blocked = found(100, JunkCategory::browser, "Browser");
    blocked.canReview = false;
    blocked.scanPartial = true;
    // The key built from these is org.example.a + org.example.b: sorted, each once, and without
    // the name that contains a space.
    blocked.ownerBundleIDs = {"org.example.b", "org.example.a", "bad id", "org.example.a"};
    // Mentions a partial measurement as well as a permission in capitals. Letter case is ignored
    // and the permission row is tried first, so this counts as access_denied.
    blocked.blockReason = "Only partly measured: PERMISSION denied for some files.";
    JunkCandidate storage = found(300, JunkCategory::applications, "Hugging Face");
    // The details bring their own logical size and partial flag, while the candidate's scanPartial
    // is left as it was. The owner named here is the same as ownerBundleID and appears once in the
    // key.
    storage.details = details(700, true, {"com.example.models"});
    storage.ownerBundleID = "com.example.models";
    storage.blockReason = "Managed by its app.";
    // The bare case: zero bytes, not recognized, no block reason, and a slash in both owner texts.
    JunkCandidate stranger = found(0, JunkCategory::user, "nobody/known");
    stranger.recognizedJunk = false;
    stranger.ownerBundleID = "with/slash";
    result.candidates = {ready, quit, blocked, storage, stranger};

    // Two entries share the measured state, so a state has to be counted and not just noted. The
    // other four states occur once each.
    result.coverage = {
        {FileURL("/a"), CoverageState::measured, "Measured."},
        {FileURL("/b"), CoverageState::measured, "Measured."},
        {FileURL("/c"), CoverageState::partial, "Changed while it was measured."},
        {FileURL("/d"), CoverageState::excluded, "Excluded in Settings."},
        {FileURL("/e"), CoverageState::unavailable, "The folder is unreadable."},
        {FileURL("/f"), CoverageState::unsupported, "On another volume."},
    };
    // reasonKey sorts these under access_denied, other and cloud_placeholder, in this order.
    result.issues = {"/g — Operation not permitted", "/h — something else", "/i — iCloud placeholder"};
    // All the seconds in this result are sums of powers of two, so a double holds them exactly and
    // the golden text needs no rounded digits.
    result.performance.applicationSeconds = 1.5;
    result.performance.discoverySeconds = 0.25;
    result.performance.locations = {{"developer", 12, 0.5, 0.125}, {"browser", 1, 0, 0}};
    return result;
}

// A fixed identity keeps the golden text the same on every machine. 64 characters is the length of
// a SHA-256 value in hexadecimal.
Report::AppIdentity fixedIdentity() {
    Report::AppIdentity identity;
    identity.bundleIdentifier = "local.sorvel.app";
    identity.version = "1.0";
    identity.build = "7";
    identity.executableModifiedAt = std::chrono::system_clock::time_point(std::chrono::seconds(1'690'000'000));
    identity.executableSHA256 = std::string(64, 'a');
    return identity;
}

// Reads the file in binary mode, so the comparison sees its bytes unchanged. A file that cannot be
// opened is recorded as a failure and gives an empty text.
std::string golden(const std::string& name) {
    const fs::path folder = testing::sourceFolder() / "SorvelScanner/Junk/tests/golden";
    std::ifstream in(folder / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << (folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ScanDiagnosticReport, TheDocumentOfAResultWithEveryKindOfFinding) {
    // Keys sorted at every level, whole UTC seconds with "Z", owner keys filtered, every reason row that
    // occurs, the absent identity members left out.
    const std::string text = Report::encode(richResult(), fixedIdentity());
    // Compared byte by byte, so a change in key order, spacing or number format fails as well as a
    // change in a value.
    EXPECT_EQ(text, golden("scan-report.json"));
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document.size(), 17u);
    EXPECT_EQ(document["totals"].size(), 17u);
    // An absent value has to leave out its key; writing it as null would fail here.
    EXPECT_EQ(text.find("null"), std::string::npos);
    // Every candidate and the configured location lie below /Users/someone, so this shows that
    // none of those paths, nor the user name in them, gets into the document.
    EXPECT_EQ(text.find("/Users/someone"), std::string::npos);
}

TEST(ScanDiagnosticReport, EveryCandidateAddsToOneCategoryOneOwnerAndAtMostOneBlockedReason) {
    const Report::Report report = Report::makeReport(richResult(), {});
    const auto sum = [](const std::map<std::string, Report::Totals>& map) {
        Report::Totals total;
        for (const auto& [key, totals] : map) {
            total.locations += totals.locations;
            total.allocatedBytes += totals.allocatedBytes;
            total.readyBytes += totals.readyBytes;
            total.partialBytes += totals.partialBytes;
            total.inspectionBytes += totals.inspectionBytes;
        }
        return total;
    };
    // A candidate counted under two owners, or under none, would make one of these sums differ
    // from the overall totals.
    for (const auto* map : {&report.categories, &report.owners}) {
        const Report::Totals total = sum(*map);
        EXPECT_EQ(total.locations, report.totals.locations);
        EXPECT_EQ(total.allocatedBytes, report.totals.allocatedBytes);
        EXPECT_EQ(total.readyBytes, report.totals.readyBytes);
        EXPECT_EQ(total.partialBytes, report.totals.partialBytes);
        EXPECT_EQ(total.inspectionBytes, report.totals.inspectionBytes);
    }
    // Three of the five candidates have a block reason: quit, blocked and storage. The storage one
    // counts although its canReview is still true.
    EXPECT_EQ(sum(report.blockedReasons).locations, 3);
}

TEST(ScanDiagnosticReport, StatusAndTheEmptyReport) {
    // A scan that found nothing is still completed. The default mode is quick, and every map stays
    // empty with no entries of zero.
    JunkScanResult empty;
    Report::Report report = Report::makeReport(empty, {});
    EXPECT_EQ(report.status, "completed");
    EXPECT_EQ(report.totals, Report::Totals{});
    EXPECT_EQ(report.measuredAllocatedBytes, 0);
    EXPECT_EQ(report.scanMode, "quick");
    EXPECT_TRUE(report.categories.empty() && report.owners.empty() && report.blockedReasons.empty() &&
                report.coverageStates.empty() && report.coverageReasons.empty() && report.issueReasons.empty());

    struct Case {
        std::vector<CoverageState> states;
        bool partialCandidate;
        bool unfinished;
        std::string status;
    };
    // Excluded and unsupported places are no gap, while partial and unavailable ones are. A partly
    // measured candidate is a gap even when all coverage is measured, and an unfinished scan
    // outranks any gap.
    const std::vector<Case> cases = {
        {{CoverageState::excluded, CoverageState::unsupported}, false, false, "completed"},
        {{CoverageState::measured, CoverageState::partial}, false, false, "completed_with_coverage_gaps"},
        {{CoverageState::unavailable}, false, false, "completed_with_coverage_gaps"},
        {{CoverageState::measured}, true, false, "completed_with_coverage_gaps"},
        {{CoverageState::unavailable}, true, true, "interrupted_with_completed_categories"},
    };
    for (const Case& c : cases) {
        JunkScanResult result;
        // Every entry gets the same reason text, so whether the excluded key appears depends on
        // the state alone.
        for (CoverageState state : c.states) result.coverage.push_back({FileURL("/x"), state, "Excluded."});
        if (c.partialCandidate) {
            result.candidates.push_back(found(10, JunkCategory::user));
            result.candidates.back().scanPartial = true;
        }
        result.unfinished = c.unfinished;
        report = Report::makeReport(result, {});
        EXPECT_EQ(report.status, c.status) << c.status;
        // Only entries that are not measured give a reason.
        EXPECT_EQ(report.coverageReasons.count("excluded"), c.states.back() == CoverageState::measured ? 0u : 1u);
    }
}

TEST(ScanDiagnosticReport, ReasonKeys) {
    // The words may stand anywhere in the text and in any letter case. A text that fits no row,
    // the empty one included, becomes other.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Partial: Permission denied", "access_denied"},  // the first row wins
        {"Operation NOT PERMITTED", "access_denied"},
        {"Excluded in Settings.", "excluded"},
        {"Depth limit reached", "scan_limit"},
        {"Files were still changing; not stable", "changed_or_partial"},
        {"An iCloud placeholder", "cloud_placeholder"},
        {"Holds a hard link", "linked_content"},
        {"Quit the app first", "running_owner_or_tool"},
        {"Owner could not be verified", "owner_unverified"},
        {"Shared with other users", "protected_or_managed"},
        {"On another volume", "volume_boundary"},
        {"The folder cannot be opened", "unavailable"},
        {"", "other"},
        {"Something odd", "other"},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(Report::reasonKey(text), key) << text;
}

TEST(ScanDiagnosticReport, OwnerKeys) {
    JunkCandidate candidate = found(1, JunkCategory::user, "npm download cache");
    // Without an identifier the owner text decides: the name of a tool rule is kept behind a
    // prefix, and other text gives one fixed key, so a free text such as Somebody does not appear
    // in the report.
    EXPECT_EQ(Report::ownerKey(candidate), "tool: npm download cache");
    candidate.owner = "Somebody";
    EXPECT_EQ(Report::ownerKey(candidate), "unknown_or_non_app");
    // A space, a leading dash, 201 characters and a path each fail the filter, so the fixed key
    // remains.
    candidate.ownerBundleIDs = {"has space", "-leading", std::string(201, 'a'), "/Users/x"};
    EXPECT_EQ(Report::ownerKey(candidate), "unknown_or_non_app");
    // 200 characters is the longest identifier that passes.
    candidate.ownerBundleIDs.insert(std::string(200, 'a'));
    candidate.ownerBundleID = "b.app";
    candidate.details = details(0, false, {"b.app", "A-1.x"});
    // All three sources are merged, without the four names refused above. The order is by
    // character code, so the capital A comes before a, and b.app, given twice, appears once.
    EXPECT_EQ(Report::ownerKey(candidate), "A-1.x + " + std::string(200, 'a') + " + b.app");
}

TEST(ScanDiagnosticReport, ANonFiniteSecondsValueIsAnEncodingError) {
    // JSON has no form for NaN or infinity, so encode has to throw before any text is returned.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        JunkScanResult result;
        result.performance.locations = {{"user", 1, 0, bad}};
        EXPECT_THROW(Report::encode(result, {}), EncodingError);
        // Cleared so that the second throw can come only from discoverySeconds.
        result.performance.locations.clear();
        result.performance.discoverySeconds = bad;
        EXPECT_THROW(Report::encode(result, {}), EncodingError);
    }
}

TEST(ScanDiagnosticReport, TheIdentityOfAnExecutable) {
    testing::ScratchFolder scratch;
    const std::string program = scratch.file("Sorvel", "abc");
    const PropertyListValue::Dictionary info = {
        {"CFBundleIdentifier", PropertyListValue(std::string("local.sorvel.app"))},
        {"CFBundleShortVersionString", PropertyListValue(std::string("2.1"))},
        {"CFBundleVersion", PropertyListValue(std::int64_t{7})}};
    const Report::AppIdentity identity = Report::AppIdentity::read(info, FileURL(program));
    EXPECT_EQ(identity.bundleIdentifier, "local.sorvel.app");
    EXPECT_EQ(identity.version, "2.1");
    EXPECT_EQ(identity.build, std::nullopt);  // not a text
    // The well-known SHA-256 test value for the three bytes abc.
    EXPECT_EQ(identity.executableSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    struct stat status {};
    ASSERT_EQ(::stat(program.c_str(), &status), 0);
    // Compared in whole seconds, since time_t holds no fraction while the file system may keep
    // one.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*identity.executableModifiedAt), status.st_mtim.tv_sec);

    // A link is not hashed through.
    fs::create_symlink(program, scratch / "link");
    EXPECT_EQ(Report::AppIdentity::read({}, FileURL(scratch / "link")).executableSHA256, std::nullopt);
    // Nothing to read: both file members stay out of the document.
    for (const auto& executable : {std::optional(FileURL(scratch / "gone")), std::optional<FileURL>()}) {
        const Report::AppIdentity unread = Report::AppIdentity::read({}, executable);
        EXPECT_EQ(unread, Report::AppIdentity{});
        // The app key itself stays in the document, as an empty object.
        EXPECT_EQ(nlohmann::json::parse(Report::encode({}, unread))["app"], nlohmann::json::object());
    }
}

// The destination

TEST(ScanDiagnosticOutput, TheOptionsPathRule) {
    testing::ScratchFolder scratch;
    scratch.folder("real");
    fs::create_symlink(scratch / "real", scratch / "via");
    const std::string program = "/usr/bin/SorvelApp";
    const std::string option(Report::reportOption);
    // Arguments that are not the report option are passed over, and without the option there is no
    // destination and no error.
    EXPECT_EQ(Report::outputURL({program, "/data"}), std::nullopt);
    // The link in the folder part is replaced by its target. This matters later, because
    // checkOutput and write refuse a folder reached through a link.
    EXPECT_EQ(Report::outputURL({program, option, scratch / "via/r.json"}), FileURL(scratch / "real/r.json"));
    // Repeated slashes, at the start and before the name, collapse into one.
    EXPECT_EQ(Report::outputURL({program, option, "/" + scratch.path() + "//r.json"}), FileURL(scratch / "r.json"));
    // A missing folder is not an argument error; it passes here and becomes unavailable in
    // checkOutput.
    EXPECT_EQ(Report::outputURL({program, option, scratch / "missing/r.json"}), FileURL(scratch / "missing/r.json"));
    // In turn: no value, the option given twice, a relative path, an empty one, no file name, a
    // dot, two dots, and a zero byte. The length 12 is 6 + 1 + 5 characters; without it the string
    // would end at the zero byte and read /tmp/r.
    const std::vector<std::vector<std::string>> invalid = {
        {program, option},
        {program, option, "/tmp/a.json", option, "/tmp/b.json"},
        {program, option, "report.json"},
        {program, option, ""},
        {program, option, "/tmp/"},
        {program, option, "/tmp/./r.json"},
        {program, option, "/tmp/../r.json"},
        {program, option, std::string("/tmp/r\0.json", 12)},
    };
    for (const auto& arguments : invalid) {
        try {
            // Has to throw. If it returns, the next line records a failure that shows the last
            // argument.
            Report::outputURL(arguments);
            ADD_FAILURE() << arguments.back();
        } catch (const Report::OutputError& error) {
            EXPECT_EQ(error.which(), Output::invalidArgument);
            EXPECT_STREQ(error.what(),
                         "The report needs a full file path, for example /Users/you/Desktop/sorvel-report.json.");
        }
    }
}

// Runs body and returns the case of the OutputError it throws. If nothing is thrown it records a
// failure itself, and invalidArgument is only a filler that no caller here expects. Other
// exceptions pass through and fail the test.
Output failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Report::OutputError& error) {
        return error.which();
    }
    ADD_FAILURE() << "no failure";
    return Output::invalidArgument;
}

TEST(ScanDiagnosticOutput, TheDestinationIsTestedBeforeAndAtTheWrite) {
    testing::ScratchFolder scratch;
    scratch.file("file", "keep");
    scratch.folder("folder");
    fs::create_symlink(scratch / "file", scratch / "link");
    fs::create_symlink(scratch / "gone", scratch / "broken");
    // A link counts as existing in its own right. Following broken would find nothing there and
    // report the destination as free, although the name is taken.
    for (const std::string name : {"file", "folder", "link", "broken"}) {
        const FileURL url(scratch / name);
        EXPECT_EQ(failureOf([&] { Report::checkOutput(url); }), Output::exists) << name;
        EXPECT_EQ(failureOf([&] { Report::write("{}", url); }), Output::exists) << name;
    }
    EXPECT_EQ(testing::writeFile(scratch / "file", "keep"), scratch / "file");
    // A missing folder, and one reached through a link the walk refuses.
    fs::create_symlink(scratch / "folder", scratch / "via");
    for (const std::string path : {"missing/r.json", "via/r.json"}) {
        EXPECT_EQ(failureOf([&] { Report::checkOutput(FileURL(scratch / path)); }), Output::unavailable) << path;
        EXPECT_EQ(failureOf([&] { Report::write("{}", FileURL(scratch / path)); }), Output::unavailable) << path;
    }

    const FileURL report(scratch / "folder/r.json");
    // Must leave nothing behind: the write that follows needs the name to be still free.
    Report::checkOutput(report);
    Report::write("{\"schemaVersion\": 2}\n", report);
    struct stat status {};
    ASSERT_EQ(::stat(report.path.c_str(), &status), 0);
    // 07777 also keeps the set-user, set-group and sticky bits, so this demands exactly read and
    // write for the owner and nothing else.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // The refused second write must not touch the file either; the text read below is still that
    // of the first.
    EXPECT_EQ(failureOf([&] { Report::write("{}", report); }), Output::exists);
    std::ifstream in(report.path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"schemaVersion\": 2}\n");
    EXPECT_EQ(Output::exists, failureOf([&] { Report::checkOutput(report); }));
}

TEST(ScanDiagnosticOutput, AFailedWriteLeavesNoReport) {
    testing::ScratchFolder scratch;
    const FileURL report(scratch / "r.json");
    // Stands in for the system call and fails as a full disk does, with errno set and -1 returned.
    const auto fullDisk = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_EQ(failureOf([&] { Report::write("{}", report, {.write = fullDisk}); }), Output::incomplete);
    EXPECT_STREQ(Report::OutputError(Output::incomplete).what(),
                 "The report couldn\u2019t be saved completely. Try saving it again.");
    // Neither r.json nor a temporary file may remain after the failure.
    EXPECT_TRUE(fs::is_empty(scratch.path()));

    // A folder the writer may not change (as nobody when the tests run as root).
    fs::permissions(scratch.path(),
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_exec | fs::perms::others_read);
    // Only the child gives up its rights, since a process that has left root cannot simply return
    // to it; the parent still needs them to restore the folder.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Code 3
        // means that giving up root failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        // Root ignores the permission bits, so a child still running as root could not show the
        // refusal and ends with its own code, 4.
        if (::geteuid() == 0) ::_exit(4);
        try {
            // The child always ends through _exit, so it never returns into the test run it was
            // copied from. Code 0 is the expected unavailable, 2 another output error, and 1 a
            // write that went through.
            Report::write("{}", report);
        } catch (const Report::OutputError& error) {
            ::_exit(error.which() == Output::unavailable ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    fs::permissions(scratch.path(), fs::perms::owner_all);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a child
    // killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    EXPECT_STREQ(Report::OutputError(Output::unavailable).what(),
                 "Couldn\u2019t save the report in that folder. Choose a different folder.");
}

}  // namespace
}  // namespace sorvel
