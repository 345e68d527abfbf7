#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern char** environ;

namespace sorvel {
namespace {

using testing::ReviewTree;

// An app is known by its executable's bundle; a bundle's script by the command line of the interpreter running it,
// which is read only where the executable cannot tell (a known interpreter, or a process named after a script):
// that read waits while a busy process holds its memory map.
TEST(RunningApplicationTest, ScriptsAreReadFromTheCommandLineOnlyWhereTheExecutableCannotTell) {
    ReviewTree tree;
    const std::string apps = tree.path() + "/";
    auto program = [&](const std::string& relative, const std::string& from) {
        std::filesystem::create_directories(std::filesystem::path(apps + relative).parent_path());
        std::filesystem::copy_file(from, apps + relative);
        std::filesystem::permissions(apps + relative, std::filesystem::perms::owner_all);
        return apps + relative;
    };
    auto script = [&](const std::string& relative, const std::string& body) {
        tree.file(relative, body);
        std::filesystem::permissions(apps + relative, std::filesystem::perms::owner_all);
        return apps + relative;
    };
    struct Case {
        std::string bundle;
        std::vector<std::string> arguments;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"Binary.app", {program("Binary.app/Contents/MacOS/Binary", "/bin/sleep"), "30"}, true},
        // Its #! line names a program that is no known interpreter: the process is named after the script.
        {"Hashbang.app", {script("Hashbang.app/Contents/MacOS/Hashbang", "#!/usr/bin/tail -f\n")}, true},
        {"Named.app", {"/bin/sh", script("Named.app/Contents/MacOS/Named", "/bin/sleep 30\n")}, true},
        // A program that is no interpreter, handed a bundle's script as a file to read.
        {"Read.app", {"/bin/cat", "-", script("Read.app/Contents/MacOS/Read", "")}, false},
    };
    int pipes[2];
    ASSERT_EQ(::pipe2(pipes, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0], 0);
    std::vector<pid_t> children;
    for (const Case& c : cases) {
        std::vector<char*> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ), 0) << c.bundle;
        children.push_back(child);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::vector<RunningApplication> found;
    // Until every child has executed its program (a script's interpreter runs the sleep as its child or itself).
    for (int tries = 0; tries < 200; ++tries) {
        found = RunningApplications::listAmong(children);
        bool ready = true;
        for (pid_t child : children)
            ready = ready && std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe") !=
                                 std::filesystem::read_symlink("/proc/self/exe");
        if (ready && found.size() >= 3) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (pid_t child : children) ::kill(child, SIGKILL);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);
    ::close(pipes[0]);
    ::close(pipes[1]);
    for (const Case& c : cases) {
        const bool listed = std::any_of(found.begin(), found.end(), [&](const RunningApplication& app) {
            return app.bundleURL && app.bundleURL->path == apps + c.bundle;
        });
        EXPECT_EQ(listed, c.listed) << c.bundle;
    }
}

}  // namespace
}  // namespace sorvel
