// The helper daemon as a real process on a socket of its own, with real clients. Root only (CI runs as root): the
// daemon refuses to run otherwise, and the clients run as the test accounts scripts/setup creates.
#include "HelperWorld.h"
#include "MemoryIntruder.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace sorvel {
namespace {

namespace PU = ProtectedUninstall;
using namespace testing::helper;
using testing::Account;
using testing::ChildProcess;
using testing::fileText;

constexpr const char* digestChanged =
    "Files changed after you reviewed them. Nothing was deleted; refresh and review again.";

PU::Result resultOf(const std::string& line) {
    EXPECT_TRUE(line.starts_with("result ")) << line;
    return PU::decodeResult(line.substr(std::min<std::size_t>(line.size(), 7)));
}

// A listening socket at the world's place, root's with the administrators' group, passing credentials, as systemd
// makes it from the helper's socket unit.
UniqueFd systemdSocket(const HelperWorld& world) {
    const int on = 1;
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, world.socket().c_str(), sizeof address.sun_path - 1);
    if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chown(world.socket().c_str(), 0, world.administrators()) != 0 || ::chmod(world.socket().c_str(), 0660) != 0 ||
        ::setsockopt(listening.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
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
        // Which error the client meets depends on whether its request was written before the helper hung up.
        const std::string line = client.nextLine();
        EXPECT_TRUE(line == unavailable + "Connection reset by peer" || line == unavailable + "Broken pipe") << line;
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
    ChildProcess::Launch traced = genuineClient(world, {"remove", request});
    traced.traced = true;
    // The installed file itself, started by another path where only root could have linked it: what the program
    // loads from beside its path would come from there.
    const std::string linked = world.tree() / "lib/SorvelHelperTestClient";
    ASSERT_EQ(::link(world.client().c_str(), linked.c_str()), 0);
    ChildProcess::Launch hardLink = genuineClient(world, {"remove", request});
    hardLink.arguments[0] = linked;
    const std::vector<Intruder> intruders = {
        // The socket's permissions keep out an account outside the group; one whose process holds the group
        // anyway is kept out by the helper, which asks the account's group list.
        {"an account outside the administrators' group", outsider, {"error connect Permission denied"}, ""},
        {"a process holding the group for such an account",
         outsiderWithTheGroup,
         {"reset"},
         "is not a member of the group " + std::string(administratorGroup)},
        {"a copy of the client in a user's folder", copy, {"reset"}, "not the installed application"},
        {"the installed client started through a hard link",
         hardLink,
         {"reset"},
         "it runs the installed application through " + linked + ", not " + world.client()},
        // The loader ignores LD_PRELOAD in a setgid program; one loaded later is caught the same way.
        {"the client with a library loaded from a user's folder",
         genuineClient(world, {"load", world.userLibrary(), "remove", request}),
         {"loaded", "reset"},
         "it runs code from " + world.userLibrary() + ": " + world.tree().path() + "/user is not owned by root"},
        {"a traced client", traced, {"reset"}, "it is traced by process"},
        // Its path, device and inode are those of a root's library; its pages are not.
        {"the client with code written into a private mapping of a root's library",
         genuineClient(world, {"rewrite", world.systemLibrary(), "remove", request}),
         {"rewrote", "reset"},
         "it runs code it wrote itself into its mapping of " + world.systemLibrary()},
        // The kernel's own code mapping is held to the same rule: a written page there is the process's.
        {"the client with code written into its vdso",
         genuineClient(world, {"vdso", "remove", request}),
         {"wrote vdso", "reset"},
         "it runs code it wrote itself into its mapping of [vdso]"},
        {"a client that made itself dumpable",
         genuineClient(world, {"version", "dumpable", "remove", request}),
         {"version 2", "dumpable", "reset"},
         "it is dumpable"},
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
        SCOPED_TRACE("exec away and back without a fork, the call written meanwhile");
        // The client writes the call's first byte and waits until the helper, having checked it, read it; another
        // program of the user writes all but the last byte; the client, started again, writes the last one. Each
        // check of the helper sees the client, yet the call is the other program's.
        ChildProcess intruder(genuineClient(world, {"version", "write", request, "first", "drained", "exec",
                                                    world.clientCopy(), "write", request, "middle", "drained", "exec",
                                                    world.client(), "write", request, "last", "answer"}));
        EXPECT_EQ(intruder.remainingLines(),
                  (std::vector<std::string>{"version 2", "wrote", "drained", "wrote", "drained", "wrote", "closed"}));
        EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(intruder.pid()) +
                                  ": it started another program since it connected"))
            << daemon.log();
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
        ChildProcess client(
            genuineClient(world, {"version", "load", world.systemLibrary(), "hold", "remove", request}));
        ASSERT_EQ(client.nextLine(), "version 2");
        ASSERT_EQ(client.nextLine(), "loaded");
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

// A process of the client's user traces it from before it starts the program and writes into its memory, or tries
// to reach into it once it runs untraced. The kernel gives the traced start no group (its memory is the tracer's to
// open at once), and lets nothing of the user into the untraced one, which holds the group.
TEST(HelperDaemonTest, ServesNoClientAnotherProcessOfItsUserCouldWriteInto) {
    REQUIRE_ROOT();
    HelperWorld world;
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    {
        SCOPED_TRACE("traced from before its start, its memory opened at the exec and written after");
        const std::string request = world.reviewedBundle("Traced.app");
        const auto before = contentsOf(world.tree() / "Applications/Traced.app");
        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const UniqueFd goRead(go[0]), goWrite(go[1]);
        ChildProcess::Launch launch = genuineClient(world, {"hold", "version", "remove", request});
        launch.beforeExec = [&] { startWatchedByIntruder(goRead.get()); };
        ChildProcess client(launch);
        EXPECT_EQ(client.nextLine(), "intruder opened its memory");
        ASSERT_EQ(::write(goWrite.get(), "g", 1), 1);
        EXPECT_EQ(client.nextLine(), "intruder wrote into it");
        client.closeInput();
        EXPECT_EQ(client.remainingLines(), (std::vector<std::string>{"held", "reset"}));
        EXPECT_TRUE(daemon.logged("Refused process " + std::to_string(client.pid()) +
                                  ": it does not run with the application's group " +
                                  std::to_string(groupID(applicationGroup))))
            << daemon.log();
        EXPECT_EQ(contentsOf(world.tree() / "Applications/Traced.app"), before);
    }
    {
        SCOPED_TRACE("started untraced, then reached for by a process of its user");
        const std::string request = world.reviewedBundle("Tool.app");
        ChildProcess client(genuineClient(world, {"version", "hold", "remove", request}));
        ASSERT_EQ(client.nextLine(), "version 2");
        const pid_t pid = client.pid();
        const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
        EXPECT_EQ(runAs(world.administrator(),
                        [&] {
                            const bool opened = ::open(memory.c_str(), O_RDWR | O_CLOEXEC) >= 0;
                            const bool attached = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0;
                            char byte = 0;
                            const iovec local{&byte, 1}, remote{reinterpret_cast<void*>(0x10000), 1};
                            const bool wrote =
                                ::process_vm_writev(pid, &local, 1, &remote, 1, 0) >= 0 || errno != EPERM;
                            return opened || attached || wrote ? 1 : 0;
                        }),
                  0);
        client.closeInput();
        EXPECT_EQ(client.remainingLines(),
                  (std::vector<std::string>{
                      "held", "result " + PU::encode({PU::Result::Status::deleted, true, "Permanently deleted."})}));
        EXPECT_FALSE(world.tree().exists("Applications/Tool.app"));
    }
}

// A removal already waiting when the helper first checks the caller may have been written by a program the process
// ran before the one checked: the genuine client sends one while only systemd listens.
TEST(HelperDaemonTest, ActsOnNoRemovalSentBeforeItFirstCheckedTheCaller) {
    REQUIRE_ROOT();
    HelperWorld world;
    const std::string request = world.reviewedBundle("Tool.app");
    const auto before = contentsOf(world.tree() / "Applications/Tool.app");
    const UniqueFd listening = systemdSocket(world);
    ChildProcess client(genuineClient(world, {"write", request, "all", "answer"}));
    ASSERT_EQ(client.nextLine(), "wrote");

    Daemon daemon(world, {}, listening.get());

    EXPECT_EQ(client.remainingLines(), std::vector<std::string>{"closed"});
    EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(client.pid()) +
                              ": it sent a removal before it was checked"))
        << daemon.log();
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Tool.app"), before);
    EXPECT_EQ(daemon.log().find("Removal for user"), std::string::npos);
}

// The start time of `pid` as /proc/<pid>/stat shows it (field 22), which polkit compares too.
std::string startTimeOf(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 22; ++number) fields >> field;
    return field;
}

// A removal its own checks refuse is answered without asking the authority: nobody types a password for what would
// not be done. One that passes them is asked about once, and checked again after the answer.
TEST(HelperDaemonTest, AsksTheAuthorityOnlyAboutARemovalItsOwnChecksPass) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    struct Case {
        std::string name;
        std::function<void(const std::string& bundle)> afterReview;
        PU::Result expected;
    };
    const std::vector<Case> cases = {
        {"changed after review",
         [&](const std::string& bundle) { world.tree().file(bundle + "/Contents/Resources/data", "more"); },
         PU::Result::refused("Files changed after you reviewed them. Nothing was deleted; refresh and review again.")},
        {"gone", [&](const std::string& bundle) { std::filesystem::remove_all(world.tree() / bundle); },
         PU::Result::refused("The app is no longer there. Refresh the inventory.")},
        // Allowed, and changed while the person answered: the removal checks again and removes nothing.
        {"changed while the authority was asked",
         {},
         PU::Result::refused("Files changed after you reviewed them. Nothing was deleted; refresh and review again.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Tool-" + std::to_string(&c - cases.data()) + ".app";
        const std::string bundle = "Applications/" + name;
        const std::string request = world.reviewedBundle(name);
        ::unlink(world.authorityLog().c_str());
        if (c.afterReview) {
            c.afterReview(bundle);
        } else {
            // The stand-in changes the bundle as it answers.
            world.tree().file("bin/authority", "#!/bin/sh\necho \"$*\" >> " + world.authorityLog() + "\necho more > " +
                                                   (world.tree() / (bundle + "/Contents/Resources/data")) + "\n");
            ::chmod((world.tree() / "bin/authority").c_str(), 0755);
        }
        ChildProcess client(genuineClient(world, {"version", "hold", "remove", request}));
        ASSERT_EQ(client.nextLine(), "version 2");
        client.closeInput();
        const auto lines = client.remainingLines();
        ASSERT_EQ(lines.size(), 2u) << daemon.log();
        EXPECT_EQ(resultOf(lines[1]), c.expected);
        EXPECT_EQ(std::filesystem::exists(world.authorityLog()), !c.afterReview) << fileText(world.authorityLog());
        if (c.afterReview) continue;
        EXPECT_TRUE(world.tree().exists(bundle + "/Contents/MacOS/Tool"));
    }
}

// The system's authority is asked about the very process before every removal, with the person's interaction
// allowed; whatever is not its plain allowance removes nothing.
TEST(HelperDaemonTest, RemovesOnlyWhatTheAuthorityAllows) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    // Long enough for the stand-in to answer or kill itself on a loaded machine; the hanging one waits it out.
    Daemon daemon(world, {"--authority-timeout", "3", "--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    const std::string notAllowed = "The administrator helper wasn't allowed to remove this.";
    struct Case {
        std::string answer;
        bool removed;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"0", true, "Removal for user"},
        {"1", false, "the authority refused (status 1)"},
        {"3", false, "the authority refused (status 3)"},  // the person dismissed the prompt
        {"hang", false, "the authority did not answer in time"},
        {"crash", false, "the authority's check ended by signal 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        world.answerAuthority(c.answer);
        const std::string name = "Tool-" + c.answer + ".app";
        const std::string request = world.reviewedBundle(name);
        const auto before = contentsOf(world.tree() / ("Applications/" + name));
        ::unlink(world.authorityLog().c_str());
        ChildProcess client(genuineClient(world, {"version", "hold", "remove", request}));
        ASSERT_EQ(client.nextLine(), "version 2");
        const std::string subject = std::to_string(client.pid()) + "," + startTimeOf(client.pid()) + "," +
                                    std::to_string(world.administrator().uid);
        client.closeInput();
        const auto lines = client.remainingLines();
        ASSERT_EQ(lines.size(), 2u) << daemon.log();
        const PU::Result expected = c.removed ? PU::Result{PU::Result::Status::deleted, true, "Permanently deleted."}
                                              : PU::Result::refused(notAllowed);
        EXPECT_EQ(resultOf(lines[1]), expected);
        // The prompt names what would be removed.
        EXPECT_EQ(fileText(world.authorityLog()), "--action-id local.sorvel.app.remove-protected --process " + subject +
                                                      " --allow-user-interaction --detail item Tool-" + c.answer +
                                                      " --detail path " + world.tree().path() + "/Applications/" +
                                                      name + "\n");
        EXPECT_TRUE(daemon.logged(c.logged)) << daemon.log();
        if (c.removed)
            EXPECT_FALSE(world.tree().exists("Applications/" + name));
        else
            EXPECT_EQ(contentsOf(world.tree() / ("Applications/" + name)), before);
    }
}

// How often `text` occurs in `log`.
std::size_t occurrences(const std::string& log, const std::string& text) {
    std::size_t count = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
}

// Several genuine callers ask for removals while the authority's first answer is pending: the others wait for their
// turn, unasked, and each is asked in turn once the first was answered; no two questions are ever open at once. One
// that hangs up while it waits is never asked about.
TEST(HelperDaemonTest, AsksTheAuthorityOneQuestionAtATime) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    // The stand-in holds its question open until the test releases it, and notes a question begun while another
    // was open.
    const std::string open = world.tree() / "asking";
    const std::string released = world.tree() / "released";
    world.tree().file("bin/authority", "#!/bin/sh\nmkdir " + open + " 2>/dev/null || echo overlap >> " +
                                           world.authorityLog() + "\necho \"$*\" >> " + world.authorityLog() +
                                           "\nwhile [ ! -e " + released + " ]; do sleep 0.05; done\nrmdir " + open +
                                           "\nexit 0\n");
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    constexpr int callers = 4;
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (int i = 0; i < callers; ++i) {
        const std::string name = "Tool-" + std::to_string(i) + ".app";
        clients.push_back(
            std::make_unique<ChildProcess>(genuineClient(world, {"version", "remove", world.reviewedBundle(name)})));
    }
    daemon.process().pump([&] {
        return occurrences(daemon.log(), "waits for its turn") == callers - 1 &&
               occurrences(fileText(world.authorityLog()), "--action-id") > 0;
    });
    EXPECT_EQ(occurrences(daemon.log(), "waits for its turn"), callers - 1u) << daemon.log();
    EXPECT_EQ(occurrences(fileText(world.authorityLog()), "--action-id"), 1u) << fileText(world.authorityLog());
    ChildProcess leaving(genuineClient(world, {"version", "write", world.reviewedBundle("Left.app"), "all", "hold"}));
    daemon.process().pump([&] { return occurrences(daemon.log(), "waits for its turn") == callers; });
    leaving.closeInput();
    EXPECT_EQ(leaving.remainingLines(), (std::vector<std::string>{"version 2", "wrote", "held"}));

    world.tree().file("released", "");
    for (auto& client : clients) {
        const auto lines = client->remainingLines();
        ASSERT_EQ(lines.size(), 2u) << daemon.log();
        EXPECT_EQ(resultOf(lines[1]), (PU::Result{PU::Result::Status::deleted, true, "Permanently deleted."}));
    }
    EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(leaving.pid()) +
                              ": it hung up while it waited for its turn to ask the authority"))
        << daemon.log();
    const std::string asked = fileText(world.authorityLog());
    EXPECT_EQ(occurrences(asked, "--action-id"), static_cast<std::size_t>(callers)) << asked;
    EXPECT_EQ(asked.find("overlap"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("Left"), std::string::npos) << asked;
    for (int i = 0; i < callers; ++i)
        EXPECT_FALSE(world.tree().exists("Applications/Tool-" + std::to_string(i) + ".app"));
    EXPECT_TRUE(world.tree().exists("Applications/Left.app"));
}

// A caller whose turn to ask does not come within the authority's time-out, counted from when it asked for the
// turn, is refused with nothing removed, as when the authority does not answer.
TEST(HelperDaemonTest, RefusesARemovalWhoseTurnToAskCameTooLate) {
    REQUIRE_ROOT();
    if (!PU::runningExecutablePaths())
        GTEST_SKIP() << "This system hides processes from root; run the test through its own pid namespace.";
    HelperWorld world;
    // The stand-in outlasts the time-out: it ignores the request to stop and is killed a grace period later.
    world.tree().file("bin/authority",
                      "#!/bin/sh\ntrap '' TERM\necho \"$*\" >> " + world.authorityLog() + "\nsleep 600\n");
    Daemon daemon(world, {"--authority-timeout", "1", "--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    const std::string first = world.reviewedBundle("First.app");
    const std::string second = world.reviewedBundle("Second.app");
    const auto before = contentsOf(world.tree() / "Applications");
    // Both start together, so each asks for its turn well within the grace the first question's checker gets; which
    // of the two is asked is up to the scheduler.
    ChildProcess one(genuineClient(world, {"version", "remove", first}));
    ChildProcess two(genuineClient(world, {"version", "remove", second}));
    const PU::Result refused = PU::Result::refused("The administrator helper wasn't allowed to remove this.");
    for (ChildProcess* client : {&one, &two}) {
        const auto lines = client->remainingLines();
        ASSERT_EQ(lines.size(), 2u) << daemon.log();
        EXPECT_EQ(resultOf(lines[1]), refused);
    }
    const std::string asked = fileText(world.authorityLog());
    const bool oneAsked = asked.find("--process " + std::to_string(one.pid()) + ",") != std::string::npos;
    const ChildProcess& waiting = oneAsked ? two : one;
    EXPECT_TRUE(daemon.logged("The authority did not allow process " + std::to_string(waiting.pid()) + " of user " +
                              std::to_string(world.administrator().uid) +
                              " a removal: another question to the authority was still open when its time ran out"))
        << daemon.log();
    EXPECT_EQ(occurrences(fileText(world.authorityLog()), "--action-id"), 1u);
    EXPECT_EQ(contentsOf(world.tree() / "Applications"), before);
}

// The helper serves at most eight connections at once; the next wait in the socket's queue, unanswered, until one
// ends.
TEST(HelperDaemonTest, ServesABoundedNumberOfConnectionsAtOnce) {
    REQUIRE_ROOT();
    HelperWorld world;
    Daemon daemon(world, {"--idle-after-start", "600", "--idle-after-last", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    std::vector<std::unique_ptr<ChildProcess>> served;
    for (int i = 0; i < 8; ++i) {
        served.push_back(std::make_unique<ChildProcess>(genuineClient(world, {"version", "hold"})));
        ASSERT_EQ(served.back()->nextLine(), "version 2") << daemon.log();
    }
    EXPECT_TRUE(daemon.logged("Serving 8 connections; further ones wait until one ends.")) << daemon.log();
    ChildProcess ninth(genuineClient(world, {"version", "hold"}));
    ChildProcess tenth(genuineClient(world, {"version", "hold"}));
    // Long enough for an answer on a loaded machine, had there been one.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    ninth.pump([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(ninth.printed());
    EXPECT_FALSE(tenth.printed());

    // Each that ends lets one more in, in whichever order the two reached the queue.
    served[0]->closeInput();
    EXPECT_EQ(served[0]->remainingLines(), std::vector<std::string>{"held"});
    ninth.pump([&] { return ninth.printed() || tenth.printed(); });
    EXPECT_NE(ninth.printed(), tenth.printed());
    served[1]->closeInput();
    EXPECT_EQ(ninth.nextLine(), "version 2") << daemon.log();
    EXPECT_EQ(tenth.nextLine(), "version 2") << daemon.log();
    for (auto& client : served) client->closeInput();
    ninth.closeInput();
    tenth.closeInput();
    EXPECT_EQ(ninth.remainingLines(), std::vector<std::string>{"held"});
    EXPECT_EQ(tenth.remainingLines(), std::vector<std::string>{"held"});
}

// A caller that stops in the middle of a call, or sends nothing at all, is dropped once the call's time is up, and
// keeps neither a thread nor the helper: it exits when idle while the callers still hold their ends.
TEST(HelperDaemonTest, DropsACallerThatSendsNoWholeCallInTime) {
    REQUIRE_ROOT();
    HelperWorld world;
    const std::string request = world.reviewedBundle("Tool.app");
    const auto before = contentsOf(world.tree() / "Applications/Tool.app");
    Daemon daemon(world, {"--call-timeout", "1", "--idle-after-start", "600", "--idle-after-last", "0.05"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    ChildProcess midFrame(genuineClient(world, {"version", "write", request, "first", "hold", "answer"}));
    ChildProcess afterCall(genuineClient(world, {"version", "hold", "version"}));
    ChildProcess silent(genuineClient(world, {"hold", "version"}));
    EXPECT_EQ(midFrame.nextLine(), "version 2");
    EXPECT_EQ(midFrame.nextLine(), "wrote");
    EXPECT_EQ(afterCall.nextLine(), "version 2");
    for (const ChildProcess* client : {&midFrame, &afterCall, &silent})
        EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(client->pid()) +
                                  ": it sent no whole call in time"))
            << daemon.log();
    EXPECT_EQ(daemon.process().finish(), 0) << daemon.log();
    EXPECT_TRUE(daemon.logged("Idle; exiting."));
    EXPECT_FALSE(midFrame.hasEnded());

    midFrame.closeInput();
    EXPECT_EQ(midFrame.remainingLines(), (std::vector<std::string>{"held", "closed"}));
    for (ChildProcess* client : {&afterCall, &silent}) {
        client->closeInput();
        const auto lines = client->remainingLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "held");
        EXPECT_TRUE(lines[1] == "closed" || lines[1] == "reset") << lines[1];
    }
    EXPECT_EQ(contentsOf(world.tree() / "Applications/Tool.app"), before);
}

// A request's path that ends in a slash still names the item the person is asked about.
TEST(HelperDaemonTest, NamesTheItemOfAPathEndingInASlash) {
    REQUIRE_ROOT();
    HelperWorld world;
    std::string request = fileText(world.reviewedBundle("Tool.app"));
    const auto at = request.find("/Tool.app\"");
    ASSERT_NE(at, std::string::npos) << request;
    request.insert(at + 9, "/");
    const std::string slashed = world.tree().file("requests/slashed.json", request);
    Daemon daemon(world, {"--idle-after-start", "600"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    ChildProcess client(genuineClient(world, {"version", "remove", slashed}));
    EXPECT_EQ(client.remainingLines().size(), 2u);
    const std::string asked = fileText(world.authorityLog());
    EXPECT_NE(asked.find(" --detail item Tool --detail path " + world.tree().path() + "/Applications/Tool.app/\n"),
              std::string::npos)
        << asked;
}

// A caller that sends calls but takes none of the answers is dropped once an answer could not be sent within the
// call's time, and keeps neither a thread nor the helper.
TEST(HelperDaemonTest, DropsACallerThatTakesNoAnswerInTime) {
    REQUIRE_ROOT();
    HelperWorld world;
    Daemon daemon(world, {"--call-timeout", "1", "--idle-after-start", "600", "--idle-after-last", "0.05"});
    ASSERT_TRUE(daemon.logged("Listening on")) << daemon.log();
    // Far more answers than a socket's buffer holds.
    ChildProcess flooder(genuineClient(world, {"version", "flood", "100000", "hold"}));
    EXPECT_EQ(flooder.nextLine(), "version 2");
    EXPECT_TRUE(daemon.logged("Dropped the connection of process " + std::to_string(flooder.pid()) +
                              ": it took no answer in time"))
        << daemon.log();
    EXPECT_EQ(daemon.process().finish(), 0) << daemon.log();
    EXPECT_TRUE(daemon.logged("Idle; exiting."));
    EXPECT_EQ(flooder.nextLine(), "reset");
}

TEST(HelperDaemonTest, ExitsWithStatus78UnlessAllItTrustsIsProtected) {
    REQUIRE_ROOT();
    HelperWorld world;
    world.tree().file("etc/writable.conf", world.configuration(administratorGroup, world.client()));
    ::chmod((world.tree() / "etc/writable.conf").c_str(), 0664);
    world.tree().file("etc/copy.conf", world.configuration(administratorGroup, world.clientCopy()));
    world.tree().file("etc/nogroup.conf", world.configuration("sorvel-no-such-group", world.client()));
    world.tree().file("etc/userauthority.conf", "administrator-group = " + std::string(administratorGroup) +
                                                    "\napplication = " + world.client() +
                                                    "\nauthority-check = " + world.clientCopy() + "\n");
    // Installed plain, or setgid to root's group or the administrators': no group of its own.
    const std::vector<std::pair<std::string, gid_t>> plainInstallations = {
        {"plain", static_cast<gid_t>(-1)}, {"root", 0}, {"admins", world.administrators()}};
    for (const auto& [name, group] : plainInstallations) {
        const std::string program = world.tree() / ("bin/" + name);
        copyFile(SORVEL_HELPER_TEST_CLIENT, program, 0, group == static_cast<gid_t>(-1) ? 0755 : 02755, group);
        world.tree().file("etc/" + name + ".conf", world.configuration(administratorGroup, program));
    }
    // Checkers that are root's where only root can change them, but run through an interpreter that is not: one a
    // "#!" line names, that one's own interpreter, one reached through a link, a file a "#!" line hands on, and a
    // program's dynamic loader.
    const std::string userInterpreter = world.tree() / "user/interp";
    copyFile("/bin/sh", userInterpreter, world.administrator().uid);
    world.tree().link("lib/sh", "../user/interp");
    const auto rootChecker = [&](const std::string& name, const std::string& text) {
        const std::string script = world.tree() / ("bin/" + name);
        world.tree().file("bin/" + name, text);
        ::chmod(script.c_str(), 0755);
        world.tree().file("etc/" + name + ".conf", "administrator-group = " + std::string(administratorGroup) +
                                                       "\napplication = " + world.client() +
                                                       "\nauthority-check = " + script + "\n");
    };
    rootChecker("interpreted", "#!" + userInterpreter + "\nexit 0\n");
    rootChecker("twice-interpreted", "#!" + (world.tree() / "bin/interpreted") + "\nexit 0\n");
    rootChecker("linked-interpreter", "#!" + (world.tree() / "lib/sh") + "\nexit 0\n");
    rootChecker("given-script", "#!/bin/sh " + (world.tree() / "user/script") + "\n");
    // The same file inside an option of env, which runs it, and by a path from the checker's folder "/".
    const std::string optionScript = "-S " + (world.tree() / "user/script");
    rootChecker("option-script", "#!/usr/bin/env " + optionScript + "\n");
    const std::string envFromFolder = "-S -C tmp PATH=: script";
    rootChecker("env-from-folder", "#!/usr/bin/env " + envFromFolder + "\n");
    const std::string relativeScript = (world.tree() / "user/script").substr(1);
    rootChecker("relative-script", "#!/bin/sh " + relativeScript + "\n");
    // A program whose dynamic loader is in a folder everyone can write: the system's loader named in its header is
    // replaced by a path of the same length.
    std::string program = fileText("/usr/bin/true");
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    const std::string openLoader = "/tmp/sorvel-test-ld-so.so.2";
    ASSERT_EQ(loader.size(), openLoader.size());
    const auto loaderAt = program.find(loader + '\0');
    ASSERT_NE(loaderAt, std::string::npos) << "/usr/bin/true names another loader";
    program.replace(loaderAt, loader.size(), openLoader);
    rootChecker("open-loader", program);
    // A program env is given by name: found nowhere on the checker's search path, or found there but run through an
    // interpreter in a user's folder.
    rootChecker("env-unknown", "#!/usr/bin/env sorvel-no-such-program\n");
    // The same through a hard link to env under another name.
    ASSERT_EQ(::link("/usr/bin/env", (world.tree() / "bin/launcher").c_str()), 0);
    rootChecker("env-linked", "#!" + (world.tree() / "bin/launcher") + " sorvel-no-such-program\n");
    const std::string searched = "sorvel-test-" + std::filesystem::path(world.tree().path()).filename().string();
    const struct Installed {
        std::string path;
        ~Installed() { ::unlink(path.c_str()); }
    } searchedProgram{"/usr/sbin/" + searched};
    copyFile(world.tree() / "bin/interpreted", searchedProgram.path, 0);
    rootChecker("env-searched", "#!/usr/bin/env " + searched + "\n");
    // A checker on a file system mounted nosuid, as every one an ordinary user can mount is.
    const struct Mounted {
        std::string path;
        ~Mounted() { ::umount2(path.c_str(), MNT_DETACH); }
    } nosuid{world.tree().folder("nosuid")};
    ASSERT_EQ(::mount("sorvel-test", nosuid.path.c_str(), "tmpfs", MS_NOSUID, "mode=0755"), 0);
    world.tree().file("nosuid/checker", "#!/bin/sh\nexit 0\n");
    ::chmod((world.tree() / "nosuid/checker").c_str(), 0755);
    world.tree().file("etc/nosuid.conf", "administrator-group = " + std::string(administratorGroup) +
                                             "\napplication = " + world.client() +
                                             "\nauthority-check = " + (world.tree() / "nosuid/checker") + "\n");
    const std::string userInterpreterFlaw = "The authority's checker is not protected: its interpreter " +
                                            userInterpreter + ": " + world.tree().path() + "/user is not owned by root";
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
        {"an application not setgid",
         world.daemonArguments({}, "etc/plain.conf"),
         nullptr,
         {},
         "/bin/plain is not installed as the helper needs it: it is not setgid to a group of its own."},
        {"an application setgid to root's group",
         world.daemonArguments({}, "etc/root.conf"),
         nullptr,
         {},
         "its group 0 is root's or the administrators', not one of its own."},
        {"an application setgid to the administrators' group",
         world.daemonArguments({}, "etc/admins.conf"),
         nullptr,
         {},
         "its group " + std::to_string(world.administrators()) + " is root's or the administrators'"},
        {"an authority's checker in a user's folder",
         world.daemonArguments({}, "etc/userauthority.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: " + world.tree().path() + "/user is not owned by root"},
        {"an authority's checker whose interpreter is in a user's folder",
         world.daemonArguments({}, "etc/interpreted.conf"),
         nullptr,
         {},
         userInterpreterFlaw},
        {"an authority's checker whose interpreter's interpreter is in a user's folder",
         world.daemonArguments({}, "etc/twice-interpreted.conf"),
         nullptr,
         {},
         userInterpreterFlaw},
        {"an authority's checker whose interpreter links into a user's folder",
         world.daemonArguments({}, "etc/linked-interpreter.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its interpreter " + (world.tree() / "lib/sh") + ": " +
             world.tree().path() + "/user is not owned by root"},
        {"an authority's checker that hands its interpreter a file in a user's folder",
         world.daemonArguments({}, "etc/given-script.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: the file " + (world.tree() / "user/script") +
             " its interpreter is given: " + world.tree().path() + "/user is not owned by root"},
        {"an authority's checker that hands its interpreter a file inside an option",
         world.daemonArguments({}, "etc/option-script.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its interpreter is given " + optionScript +
             ", which may name a file that cannot be checked"},
        {"an authority's checker whose env runs a program from a folder anybody can write",
         world.daemonArguments({}, "etc/env-from-folder.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its interpreter is given " + envFromFolder +
             ", which may name a file that cannot be checked"},
        {"an authority's checker that hands its interpreter a file by a relative path",
         world.daemonArguments({}, "etc/relative-script.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its interpreter is given " + relativeScript +
             ", which may name a file that cannot be checked"},
        {"an authority's checker whose loader is in a folder everyone can write",
         world.daemonArguments({}, "etc/open-loader.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its loader " + openLoader +
             ": /tmp can be changed by others than root"},
        {"an authority's checker whose env runs a program found nowhere",
         world.daemonArguments({}, "etc/env-unknown.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: its interpreter /usr/bin/env runs sorvel-no-such-program, which "
         "none of the folders /usr/sbin:/usr/bin:/sbin:/bin holds"},
        {"an authority's checker whose env, linked under another name, runs a program found nowhere",
         world.daemonArguments({}, "etc/env-linked.conf"),
         nullptr,
         {},
         "its interpreter " + (world.tree() / "bin/launcher") + " runs sorvel-no-such-program, which none"},
        {"an authority's checker whose env runs a program with an interpreter in a user's folder",
         world.daemonArguments({}, "etc/env-searched.conf"),
         nullptr,
         {},
         userInterpreterFlaw},
        {"an authority's checker on a file system mounted nosuid",
         world.daemonArguments({}, "etc/nosuid.conf"),
         nullptr,
         {},
         "The authority's checker is not protected: " + (world.tree() / "nosuid/checker") +
             " lies on a file system mounted nosuid"},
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
