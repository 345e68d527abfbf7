// The helper daemon as a real process on a socket of its own, with real clients. Root only (CI runs as root): the
// daemon refuses to run otherwise, and the clients run as the test accounts scripts/setup creates.
#include "ChildProcess.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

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
        for (const char* folder : {"bin", "etc", "run", "Applications", "requests", "user"}) tree_.folder(folder);
        copyFile(SORVEL_HELPER_TEST_CLIENT, client(), 0);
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
    UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, world.socket().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::chown(world.socket().c_str(), 0, world.administrators()), 0);
    ASSERT_EQ(::chmod(world.socket().c_str(), 0660), 0);
    ASSERT_EQ(::listen(listening.get(), 8), 0);

    Daemon daemon(world, {"--idle-after-last", "0.05"}, listening.get());
    ChildProcess client(genuineClient(world, {"version"}));

    EXPECT_EQ(client.nextLine(), "version 2");
    EXPECT_EQ(daemon.process().finish(), 0) << daemon.log();
    EXPECT_TRUE(world.tree().exists("run/helper.sock"));  // systemd's to remove
}

}  // namespace
}  // namespace sorvel
