// The helper daemon as a real process on a socket of its own, with real clients. Root only (CI runs as root): the
// daemon refuses to run otherwise, and the clients run as the test accounts scripts/setup creates.
#include "ChildProcess.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sorvel {
namespace {

namespace PU = ProtectedUninstall;
using testing::Account;
using testing::ChildProcess;
using testing::fileText;

constexpr const char* administratorGroup = "sorvel-test-admins";
constexpr const char* administratorName = "sorveltestadmin";
constexpr const char* otherName = "sorveltest";
constexpr const char* digestChanged =
    "Files changed after you reviewed them. Nothing was deleted; refresh and review again.";

#define REQUIRE_ROOT()                                                                                                 \
    if (::geteuid() != 0) GTEST_SKIP() << "The helper daemon runs as root only; CI runs these tests as root."

gid_t groupID(const char* name) {
    const group* entry = ::getgrnam(name);
    if (!entry) throw std::runtime_error(std::string("the test group ") + name + " is missing: run scripts/setup");
    return entry->gr_gid;
}

void copyFile(const std::string& from, const std::string& to, uid_t owner) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    if (::chown(to.c_str(), owner, static_cast<gid_t>(-1)) != 0 || ::chmod(to.c_str(), 0755) != 0)
        throw std::runtime_error("cannot install " + to);
}

// Every path inside `folder` with its contents: what "untouched" compares.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path().string()] = entry.is_regular_file() ? fileText(entry.path().string()) : "";
    return contents;
}

// A world the helper trusts, in a root-owned folder directly under "/" (the temporary folders are writable by
// everyone, and the helper trusts nothing below them): the genuine client installed under bin/, a configuration
// naming it and the test administrators' group, the socket's folder, an applications folder, and a folder of the
// test administrator holding a copy of the client and a library to preload.
class HelperWorld {
public:
    HelperWorld()
        : tree_("/"),
          administrator_(Account::named(administratorName)),
          other_(Account::named(otherName)),
          administrators_(groupID(administratorGroup)) {
        ::umask(022);
        ::chmod(tree_.path().c_str(), 0755);
        for (const char* folder : {"bin", "etc", "lib", "run", "Applications", "requests", "user"})
            tree_.folder(folder);
        copyFile(SORVEL_HELPER_TEST_CLIENT, client(), 0);
        copyFile(SORVEL_HELPER_TEST_PRELOAD, systemLibrary(), 0);
        ::chown((tree_ / "user").c_str(), administrator_.uid, administrator_.gid);
        copyFile(SORVEL_HELPER_TEST_CLIENT, clientCopy(), administrator_.uid);
        copyFile(SORVEL_HELPER_TEST_PRELOAD, userLibrary(), administrator_.uid);
        tree_.file("etc/helper.conf", configuration(administratorGroup, client()));
    }

    static std::string configuration(const std::string& group, const std::string& application) {
        return "# The daemon tests' helper\nadministrator-group = " + group + "\napplication = " + application + "\n";
    }

    const testing::ReviewTree& tree() const { return tree_; }
    std::string client() const { return tree_ / "bin/SorvelHelperTestClient"; }
    std::string clientCopy() const { return tree_ / "user/SorvelHelperTestClient"; }
    std::string userLibrary() const { return tree_ / "user/libpreloaded.so"; }
    // The same library where only root can change it.
    std::string systemLibrary() const { return tree_ / "lib/libsystem.so"; }
    std::string socket() const { return tree_ / "run/helper.sock"; }
    // A log file of its own for each daemon started.
    std::string newLog() const { return tree_ / ("helper-" + std::to_string(++logs_) + ".log"); }
    const Account& administrator() const { return administrator_; }
    const Account& other() const { return other_; }
    gid_t administrators() const { return administrators_; }

    std::vector<std::string> daemonArguments(std::vector<std::string> extra = {},
                                             const std::string& configurationFile = "etc/helper.conf") const {
        std::vector<std::string> arguments = {
            SORVEL_HELPER_BINARY,    "--configuration",     tree_ / configurationFile, "--socket", socket(),
            "--applications-folder", tree_ / "Applications"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    // A root-owned bundle in the applications folder, reviewed by the test administrator as the application
    // would: answers the file holding the removal request for it.
    std::string reviewedBundle(const std::string& name) const {
        const std::string relative = "Applications/" + name;
        const std::string path = testing::bundle(tree_, relative, {{"CFBundleIdentifier", "com.example.tool"}});
        tree_.file(relative + "/Contents/MacOS/Tool", "#!/bin/sh\n");
        tree_.file(relative + "/Contents/Resources/data", "data");
        const std::uint32_t caller = administrator_.uid;
        const auto reviewed = testing::reviewApplication(FileURL(path, true), PU::homeOf(caller), caller);
        return tree_.file("requests/" + name + ".json", PU::encode(PU::request(reviewed, "com.example.tool")));
    }

private:
    testing::ReviewTree tree_;
    Account administrator_;
    Account other_;
    gid_t administrators_;
    mutable int logs_ = 0;
};

std::vector<std::string> cleanEnvironment() {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

// The clients cannot run the leak checker: it traces the process, and they are non-dumpable as the application is.
std::vector<std::string> clientEnvironment() {
    return {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
}

// The daemon, started as root by the test with its log in the world.
class Daemon {
public:
    explicit Daemon(const HelperWorld& world, std::vector<std::string> extra = {}, int passedSocket = -1)
        : log_(world.newLog()), process_(launch(world, log_, std::move(extra), passedSocket)) {}

    ChildProcess& process() { return process_; }
    // Waits until the log holds `text`; false when the daemon ended or patience ran out first.
    bool logged(const std::string& text) {
        process_.pump([&] { return log().find(text) != std::string::npos || process_.ended(); });
        return log().find(text) != std::string::npos;
    }
    std::string log() const { return fileText(log_); }

private:
    static ChildProcess::Launch launch(const HelperWorld& world, const std::string& log, std::vector<std::string> extra,
                                       int passedSocket) {
        ChildProcess::Launch launch;
        launch.arguments = world.daemonArguments(std::move(extra));
        launch.environment = cleanEnvironment();
        launch.log = log;
        launch.passedSocket = passedSocket;
        return launch;
    }

    std::string log_;
    ChildProcess process_;
};

// The genuine client as the test administrator, connecting to the world's socket.
ChildProcess::Launch genuineClient(const HelperWorld& world, std::vector<std::string> steps) {
    std::vector<std::string> arguments = {world.client(), "--socket", world.socket()};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    ChildProcess::Launch launch;
    launch.arguments = arguments;
    launch.environment = clientEnvironment();
    launch.account = &world.administrator();
    return launch;
}

PU::Result resultOf(const std::string& line) {
    EXPECT_TRUE(line.starts_with("result ")) << line;
    return PU::decodeResult(line.substr(std::min<std::size_t>(line.size(), 7)));
}

// A listening socket at the world's place, root's with the administrators' group, as systemd makes it.
UniqueFd systemdSocket(const HelperWorld& world) {
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, world.socket().c_str(), sizeof address.sun_path - 1);
    if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chown(world.socket().c_str(), 0, world.administrators()) != 0 || ::chmod(world.socket().c_str(), 0660) != 0 ||
        ::listen(listening.get(), 8) != 0)
        throw std::runtime_error("cannot make the systemd socket");
    return listening;
}

int connectAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(125);
    return fd;
}

// Sends the removal request in `file` on `fd`: "result <json>", or how the connection ended.
std::string removeOn(int fd, const std::string& file) {
    const std::string frame = PU::Wire::frame(PU::Wire::Call::removeApplication, fileText(file));
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return "reset";
    std::string received;
    char buffer[4096];
    for (;;) {
        if (const auto header = PU::Wire::header(received);
            header && received.size() >= PU::Wire::headerSize + header->length)
            return "result " + received.substr(PU::Wire::headerSize, header->length);
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count <= 0) return count == 0 ? "closed" : "reset";
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

// Runs `body` in a child process as `account` (with its groups); answers its exit status.
int runAs(const Account& account, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) < 0 ||
            ::setgroups(static_cast<std::size_t>(count), groups.data()) != 0 || ::setgid(account.gid) != 0 ||
            ::setuid(account.uid) != 0)
            ::_exit(126);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The descriptor number of the one Unix socket `pid` holds.
int socketOf(pid_t pid) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:"))
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(HelperDaemonTest, RemovesABundleForTheGenuineClientOnlyAsItWasReviewed) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root, so the helper would refuse every removal; run the "
                        "test through uninstall_helper/tests/own-pid-namespace.";
    HelperWorld world;
    const std::string reviewed = world.reviewedBundle("Tool.app");
    const std::string changed = world.reviewedBundle("Changed.app");
    world.tree().file("Applications/Changed.app/Contents/Resources/data", "changed since the review");
    const auto changedBefore = contentsOf(world.tree() / "Applications/Changed.app");
    Daemon daemon(world);
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();

    ChildProcess client(genuineClient(world, {"version", "remove", reviewed, "remove", changed}));

    EXPECT_EQ(client.nextLine(), "version 2");
    EXPECT_EQ(resultOf(client.nextLine()), (PU::Result{PU::Result::Status::deleted, true, "Permanently deleted."}));
    EXPECT_EQ(resultOf(client.nextLine()), PU::Result::refused(digestChanged));
    EXPECT_EQ(client.finish(), 0);
    EXPECT_FALSE(world.tree().exists("Applications/Tool.app"));
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Changed.app"), changedBefore);
}

TEST(HelperDaemonTest, TheApplicationsClientRemovesThroughItAndKnowsWhenNothingWasDone) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    const std::string reviewed = world.reviewedBundle("Tool.app");
    const std::string kept = world.reviewedBundle("Kept.app");
    const auto keptBefore = contentsOf(world.tree() / "Applications/Kept.app");
    const std::string unavailable = "refused The administrator helper isn't available: ";
    {  // No helper listening yet.
        ChildProcess client(genuineClient(world, {"send", kept}));
        EXPECT_EQ(client.nextLine(), unavailable + "No such file or directory");
        EXPECT_EQ(client.finish(), 0);
    }
    Daemon daemon(world);
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    {  // A copy the helper does not serve is dropped before the version answer: nothing was sent.
        ChildProcess::Launch copy = genuineClient(world, {"send", kept});
        copy.arguments[0] = world.clientCopy();
        ChildProcess client(copy);
        EXPECT_EQ(client.nextLine(), unavailable + "Connection reset by peer");
        EXPECT_EQ(client.finish(), 0);
    }
    ChildProcess client(genuineClient(world, {"send", reviewed}));
    EXPECT_EQ(client.nextLine(), "result " + PU::encode({PU::Result::Status::deleted, true, "Permanently deleted."}));
    EXPECT_EQ(client.finish(), 0);
    EXPECT_FALSE(world.tree().exists("Applications/Tool.app"));
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Kept.app"), keptBefore);
}

TEST(HelperDaemonTest, DropsEveryOtherCallerBeforeReadingAByte) {
    REQUIRE_ROOT();
    HelperWorld world;
    const std::string request = world.reviewedBundle("Tool.app");
    const auto before = contentsOf(world.tree() / "Applications/Tool.app");
    Daemon daemon(world);
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    // The genuine client stays connected throughout, so the helper stays up when an intruder's connection ends.
    ChildProcess genuine(genuineClient(world, {"version", "hold", "version"}));
    ASSERT_EQ(genuine.nextLine(), "version 2");

    struct Intruder {
        const char* name;
        ChildProcess::Launch launch;
        std::vector<std::string> lines;
        std::string logged;
    };
    ChildProcess::Launch outsider = genuineClient(world, {"remove", request});
    outsider.account = &world.other();
    ChildProcess::Launch outsiderWithTheGroup = outsider;
    outsiderWithTheGroup.extraGroups = {world.administrators()};
    ChildProcess::Launch copy = genuineClient(world, {"remove", request});
    copy.arguments[0] = world.clientCopy();
    ChildProcess::Launch preloaded = genuineClient(world, {"remove", request});
    preloaded.environment.push_back("LD_PRELOAD=" + world.userLibrary());
    ChildProcess::Launch traced = genuineClient(world, {"remove", request});
    traced.traced = true;
    const std::vector<Intruder> intruders = {
        // The socket's permissions keep out an account outside the group; one whose process holds the group
        // anyway is kept out by the helper, which asks the account's group list.
        {"an account outside the administrators' group", outsider, {"error connect Permission denied"}, ""},
        {"a process holding the group for such an account",
         outsiderWithTheGroup,
         {"reset"},
         "is not a member of the group " + std::string(administratorGroup)},
        {"a copy of the client in a user's folder", copy, {"reset"}, "not the installed application"},
        {"the client with a library preloaded from a user's folder",
         preloaded,
         {"reset"},
         "it runs code from " + world.userLibrary() + ": " + world.tree().path() + "/user is not owned by root"},
        {"a traced client", traced, {"reset"}, "it is traced by process"},
        {"a client that started another program after connecting",
         genuineClient(world, {"version", "exec", world.clientCopy(), "remove", request}),
         {"version 2", "reset"},
         "Dropped the connection of process"},
    };
    for (const auto& intruder : intruders) {
        SCOPED_TRACE(intruder.name);
        ChildProcess client(intruder.launch);
        EXPECT_EQ(client.remainingLines(), intruder.lines);
        EXPECT_EQ(client.finish(), intruder.lines.front().starts_with("error") ? 1 : 0);
        if (!intruder.logged.empty()) {
            EXPECT_TRUE(daemon.logged(intruder.logged)) << daemon.log();
        }
    }
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Tool.app"), before);
    EXPECT_EQ(daemon.log().find("Removal for user"), std::string::npos);
    genuine.closeInput();
    EXPECT_EQ(genuine.remainingLines(), (std::vector<std::string>{"held", "version 2"}));
}

// Processes that pass every check of the process that connected, or share it, but are not it: each must be refused
// with the bundle kept.
TEST(HelperDaemonTest, RefusesBytesThatTheCheckedProcessDidNotWrite) {
    REQUIRE_ROOT();
    HelperWorld world;
    const std::string request = world.reviewedBundle("Tool.app");
    const auto before = contentsOf(world.tree() / "Applications/Tool.app");
    const auto noResult = [](const std::vector<std::string>& lines) {
        return std::none_of(lines.begin(), lines.end(),
                            [](const auto& line) { return line.find("result") != std::string::npos; });
    };
    {
        SCOPED_TRACE("a forked holder of a connection made before systemd started the helper");
        // The intruder connects while only systemd listens, forks a child keeping the connection, and becomes the
        // genuine client, which the helper pins and checks once it runs; the child then sends the removal.
        const UniqueFd listening = systemdSocket(world);
        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        UniqueFd goRead(go[0]), goWrite(go[1]);
        ChildProcess::Launch launch = genuineClient(world, {});
        launch.arguments = {world.client(), "--fd", "10", "version", "hold"};
        launch.beforeExec = [&] {
            if (::dup2(connectAt(world.socket()), 10) != 10) ::_exit(125);
            if (::fork() == 0) {
                char signal = 0;
                if (::read(goRead.get(), &signal, 1) != 1) ::_exit(125);
                std::cout << "child " << removeOn(10, request) << std::endl;
                ::_exit(0);
            }
        };
        ChildProcess intruder(launch);
        // The helper starts once the intruder runs the genuine client.
        const std::string exe = "/proc/" + std::to_string(intruder.pid()) + "/exe";
        intruder.pump([&] {
            std::error_code error;
            return std::filesystem::read_symlink(exe, error) == world.client();
        });
        Daemon daemon(world, {}, listening.get());
        EXPECT_EQ(intruder.nextLine(), "version 2") << daemon.log();
        ASSERT_EQ(::write(goWrite.get(), "g", 1), 1);
        EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(intruder.pid()) +
                                  ": bytes on its connection came from process"))
            << daemon.log();
        intruder.closeInput();
        EXPECT_TRUE(noResult(intruder.remainingLines()));
        EXPECT_EQ(daemon.log().find("Removal for user"), std::string::npos);
    }
    ::unlink(world.socket().c_str());
    Daemon daemon(world);
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    // The genuine client stays connected throughout, so the helper stays up between the intruders.
    ChildProcess genuine(genuineClient(world, {"version", "hold"}));
    ASSERT_EQ(genuine.nextLine(), "version 2");
    {
        SCOPED_TRACE("exec away, fork a child keeping the connection, exec back");
        ChildProcess intruder(genuineClient(
            world, {"version", "exec", world.clientCopy(), "fork-remove", request, "exec", world.client(), "version"}));
        const auto lines = intruder.remainingLines();
        EXPECT_EQ(lines.front(), "version 2");
        EXPECT_TRUE(noResult(lines)) << ::testing::PrintToString(lines);
        EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(intruder.pid())));
    }
    {
        SCOPED_TRACE("a connection taken with pidfd_getfd");
        ChildProcess client(genuineClient(world, {"version", "hold"}));
        ASSERT_EQ(client.nextLine(), "version 2");
        const int held = socketOf(client.pid());
        ASSERT_GE(held, 0);
        const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, client.pid(), 0)));
        ASSERT_TRUE(pidfd);
        // Another process of the same user may not take it: the client is not dumpable.
        EXPECT_EQ(runAs(world.administrator(),
                        [&] { return ::syscall(SYS_pidfd_getfd, pidfd.get(), held, 0) < 0 && errno == EPERM ? 0 : 1; }),
                  0);
        // Root may; what a process of that user then writes on it is refused all the same.
        const UniqueFd taken(static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd.get(), held, 0)));
        ASSERT_TRUE(taken) << std::strerror(errno);
        EXPECT_EQ(runAs(world.administrator(), [&] { return removeOn(taken.get(), request).starts_with("result"); }),
                  0);
        EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(client.pid()) +
                                  ": bytes on its connection came from process"))
            << daemon.log();
        client.closeInput();
        EXPECT_EQ(client.finish(), 0);
    }
    {
        SCOPED_TRACE("a user and mount namespace of its own with a system library bind-mounted from a user's copy");
        ChildProcess::Launch launch = genuineClient(world, {"remove", request});
        launch.environment.push_back("LD_PRELOAD=" + world.systemLibrary());
        const Account administrator = world.administrator();
        launch.beforeExec = [&] {
            // Changing to the account made the process non-dumpable, which would keep its own maps from it.
            if (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(125);
            const auto write = [](const std::string& file, const std::string& text) {
                std::ofstream out(file);
                out << text;
                return static_cast<bool>(out.flush());
            };
            if (!write("/proc/self/setgroups", "deny") ||
                !write("/proc/self/uid_map", "0 " + std::to_string(administrator.uid) + " 1") ||
                !write("/proc/self/gid_map", "0 " + std::to_string(administrator.gid) + " 1") ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(world.userLibrary().c_str(), world.systemLibrary().c_str(), nullptr, MS_BIND, nullptr) != 0)
                ::_exit(124);
        };
        ChildProcess intruder(launch);
        const auto lines = intruder.remainingLines();
        if (intruder.finish() == 125) {
            std::cout << "Skipped: this system lets no user make a user namespace." << std::endl;
        } else {
            EXPECT_EQ(lines, std::vector<std::string>{"reset"});
            EXPECT_TRUE(daemon.logged("it runs in another user namespace")) << daemon.log();
        }
    }
    {
        SCOPED_TRACE("a mapped library that its path no longer names");
        ChildProcess::Launch launch = genuineClient(world, {"version", "hold", "remove", request});
        launch.environment.push_back("LD_PRELOAD=" + world.systemLibrary());
        ChildProcess client(launch);
        ASSERT_EQ(client.nextLine(), "version 2");
        // Another file only root can change now sits at the library's path.
        ASSERT_EQ(::mount(world.client().c_str(), world.systemLibrary().c_str(), nullptr, MS_BIND, nullptr), 0);
        client.closeInput();
        const auto lines = client.remainingLines();
        ::umount2(world.systemLibrary().c_str(), MNT_DETACH);
        EXPECT_EQ(lines, (std::vector<std::string>{"held", "reset"}));
        EXPECT_TRUE(daemon.logged("it runs code from a file that " + world.systemLibrary() + " no longer names"))
            << daemon.log();
    }
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Tool.app"), before);
    EXPECT_EQ(daemon.log().find("Removal for user"), std::string::npos);
    genuine.closeInput();
    EXPECT_EQ(genuine.remainingLines(), std::vector<std::string>{"held"});
}

#ifdef SORVEL_APP_BINARY
// An X server of the test's own, anyone may draw on; its display name, or empty when it cannot be started.
struct XServer {
    std::unique_ptr<ChildProcess> process;
    std::string display;

    explicit XServer(const std::string& log) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int number[2];
        if (::pipe2(number, O_CLOEXEC) != 0) return;
        ChildProcess::Launch launch;
        launch.arguments = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen", "0",
                            "1280x800x24",   "-nolisten",  "tcp", "-ac",     "-noreset"};
        launch.environment = {"PATH=/usr/bin:/bin"};
        launch.log = log;
        launch.passedSocket = number[1];
        process = std::make_unique<ChildProcess>(launch);
        ::close(number[1]);
        std::string text;
        char digit = 0;
        while (::read(number[0], &digit, 1) == 1 && digit != '\n') text += digit;
        ::close(number[0]);
        if (!text.empty()) display = ":" + text;
    }
};

// The installed application run by the test administrator on `display`, with the test seam aimed at the world's
// helper and the request in `request`.
ChildProcess::Launch applicationLaunch(const HelperWorld& world, const std::string& display, const std::string& request,
                                       std::vector<std::string> extra = {}) {
    ChildProcess::Launch launch;
    launch.arguments = {world.tree() / "bin/SorvelApp"};
    launch.environment = {"PATH=/usr/bin:/bin",
                          "DISPLAY=" + display,
                          "QT_QPA_PLATFORM=xcb",
                          "HOME=" + (world.tree() / "user"),
                          "SORVEL_TEST_HELPER_SOCKET=" + world.socket(),
                          "SORVEL_TEST_HELPER_REQUEST=" + request};
    launch.environment.insert(launch.environment.end(), extra.begin(), extra.end());
    launch.account = &world.administrator();
    launch.log = world.tree() / "app.log";
    return launch;
}

// Executable memory that no file backs, as /proc/<pid>/maps lists it.
std::vector<std::string> anonymousCode(pid_t pid) {
    std::vector<std::string> found;
    std::istringstream maps(fileText("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (permissions.size() > 2 && permissions[2] == 'x' && (path.empty() || path == "[heap]" || path == "[stack]"))
            found.push_back(line);
    }
    return found;
}

TEST(HelperDaemonTest, ServesTheRealApplicationAfterItPaintedAndNothingThatReachesIntoIt) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    XServer x(world.newLog());
    if (x.display.empty()) GTEST_SKIP() << "Xvfb is missing or did not start; the real application cannot paint.";
    copyFile(SORVEL_APP_BINARY, world.tree() / "bin/SorvelApp", 0);
    world.tree().file("etc/helper.conf",
                      HelperWorld::configuration(administratorGroup, world.tree() / "bin/SorvelApp"));
    const std::string reviewed = world.reviewedBundle("Tool.app");
    const std::string kept = world.reviewedBundle("Kept.app");
    const auto keptBefore = contentsOf(world.tree() / "Applications/Kept.app");
    Daemon daemon(world, {"--idle-after-start", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    {
        ChildProcess app(applicationLaunch(world, x.display, reviewed));
        ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
        EXPECT_EQ(anonymousCode(app.pid()), std::vector<std::string>{});
        // Another process of its user can neither write into its memory nor take its descriptors.
        const std::string memory = "/proc/" + std::to_string(app.pid()) + "/mem";
        EXPECT_EQ(runAs(world.administrator(), [&] { return ::open(memory.c_str(), O_RDWR | O_CLOEXEC) < 0 ? 0 : 1; }),
                  0);
        EXPECT_EQ(runAs(world.administrator(),
                        [&] {
                            const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, app.pid(), 0));
                            return pidfd >= 0 && ::syscall(SYS_pidfd_getfd, pidfd, 0, 0) < 0 && errno == EPERM ? 0 : 1;
                        }),
                  0);
        app.writeInput("send\n");
        EXPECT_EQ(app.nextLine(), "result " + PU::encode({PU::Result::Status::deleted, true, "Permanently deleted."}))
            << daemon.log();
        EXPECT_FALSE(world.tree().exists("Applications/Tool.app"));
        EXPECT_EQ(anonymousCode(app.pid()), std::vector<std::string>{});
    }
    {
        // Started with a loader variable (even naming a library only root can change), it does not ask the helper.
        ChildProcess app(applicationLaunch(world, x.display, kept, {"LD_PRELOAD=" + world.systemLibrary()}));
        ASSERT_EQ(app.nextLine(), "painted dumpable=0") << fileText(world.tree() / "app.log");
        app.writeInput("send\n");
        EXPECT_EQ(app.nextLine(), "refused " + SorvelAdminHelper::loaderText({"LD_PRELOAD"}));
    }
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Kept.app"), keptBefore);
}
#endif

TEST(HelperDaemonTest, ExitsWithStatus78UnlessAllItTrustsIsProtected) {
    REQUIRE_ROOT();
    HelperWorld world;
    world.tree().file("etc/writable.conf", HelperWorld::configuration(administratorGroup, world.client()));
    ::chmod((world.tree() / "etc/writable.conf").c_str(), 0664);
    world.tree().file("etc/copy.conf", HelperWorld::configuration(administratorGroup, world.clientCopy()));
    world.tree().file("etc/nogroup.conf", HelperWorld::configuration("sorvel-no-such-group", world.client()));
    const std::string userSockets = world.tree().folder("sockets");
    ::chown(userSockets.c_str(), world.administrator().uid, world.administrator().gid);

    struct Start {
        const char* name;
        std::vector<std::string> arguments;
        const Account* account = nullptr;
        std::optional<uid_t> realUser;
        std::string logged;
    };
    // Where the other user can run it.
    const std::string helper = world.tree() / "bin/SorvelUninstallHelper";
    copyFile(SORVEL_HELPER_BINARY, helper, 0);

    const std::vector<Start> starts = {
        {"started by another user", {helper}, &world.other(), {}, "The helper must run as root."},
        {"given options by a process root did not start", world.daemonArguments(), nullptr, world.other().uid,
         "Options are accepted only when root starts the helper."},
        {"a socket folder its user can write",
         world.daemonArguments({"--socket", userSockets + "/helper.sock"}),
         nullptr,
         {},
         "The socket's folder is not protected: " + userSockets + " is not owned by root"},
        {"a socket folder everyone can write",
         world.daemonArguments({"--socket", "/tmp/sorvel-helper.sock"}),
         nullptr,
         {},
         "/tmp can be changed by others than root"},
        {"a configuration its group can write",
         world.daemonArguments({}, "etc/writable.conf"),
         nullptr,
         {},
         "writable.conf can be changed by others than root"},
        {"an application in a user's folder",
         world.daemonArguments({}, "etc/copy.conf"),
         nullptr,
         {},
         "The application is not protected: " + world.tree().path() + "/user is not owned by root"},
        {"an administrator group that does not exist",
         world.daemonArguments({}, "etc/nogroup.conf"),
         nullptr,
         {},
         "The administrator group sorvel-no-such-group does not exist."},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        ChildProcess::Launch launch;
        launch.arguments = start.arguments;
        launch.environment = cleanEnvironment();
        launch.account = start.account;
        launch.realUser = start.realUser;
        launch.log = world.newLog();
        ChildProcess daemon(launch);
        EXPECT_EQ(daemon.finish(), 78);
        EXPECT_NE(fileText(launch.log).find(start.logged), std::string::npos) << fileText(launch.log);
        EXPECT_FALSE(world.tree().exists("run/helper.sock"));
        EXPECT_FALSE(world.tree().exists("sockets/helper.sock"));
    }
}

TEST(HelperDaemonTest, ExitsWhenNothingIsOpen) {
    REQUIRE_ROOT();
    HelperWorld world;
    {
        // Nobody connects: the look after start ends it.
        Daemon daemon(world, {"--idle-after-start", "0.05"});
        EXPECT_EQ(daemon.process().finish(), 0);
        EXPECT_TRUE(daemon.logged("Idle; exiting."));
        EXPECT_FALSE(world.tree().exists("run/helper.sock"));
    }
    // An open connection keeps it past a look; the look after the last one closes ends it.
    Daemon daemon(world, {"--idle-after-last", "0.05"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    ChildProcess first(genuineClient(world, {"version", "hold"}));
    ChildProcess second(genuineClient(world, {"version", "hold"}));
    EXPECT_EQ(first.nextLine(), "version 2");
    EXPECT_EQ(second.nextLine(), "version 2");
    first.closeInput();
    EXPECT_EQ(first.finish(), 0);
    EXPECT_TRUE(daemon.logged("Still in use: 1 connections, 0 removals."));
    EXPECT_FALSE(daemon.process().hasEnded());
    second.closeInput();
    EXPECT_EQ(second.finish(), 0);
    EXPECT_EQ(daemon.process().finish(), 0);
    EXPECT_TRUE(daemon.logged("Idle; exiting."));
}

TEST(HelperDaemonTest, ServesTheSocketSystemdHandsOver) {
    REQUIRE_ROOT();
    HelperWorld world;
    const UniqueFd listening = systemdSocket(world);

    Daemon daemon(world, {"--idle-after-last", "0.05"}, listening.get());
    ChildProcess client(genuineClient(world, {"version"}));

    EXPECT_EQ(client.nextLine(), "version 2");
    EXPECT_EQ(daemon.process().finish(), 0) << daemon.log();
    EXPECT_TRUE(world.tree().exists("run/helper.sock"));  // systemd's to remove
}

}  // namespace
}  // namespace sorvel
