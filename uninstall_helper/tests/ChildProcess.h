// A program the daemon tests start and watch: the helper daemon or a client, as a chosen account, with a fixed
// environment, traced by the test if asked. Its standard output is read line by line; its standard error can go to
// a file (the daemon's log).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace sorvel::testing {

// A user account, kept (the account database's own records are overwritten by the next lookup).
struct Account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;

    // Throws when there is no such account.
    static Account named(const std::string& name) {
        const passwd* entry = ::getpwnam(name.c_str());
        if (!entry) throw std::runtime_error("the test account " + name + " is missing: run scripts/setup");
        return {entry->pw_name, entry->pw_uid, entry->pw_gid};
    }
};

class ChildProcess {
public:
    struct Launch {
        std::vector<std::string> arguments;  // the program first
        std::vector<std::string> environment;
        const Account* account = nullptr;  // runs as this user with its groups
        std::vector<gid_t> extraGroups;  // held by the process beyond the account's own
        std::optional<uid_t> realUser;  // started by this user but with root's effective rights
        std::string root;  // the folder the program sees as "/" (before it becomes the account)
        bool traced = false;  // traced by the test from its first instruction
        std::string log;  // standard error goes here (appended) instead of the test's
        int passedSocket = -1;  // handed over as systemd does: descriptor 3, LISTEN_PID and LISTEN_FDS
        std::function<void()> beforeExec;  // runs in the child as its account, right before the program starts
    };

    // How long anything a test waits for may take before the test fails; only reached when something is wrong.
    static constexpr std::chrono::seconds patience{30};

    explicit ChildProcess(const Launch& launch) {
        int input[2], output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> environment = launch.environment;
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) becomeChild(launch, input[0], output[1], environment);
        ::close(input[0]);
        ::close(output[1]);
        input_.reset(input[1]);
        output_.reset(output[0]);
        ::fcntl(output_.get(), F_SETFL, O_NONBLOCK);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (ended_) return;
        ::kill(pid_, SIGKILL);
        while (!ended_ && reap(0)) {}
    }

    pid_t pid() const { return pid_; }

    // The next line it printed; empty when it ended or fell silent first.
    std::string nextLine() {
        pump([&] { return buffer_.find('\n') != std::string::npos || !output_; });
        const auto end = buffer_.find('\n');
        if (end == std::string::npos) return {};
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
    }
    // Whether it has printed a line not read yet, looking without waiting.
    bool printed() {
        if (output_) readOutput();
        return buffer_.find('\n') != std::string::npos;
    }
    // Every line it prints until it ends.
    std::vector<std::string> remainingLines() {
        pump([&] { return !output_; });
        std::vector<std::string> lines;
        for (std::string line = nextLine(); !line.empty(); line = nextLine()) lines.push_back(line);
        return lines;
    }
    void closeInput() { input_.reset(); }
    void writeInput(const std::string& text) {
        if (::write(input_.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("cannot write to the child");
    }

    // Waits until it ends: its exit status, 128 + the signal that ended it, or -1 when it did not end in time.
    int finish() {
        pump([&] { return ended_; });
        return ended_ ? status_ : -1;
    }
    // Whether it has ended, as last seen / after a fresh look.
    bool ended() const { return ended_; }
    bool hasEnded() {
        pump([] { return true; });
        return ended_;
    }

    // Watches the process (reading its output, letting a traced one go on) until `done` holds or patience ends.
    void pump(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            if (!ended_) reap(WNOHANG);
            if (output_) readOutput();
            if (done() || std::chrono::steady_clock::now() > deadline) return;
            pollfd watch{output_ ? output_.get() : -1, POLLIN, 0};
            ::poll(&watch, 1, 5);
        }
    }

private:
    [[noreturn]] static void becomeChild(const Launch& launch, int input, int output,
                                         std::vector<std::string>& environment) {
        ::dup2(input, 0);
        ::dup2(output, 1);
        if (!launch.log.empty()) {
            const int log = ::open(launch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            ::dup2(log, 2);
        }
        if (launch.passedSocket >= 0) {
            // dup2 onto itself would leave the descriptor closing on exec.
            if (launch.passedSocket == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(launch.passedSocket, 3) != 3)
                ::_exit(126);
            environment.push_back("LISTEN_PID=" + std::to_string(::getpid()));
            environment.push_back("LISTEN_FDS=1");
        }
        if (!launch.root.empty() && ::chroot(launch.root.c_str()) != 0) ::_exit(126);
        if (launch.account) {
            int count = 64;
            std::vector<gid_t> groups(static_cast<std::size_t>(count));
            if (::getgrouplist(launch.account->name.c_str(), launch.account->gid, groups.data(), &count) < 0)
                ::_exit(126);
            groups.resize(static_cast<std::size_t>(count));
            groups.insert(groups.end(), launch.extraGroups.begin(), launch.extraGroups.end());
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(launch.account->gid) != 0 ||
                ::setuid(launch.account->uid) != 0)
                ::_exit(126);
        }
        if (launch.realUser && ::setresuid(*launch.realUser, 0, 0) != 0) ::_exit(126);
        if (launch.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
        if (::chdir("/") != 0) ::_exit(126);
        if (launch.beforeExec) launch.beforeExec();
        std::vector<std::string> arguments = launch.arguments;
        std::vector<char*> argv, envp;
        for (auto& argument : arguments) argv.push_back(argument.data());
        for (auto& variable : environment) envp.push_back(variable.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    // False when there is nothing (more) to wait for.
    bool reap(int flags) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, flags | __WALL);
        if (reaped != pid_) return reaped == 0;
        if (WIFSTOPPED(status)) {
            // A traced child stops at its start and at each signal: let it go on, with the signal but the trap.
            const int signal = WSTOPSIG(status);
            ::ptrace(PTRACE_CONT, pid_, nullptr, signal == SIGTRAP ? 0 : signal);
            return true;
        }
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    void readOutput() {
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(output_.get(), chunk, sizeof chunk);
            if (count > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) output_.reset();
            return;
        }
    }

    pid_t pid_ = -1;
    UniqueFd input_;
    UniqueFd output_;
    std::string buffer_;
    bool ended_ = false;
    int status_ = -1;
};

// The text of a file; empty when there is none.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sorvel::testing
