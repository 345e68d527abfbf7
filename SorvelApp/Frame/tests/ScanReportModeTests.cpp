#include "SorvelApp/Frame/ScanReportMode.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
using home_testing::ControllerHarness;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

const std::string program = "/usr/bin/SorvelApp";
const std::string option = "--sorvel-scan-report";

// The mode over a controller under test, with its lines to standard error and the sections it asked for
// collected. Arguments are made from the scratch folder, which holds an empty "out" folder.
struct ModeHarness : ControllerHarness {
    using Arguments = std::function<std::vector<std::string>(const std::string& scratch)>;

    explicit ModeHarness(const Arguments& arguments, NewFileOptions fileOptions = {}) {
        scratch.folder("out");
        counting = controller->completedScans.observeChanges([this](std::uint64_t) { ++frameResults; });
        navigation = notifications.observe<Notifications::Navigate>(
            [this](const Notifications::Navigate& note) { navigated.push_back(note.target); });
        mode = std::make_unique<ScanReportMode>(ScanReportMode::Services{
            .controller = *controller,
            .cleanup = *cleanup,
            .notifications = notifications,
            .arguments = arguments(scratch.path()),
            .printLine = [this](std::string_view line) { lines.emplace_back(line); },
            .identity = [] { return ScanDiagnosticReport::AppIdentity{.version = std::string("1.0")}; },
            .fileOptions = std::move(fileOptions),
        });
    }
    static Arguments reportingTo(const std::string& relative) {
        return [relative](const std::string& scratch) {
            return std::vector<std::string>{program, option, scratch + "/" + relative};
        };
    }

    std::string report() const { return scratch / "out/report.json"; }
    bool run() {
        const bool taken = mode->runIfRequested();
        test::processEvents();
        return taken;
    }
    void scanFinds(std::int64_t bytes) {
        scanner = [bytes](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return home_testing::resultWith({home_testing::candidate("/home/someone/Library/Caches/app", bytes)});
        };
    }

    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    NotificationCenter::Observation navigation;
    std::vector<std::string> navigated;
    std::vector<std::string> lines;
    int frameResults = 0;
    Subscription counting;
    std::unique_ptr<ScanReportMode> mode;
};

TEST(ScanReportMode, AFullScanIsReportedInANewFileAndTheApplicationGoesOn) {
    ModeHarness h(ModeHarness::reportingTo("out/report.json"));
    h.controller->scanMode = JunkScanMode::quick;
    h.scanFinds(4096);
    ASSERT_TRUE(h.run());
    EXPECT_TRUE(h.controller->scanning.get());
    EXPECT_EQ(h.controller->scanMode.get(), JunkScanMode::deep);
    EXPECT_EQ(h.navigated, std::vector<std::string>{"overview"});
    h.finishWork();

    const std::string report = contents(h.report());
    const auto document = nlohmann::json::parse(report);
    EXPECT_EQ(document["totals"]["readyBytes"], 4096);
    EXPECT_EQ(document["app"], (nlohmann::json{{"version", "1.0"}}));
    EXPECT_EQ(report.find("/home/someone"), std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat(h.report().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(h.controller->message.get(), "Local diagnostic report saved. No files were removed.");
    EXPECT_TRUE(h.lines.empty());
    EXPECT_FALSE(h.mode->armed());

    // Other watchers of completed scans heard of that result too; a later scan writes no second report.
    EXPECT_EQ(h.frameResults, 1);
    h.controller->startScan();
    h.finishWork();
    EXPECT_EQ(h.frameResults, 2);
    EXPECT_EQ(entries(h.scratch / "out"), 1u);
}

TEST(ScanReportMode, BadInvocationsSayWhyAndStartNoScan) {
    const std::string invalid = "Sorvel: Diagnostic report: The report needs a full file path, for example "
                                "/Users/you/Desktop/sorvel-report.json.";
    const std::string exists =
        "Sorvel: Diagnostic report: A file with that name already exists and was left untouched. Choose a new file "
        "name.";
    const std::string unavailable =
        "Sorvel: Diagnostic report: Couldn\u2019t save the report in that folder. Choose a different folder.";
    struct Case {
        std::vector<std::string> tail;  // after the program; "@" stands for the scratch folder
        std::string line;
    };
    const std::vector<Case> cases = {
        {{option}, invalid},
        {{option, "report.json"}, invalid},
        {{option, "@/out/../report.json"}, invalid},
        {{option, "@/out/./report.json"}, invalid},
        {{option, "@/out/"}, invalid},
        {{option, "@/out/a.json", option, "@/out/b.json"}, invalid},
        {{option, "@/out/taken.json"}, exists},
        {{option, "@/out/link.json"}, exists},
        {{option, "@/missing/report.json"}, unavailable},
    };
    for (const Case& c : cases) {
        ModeHarness h([&c](const std::string& scratch) {
            std::vector<std::string> arguments = {program};
            for (const std::string& argument : c.tail)
                arguments.push_back(argument.rfind('@', 0) == 0 ? scratch + argument.substr(1) : argument);
            return arguments;
        });
        h.scratch.file("out/taken.json", "keep");
        fs::create_symlink(h.scratch / "nowhere", h.scratch / "out/link.json");
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.lines, std::vector<std::string>{c.line}) << c.tail.back();
        EXPECT_EQ(h.controller->message.get(), c.line.substr(std::string("Sorvel: ").size()));
        EXPECT_FALSE(h.controller->scanning.get());
        EXPECT_EQ(h.workers.pending(), 0u);
        EXPECT_TRUE(h.navigated.empty());
        EXPECT_EQ(contents(h.scratch / "out/taken.json"), "keep");
        EXPECT_EQ(entries(h.scratch / "out"), 2u);
    }
    // Without the option the launch goes on as usual.
    ModeHarness without([](const std::string&) { return std::vector<std::string>{program, "/data"}; });
    EXPECT_FALSE(without.run());
    EXPECT_TRUE(without.lines.empty());
}

TEST(ScanReportMode, ABusyApplicationOrADeclinedScanStartsNothingAndLeavesNothingArmed) {
    const std::string busy = "Sorvel: Diagnostic scan was not started because another operation is running.";
    for (const std::string situation : {"cleanup", "scan", "declined"}) {
        ModeHarness h(ModeHarness::reportingTo("out/report.json"));
        h.controller->scanMode = JunkScanMode::quick;
        std::optional<OperationLock::Token> operation;
        if (situation == "cleanup") operation = h.cleanup->beginExternalOperation();
        if (situation == "scan") h.controller->startScan();
        if (situation == "declined") h.startAllowed = false;
        const std::size_t pending = h.workers.pending();
        EXPECT_TRUE(h.run());
        EXPECT_EQ(h.lines, std::vector<std::string>{busy}) << situation;
        EXPECT_EQ(h.workers.pending(), pending) << situation;
        EXPECT_FALSE(h.mode->armed());
        EXPECT_EQ(h.controller->scanMode.get(), JunkScanMode::quick);

        // The frame's callback is the one in place: a scan started later writes no report.
        if (operation) h.cleanup->endExternalOperation(*operation);
        h.startAllowed = true;
        h.workers.runNext();
        h.executor.runPending();
        h.controller->startScan();
        h.finishWork();
        EXPECT_GE(h.frameResults, 1) << situation;
        EXPECT_FALSE(fs::exists(h.report()));
        EXPECT_EQ(h.lines.size(), 1u);
    }
}

TEST(ScanReportMode, AScanThatEndsWithoutItsResultSaysSoOnce) {
    const std::string unfinished = "Sorvel: Diagnostic scan did not finish. No report was written.";
    for (const bool cancelled : {true, false}) {
        ModeHarness h(ModeHarness::reportingTo("out/report.json"));
        h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) -> JunkScanResult {
            throw std::runtime_error("The disk went away.");
        };
        ASSERT_TRUE(h.run());
        if (cancelled) h.controller->cancel();
        h.finishWork();
        EXPECT_EQ(h.lines, std::vector<std::string>{unfinished}) << cancelled;
        EXPECT_EQ(h.controller->message.get(), unfinished.substr(8));
        EXPECT_FALSE(h.mode->armed());

        // A scan started by hand afterwards writes no report and says nothing.
        h.scanFinds(10);
        h.controller->startScan();
        h.finishWork();
        EXPECT_EQ(h.lines.size(), 1u);
        EXPECT_EQ(entries(h.scratch / "out"), 0u);
    }
}

TEST(ScanReportMode, AReportThatCannotBeWrittenLeavesNoFileAndWhatIsThereUntouched) {
    // A full disk.
    ModeHarness full(ModeHarness::reportingTo("out/report.json"),
                     NewFileOptions{.write = [](int, const void*, std::size_t) -> ssize_t {
                         errno = ENOSPC;
                         return -1;
                     }});
    full.scanFinds(10);
    ASSERT_TRUE(full.run());
    full.finishWork();
    EXPECT_EQ(full.lines, std::vector<std::string>{"Sorvel: Diagnostic report: The report couldn\u2019t be saved "
                                                   "completely. Try saving it again."});
    EXPECT_EQ(entries(full.scratch / "out"), 0u);

    // A file that appeared at the name while the scan ran.
    ModeHarness raced(ModeHarness::reportingTo("out/report.json"));
    raced.scanFinds(10);
    ASSERT_TRUE(raced.run());
    raced.scratch.file("out/report.json", "theirs");
    raced.finishWork();
    EXPECT_EQ(raced.lines, std::vector<std::string>{"Sorvel: Diagnostic report: A file with that name already exists "
                                                    "and was left untouched. Choose a new file name."});
    EXPECT_EQ(contents(raced.report()), "theirs");
    EXPECT_EQ(entries(raced.scratch / "out"), 1u);

    // A timing value the encoder refuses.
    ModeHarness refused(ModeHarness::reportingTo("out/report.json"));
    refused.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        JunkScanResult result = home_testing::resultWith({});
        result.performance.discoverySeconds = std::numeric_limits<double>::infinity();
        return result;
    };
    ASSERT_TRUE(refused.run());
    refused.finishWork();
    ASSERT_EQ(refused.lines.size(), 1u);
    EXPECT_EQ(refused.lines[0].rfind("Sorvel: Diagnostic report: ", 0), 0u);
    EXPECT_NE(refused.lines[0].find("isn\u2019t in the correct format"), std::string::npos) << refused.lines[0];
    EXPECT_EQ(entries(refused.scratch / "out"), 0u);
}

// A fixture home whose every scanned name carries a marker no report may hold.
const std::string marker = "ZQX_MARKER_7731";

void makeMarkedHome(const std::string& home) {
    testing::writeFile(home + "/Library/Caches/com.example.viewer/" + marker + " data.bin", std::string(9000, 'c'));
    testing::writeFile(home + "/Library/Caches/" + marker + " Helper/blob", std::string(5000, 'h'));
    testing::writeFile(home + "/Library/Logs/" + marker + ".log", std::string(3000, 'l'));
    testing::writeFile(home + "/.npm/_cacache/" + marker + "/index", std::string(2000, 'n'));
    testing::writeFile(home + "/Library/Application Support/Slack/Cache/" + marker, std::string(7000, 's'));
}

TEST(ScanReportMode, TheReportOfARealScanHoldsNoScannedPathOrName) {
    ModeHarness h(ModeHarness::reportingTo("out/report.json"));
    makeMarkedHome(h.controller->home().path);
    h.scanner = [](const JunkScanRequest& request, const JunkScanCallbacks& callbacks, std::stop_token stop) {
        return HomeScanOperations::system().junkScan(request, callbacks, stop);
    };
    ASSERT_TRUE(h.run());
    h.finishWork();
    const std::string report = contents(h.report());
    ASSERT_FALSE(report.empty()) << (h.lines.empty() ? "" : h.lines[0]);
    EXPECT_EQ(report.find(marker), std::string::npos) << report;
    EXPECT_EQ(report.find(h.scratch.path()), std::string::npos);
    const auto document = nlohmann::json::parse(report);
    EXPECT_EQ(document.size(), 17u);
    EXPECT_EQ(document["totals"].size(), 17u);
    EXPECT_GT(document["totals"]["locations"].get<std::int64_t>(), 0);
}

// The real program: it writes the report of its Home scan and stays open.
TEST(ScanReportMode, TheProgramWritesTheReportAndKeepsRunning) {
    testing::ScratchFolder scratch;
    const std::string home = scratch.folder("home " + marker);
    makeMarkedHome(home);
    const std::string report = scratch.folder("out") + "/report.json";
    const std::string errors = scratch / "err";

    const std::vector<std::string> environment = {"HOME=" + home, "QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8"};
    const std::vector<std::string> arguments = {SORVEL_APP_BINARY, option, report};
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The report appears whole (the writer publishes it only once complete); a generous bound keeps a broken
    // build from hanging the suite.
    bool exited = false;
    for (int i = 0; i < 1200 && !fs::exists(report) && !exited; ++i) {
        int status = 0;
        exited = ::waitpid(child, &status, WNOHANG) == child;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(exited) << contents(errors);
    ASSERT_TRUE(fs::exists(report)) << contents(errors);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);  // still running
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);

    const std::string text = contents(report);
    EXPECT_EQ(text.find(marker), std::string::npos);
    const auto document = nlohmann::json::parse(text);
    EXPECT_EQ(document.size(), 17u);
    EXPECT_EQ(document["app"]["bundleIdentifier"], "local.sorvel.app");
    EXPECT_EQ(document["app"]["executableSHA256"].get<std::string>().size(), 64u);
    EXPECT_EQ(contents(errors).find("Sorvel: "), std::string::npos) << contents(errors);
}

}  // namespace
}  // namespace sorvel
