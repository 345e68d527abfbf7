#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

namespace sorvel {
namespace {

using testing::ReviewTree;

TEST(RunningProcessSnapshotTest, ToolFamilies) {
    auto running = [](std::set<std::string> names) { return RunningProcessSnapshot{std::move(names), true}; };
    struct Case {
        std::set<std::string> running;
        std::set<std::string> required;
        bool matches;
    };
    const std::vector<Case> cases = {
        {{"Python"}, {"python3"}, true},
        {{"python3.12"}, {"python3"}, true},
        {{"python3.13t"}, {"python3"}, true},
        {{"pip3"}, {"python3"}, true},
        {{"uv"}, {"python3"}, true},
        {{"python3-config"}, {"python3"}, false},
        {{"python3t"}, {"pip"}, true},
        {{"python2.7.18"}, {"python"}, true},
        {{"pythont"}, {"python"}, false},
        {{"python4"}, {"python"}, false},
        {{"ruby3"}, {"gem"}, true},
        {{"ruby3."}, {"gem"}, false},
        {{"rubyx"}, {"gem"}, false},
        {{"node"}, {"npm"}, true},
        {{"ruby3.3"}, {"brew"}, true},
        {{"swift-frontend"}, {"xcodebuild"}, true},
        {{"compile"}, {"go"}, true},
        {{"link"}, {"gopls"}, true},
        {{"cmake"}, {"CMake"}, true},
        {{"cmake"}, {"make"}, false},
        {{"cargo"}, {"python"}, false},
        {{"node"}, {}, false},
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
        const auto snapshot = RunningProcesses::snapshot();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
        return "tool " + std::to_string(snapshot.names.contains("python3.12")) + " self " +
               std::to_string(snapshot.names.contains(self)) + " python3 " +
               std::to_string(snapshot.matches({"python3"})) + " complete " + std::to_string(snapshot.complete);
    });
    EXPECT_EQ(report, "tool 1 self 1 python3 1 complete 1");
}

}  // namespace
}  // namespace sorvel
