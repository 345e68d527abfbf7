#include "platform/Subprocess.h"

#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>

namespace sorvel {
namespace {

using namespace std::chrono_literals;

// Small shell scripts standing in for the tools, in a folder of their own.
class SubprocessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-subprocess-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) const {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), mode);
        return path;
    }

    Subprocess::Request request(const std::string& executable) const {
        Subprocess::Request r;
        r.executable = executable;
        r.directory = folder_;
        r.environment = {{"PATH", "/usr/bin:/bin"}};
        return r;
    }

    std::string folder_;
};

TEST_F(SubprocessTest, PassesExactlyTheGivenEnvironmentAndNoShell) {
    Subprocess::Request r = request("/usr/bin/env");
    // No shell: a shell would have expanded or split these.
    r.environment = {{"ALPHA", "1"}, {"BETA", "two words $HOME"}, {"", "dropped"}, {"A=B", "dropped"}};
    const Subprocess::Result result = Subprocess::run(r);
    EXPECT_EQ(result.output, "ALPHA=1\nBETA=two words $HOME\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.exited);
}

TEST_F(SubprocessTest, InterleavesBothStreamsInTheFolderWithNothingOnInput) {
    const std::string tool = script("tool", "echo out\necho err >&2\npwd\ncat\necho done");
    const Subprocess::Result result = Subprocess::run(request(tool));
    EXPECT_EQ(result.output, "out\nerr\n" + folder_ + "\ndone\n");
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
}

TEST_F(SubprocessTest, ReportsExitCodesAndEndingSignals) {
    EXPECT_EQ(Subprocess::run(request(script("three", "exit 3"))).status, 3);
    const Subprocess::Result signalled = Subprocess::run(request(script("usr1", "kill -USR1 $$")));
    EXPECT_EQ(signalled.status, SIGUSR1);
    EXPECT_FALSE(signalled.exited);
}

TEST_F(SubprocessTest, KeepsTheEndOfLongOutputAndReportsEveryChunk) {
    const std::string tool = script("chatty", "head -c 300000 /dev/zero | tr '\\0' a\nprintf END");
    Subprocess::Request r = request(tool);
    r.outputLimit = 1000;
    std::size_t reports = 0;
    std::string last;
    r.output = [&](std::string_view captured) {
        EXPECT_LE(captured.size(), 1000u);
        ++reports;
        last = captured;
    };
    const Subprocess::Result result = Subprocess::run(r);
    ASSERT_EQ(result.output.size(), 1000u);
    EXPECT_EQ(result.output.substr(997), "END");
    EXPECT_EQ(result.output.substr(0, 997), std::string(997, 'a'));
    EXPECT_GT(reports, 1u);
    EXPECT_EQ(last, result.output);
}

TEST_F(SubprocessTest, ClosesEveryOtherDescriptor) {
    const int leaked = ::open(folder_.c_str(), O_RDONLY);  // not closed on exec
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 77), 77);
    Subprocess::Request r = request("/bin/ls");
    r.arguments = {"/proc/self/fd"};
    const Subprocess::Result result = Subprocess::run(r);
    ::close(77);
    ::close(leaked);
    EXPECT_EQ(result.output.find("77"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.rfind("0\n1\n2\n", 0), 0u) << result.output;
}

TEST_F(SubprocessTest, StopsAToolThatRunsTooLong) {
    Subprocess::Request r = request(script("slow", "echo started\nexec sleep 30"));
    r.timeout = 0.2s;
    const Subprocess::Result result = Subprocess::run(r);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.killed);
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(result.output, "started\n");
}

TEST_F(SubprocessTest, KillsTheWholeGroupOfAToolThatIgnoresTheStopSignal) {
    // Orphans come back to this process, so the test can wait for the tool's own child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Subprocess::Request r = request(script("stubborn", "trap '' TERM\nsleep 30 &\necho $!\nwait"));
    // Stopped once it has said it ignores the signal, so a slow start on a busy machine cannot beat the trap.
    std::stop_source stop;
    r.stop = stop.get_token();
    r.output = [&](std::string_view captured) {
        if (captured.ends_with('\n')) stop.request_stop();
    };
    r.killGrace = 0.2s;
    const Subprocess::Result result = Subprocess::run(r);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.killed);
    EXPECT_EQ(result.status, SIGKILL);
    const pid_t grandchild = std::stoi(result.output);
    int status = 0;
    ASSERT_EQ(::waitpid(grandchild, &status, 0), grandchild);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(SubprocessTest, StopsWhenCancelled) {
    std::stop_source cancel;
    Subprocess::Request r = request(script("waits", "echo started\nexec sleep 30"));
    r.stop = cancel.get_token();
    r.output = [&](std::string_view captured) {
        if (captured == "started\n") cancel.request_stop();
    };
    const Subprocess::Result result = Subprocess::run(r);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, SIGTERM);
}

TEST_F(SubprocessTest, StartsNothingAfterAStop) {
    std::stop_source cancel;
    cancel.request_stop();
    const std::string marker = folder_ + "/ran";
    Subprocess::Request r = request(script("marks", "touch " + marker));
    r.stop = cancel.get_token();
    EXPECT_THROW(Subprocess::run(r), CancellationError);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SubprocessTest, ReadingEndsWhenTheToolEnds) {
    // A child of the tool keeps the pipe open long after the tool has ended.
    Subprocess::Request r = request(script("leaves", "sleep 30 &\necho $!"));
    r.drainLimit = 0.1s;
    const Subprocess::Result result = Subprocess::run(r);
    EXPECT_EQ(result.status, 0);
    ::kill(std::stoi(result.output), SIGKILL);
}

TEST_F(SubprocessTest, RefusesWhatCannotBeStarted) {
    struct Case {
        std::string label;
        Subprocess::Request request;
        std::string text;
    };
    Subprocess::Request missing = request(folder_ + "/missing");
    Subprocess::Request notExecutable = request(script("plain", "exit 0", 0644));
    Subprocess::Request noFolder = request("/bin/true");
    noFolder.directory = folder_ + "/gone";
    for (const Case& c : {Case{"missing", missing, "No such file or directory"},
                          Case{"no execute bit", notExecutable, "Permission denied"},
                          Case{"no working folder", noFolder, "No such file or directory"}}) {
        try {
            Subprocess::run(c.request);
            ADD_FAILURE() << c.label << " started";
        } catch (const SubprocessError& error) {
            EXPECT_EQ(std::string(error.what()), c.text) << c.label;
        }
    }
}

TEST_F(SubprocessTest, StartsAProgramOfItsOwnWithTheGivenEnvironmentAndNothingElseOpen) {
    const int leaked = ::open(folder_.c_str(), O_RDONLY);  // not closed on exec
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 77), 77);
    const std::string record = folder_ + "/record";
    // Its own session: the session id in /proc/<pid>/stat is its own process id.
    const std::string body = "set -- \"$@\" \"$SORVEL_WORD\" \"$HOME\" $(cut -d' ' -f6 /proc/$$/stat) $$\n"
                             "[ -e /proc/$$/fd/77 ] && set -- \"$@\" leaked\n"
                             "printf '%s\\n' \"$@\" > " +
                             record;
    std::vector<std::string> strings{"SORVEL_WORD=two words", "PATH=/usr/bin:/bin"};
    std::vector<char*> environment;
    for (auto& string : strings) environment.push_back(string.data());
    environment.push_back(nullptr);

    const pid_t pid = Subprocess::startDetached(script("own", body), {"a b", "-c"}, environment.data());
    ::close(77);
    ::close(leaked);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string id = std::to_string(pid);
    EXPECT_EQ(text, "a b\n-c\ntwo words\n\n" + id + "\n" + id + "\n");

    EXPECT_THROW(Subprocess::startDetached(folder_ + "/missing", {}, environment.data()), SubprocessError);
}

}  // namespace
}  // namespace sorvel
