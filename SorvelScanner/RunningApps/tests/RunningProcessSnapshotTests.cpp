#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "SorvelScanner/RunningApps/tests/FakeProc.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace sorvel {
namespace {

// Another process of this user changing as it is read (other tests run as this user too) makes a snapshot
// incomplete by design; the processes under test must not, so one of a few snapshots is complete.
RunningProcessSnapshot settledSnapshot() {
    auto snapshot = RunningProcesses::snapshot();
    for (int tries = 0; tries < 5 && !snapshot.complete; ++tries) snapshot = RunningProcesses::snapshot();
    return snapshot;
}

using testing::FakeProc;
using testing::ReviewTree;

TEST(RunningProcessSnapshotTest, ToolFamilies) {
    auto running = [](std::set<std::string> names) { return RunningProcessSnapshot{std::move(names), true}; };
    struct Case {
        std::set<std::string> running;
        std::set<std::string> required;
        bool matches;
    };
    const std::vector<Case> cases = {
        {{"Python"}, {"python3"}, true},      {{"python3.12"}, {"python3"}, true},
        {{"python3.13t"}, {"python3"}, true}, {{"pip3"}, {"python3"}, true},
        {{"uv"}, {"python3"}, true},          {{"python3-config"}, {"python3"}, false},
        {{"python3t"}, {"pip"}, true},        {{"python2.7.18"}, {"python"}, true},
        {{"pythont"}, {"python"}, false},     {{"python4"}, {"python"}, false},
        {{"ruby3"}, {"gem"}, true},           {{"ruby3."}, {"gem"}, false},
        {{"rubyx"}, {"gem"}, false},          {{"node"}, {"npm"}, true},
        {{"ruby3.3"}, {"brew"}, true},        {{"swift-frontend"}, {"xcodebuild"}, true},
        {{"compile"}, {"go"}, true},          {{"link"}, {"gopls"}, true},
        {{"cmake"}, {"CMake"}, true},         {{"cmake"}, {"make"}, false},
        {{"cargo"}, {"python"}, false},       {{"node"}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(running(c.running).matches(c.required), c.matches)
            << *c.running.begin() << " for " << (c.required.empty() ? "" : *c.required.begin());
    EXPECT_NE(RunningProcessSnapshot::familyKey("python"), "python");
    EXPECT_EQ(RunningProcessSnapshot::familyKey("CMake"), "cmake");
}

// Runs as the unprivileged test user, as the application does: only that user's processes count.
TEST(RunningProcessSnapshotTest, SeesOwnProcessesByExecutableName) {
    ReviewTree tree;
    testing::Unprivileged::handOver(tree.path());
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        const std::string tool = tree / "python3.12";
        std::filesystem::copy_file("/bin/sleep", tool);
        std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
        char* arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("30"), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ) != 0) return std::string("spawn");
        const auto snapshot = settledSnapshot();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
        return "tool " + std::to_string(snapshot.names.contains("python3.12")) + " self " +
               std::to_string(snapshot.names.contains(self)) + " python3 " +
               std::to_string(snapshot.matches({"python3"})) + " complete " + std::to_string(snapshot.complete);
    });
    EXPECT_EQ(report, "tool 1 self 1 python3 1 complete 1");
}

using RunningProcessSnapshotAsRootTest = testing::FakeProcAsRootTest;

// Another user's process that /proc hides is out of scope; one of the user's own that cannot be read is not.
TEST_F(RunningProcessSnapshotAsRootTest, OnlyTheUsersOwnUnreadableProcessesMakeItIncomplete) {
    struct Case {
        const char* what;
        bool hidden;
        uid_t owner;
        uid_t user;
        const char* report;
    };
    const Case cases[] = {
        {"another user's, readable", false, 0, 0, "complete 1 node"},
        {"another user's, hidden", true, 0, 0, "complete 1 node"},
        {"the user's, hidden", true, me, me, "complete 0 node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProc proc;
        proc.add("100", me, "x", "/usr/bin/node");
        proc.own("100", me, false);
        proc.add("200", c.user, "x", "/usr/bin/other");
        proc.own("200", c.owner, c.hidden);
        testing::Unprivileged::handOver(proc.root());
        const std::string report = testing::Unprivileged::run([&](const auto&) {
            const auto snapshot = RunningProcesses::snapshot(proc.root(), ::getuid());
            std::string names;
            for (const auto& name : snapshot.names) names += " " + name;
            return "complete " + std::to_string(snapshot.complete) + names;
        });
        EXPECT_EQ(report, c.report);
    }
}

// A non-dumpable process of the user (key agents make themselves so; an execute-only program is so) hides its
// executable even from its user: its command line names it, and the snapshot stays complete.
TEST(RunningProcessSnapshotTest, AnOwnProcessThatHidesItsExecutableIsNamedByItsCommandLine) {
    ReviewTree tree;
    testing::Unprivileged::handOver(tree.path());
    const std::string report = testing::Unprivileged::run([&](const auto&) {
        const std::string tool = tree / "gopls";
        std::filesystem::copy_file("/bin/sleep", tool);
        std::filesystem::permissions(tool, std::filesystem::perms::owner_exec);
        char* arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("30"), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, tool.c_str(), nullptr, nullptr, arguments, environ) != 0) return std::string("spawn");
        // Wait until the program runs: before the exec the child is still a readable copy of this process.
        const std::string exe = "/proc/" + std::to_string(child) + "/exe";
        std::error_code error;
        for (int tries = 0; tries < 500; ++tries) {
            (void)std::filesystem::read_symlink(exe, error);
            if (error) break;
            ::usleep(2000);
        }
        const auto snapshot = settledSnapshot();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return "withheld " + std::to_string(error == std::errc::permission_denied) + " tool " +
               std::to_string(snapshot.names.contains("gopls")) + " go " + std::to_string(snapshot.matches({"go"})) +
               " complete " + std::to_string(snapshot.complete);
    });
    EXPECT_EQ(report, "withheld 1 tool 1 go 1 complete 1");
}

}  // namespace
}  // namespace sorvel
