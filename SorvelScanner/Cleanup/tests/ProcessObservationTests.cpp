#include "SorvelScanner/Cleanup/ProcessObservation.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

extern char** environ;

namespace sorvel {
namespace {

using testing::ReviewTree;

// A process started right after a listing is seen by the very next read, however soon: the kernel handed out its
// id. The clock stands still here, so only that can show it.
TEST(ProcessObservationTest, AProcessStartedJustAfterAListingIsSeenAtOnce) {
    ReviewTree tree;
    auto sources = ProcessObservation::system();
    const auto frozen = ProcessObservation::Clock::now();
    sources.now = [frozen] { return frozen; };
    ProcessObservation observation(sources);
    const std::string bundle = tree.path() + "/Late.app";
    const std::string program = bundle + "/Contents/MacOS/cargo";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    auto seen = [&] {
        const auto apps = observation.applications();
        const bool app = std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& running) {
            return running.bundleURL && running.bundleURL->path == bundle;
        });
        const auto developer = observation.developer().processes;
        const bool working = std::any_of(developer.begin(), developer.end(), [&](const ObservedProcess& process) {
            return process.executable == program && process.workingDirectory == tree.path();
        });
        return std::to_string(app) + std::to_string(observation.processes().names.contains("cargo")) +
               std::to_string(working);
    };
    ASSERT_EQ(seen(), "000");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, tree.path().c_str());
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Until the child has executed the program: before that it is a copy of this process.
    for (int tries = 0;
         tries < 500 && std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe") != program; ++tries)
        ::usleep(2000);
    const std::string after = seen();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(after, "111");
}

// A process read between its start and the program it was started for (still a copy of its parent) is seen running
// that program as soon as it does, though no process started since.
TEST(ProcessObservationTest, AProcessReadBeforeItRunsItsProgramIsSeenOnceItDoes) {
    ReviewTree tree;
    auto sources = ProcessObservation::system();
    const auto frozen = ProcessObservation::Clock::now();
    sources.now = [frozen] { return frozen; };
    ProcessObservation observation(sources);
    const std::string program = tree.path() + "/Late.app/Contents/MacOS/cargo";
    std::filesystem::create_directories(tree.path() + "/Late.app/Contents/MacOS");
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_FALSE(observation.processes().names.contains("cargo"));
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        char byte;
        if (::read(go[0], &byte, 1) == 1) ::execl(program.c_str(), program.c_str(), "30", nullptr);
        ::_exit(127);
    }
    ::close(go[0]);
    // Read while it is still this program's copy: it is among the processes started since the listing.
    EXPECT_FALSE(observation.processes().names.contains("cargo"));
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    for (int tries = 0;
         tries < 500 && std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe") != program; ++tries)
        ::usleep(2000);
    const bool seen = observation.processes().names.contains("cargo");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(seen);
}

// When a listing serves on and when it is read afresh.
TEST(ProcessObservationTest, AListingServesOnlyWhileNothingTellsOtherwise) {
    struct World {
        int listings = 0;
        int among = 0;
        std::optional<std::int32_t> mark = 100;
        std::optional<std::vector<std::int32_t>> started = std::vector<std::int32_t>{};
        ProcessObservation::Clock::time_point now{};
    };
    auto observe = [](World& world) {
        ProcessObservation::Sources sources;
        sources.processes = [&world] {
            ++world.listings;
            return RunningProcessSnapshot{{"zsh"}, true};
        };
        sources.processesAmong = [&world](const std::vector<std::int32_t>& ids) {
            ++world.among;
            return RunningProcessSnapshot{ids.empty() ? std::set<std::string>{} : std::set<std::string>{"cargo"}, true};
        };
        sources.mark = [&world] { return world.mark; };
        sources.started = [&world](std::int32_t, std::int32_t) { return world.started; };
        sources.now = [&world] { return world.now; };
        return sources;
    };
    struct Case {
        std::string name;
        std::function<void(World&, ProcessObservation&)> between;
        int listings;  // after the second read
        int among;
        bool cargo;
    };
    const std::vector<Case> cases = {
        {"nothing started", [](World&, ProcessObservation&) {}, 1, 0, false},
        {"a process started",
         [](World& w, ProcessObservation&) {
             w.mark = 101;
             w.started = std::vector<std::int32_t>{101};
         },
         1, 1, true},
        {"only a thread or a process gone again", [](World& w, ProcessObservation&) { w.mark = 105; }, 1, 0, false},
        {"ids that cannot be told",
         [](World& w, ProcessObservation&) {
             w.mark = 101;
             w.started.reset();
         },
         2, 0, false},
        {"the kernel's count unreadable", [](World& w, ProcessObservation&) { w.mark.reset(); }, 2, 0, false},
        {"the window ended", [](World& w, ProcessObservation&) { w.now += ProcessObservation::reuseWindow; }, 2, 0,
         false},
        {"forgotten", [](World&, ProcessObservation& o) { o.forget(); }, 2, 0, false},
    };
    for (const Case& c : cases) {
        World world;
        ProcessObservation observation(observe(world));
        observation.processes();
        c.between(world, observation);
        const auto second = observation.processes();
        EXPECT_EQ(world.listings, c.listings) << c.name;
        EXPECT_EQ(world.among, c.among) << c.name;
        EXPECT_EQ(second.names.contains("cargo"), c.cargo) << c.name;
    }
}

}  // namespace
}  // namespace sorvel
