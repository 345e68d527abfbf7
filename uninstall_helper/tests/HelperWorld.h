// The daemon tests' world: a root-owned tree the helper trusts, the helper started in it as root, and the genuine
// test client run by the test administrator. Root only; the accounts come from scripts/setup.
#pragma once

#include "ChildProcess.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sorvel::testing::helper {

namespace PU = ProtectedUninstall;

inline constexpr const char* administratorGroup = "sorvel-test-admins";
inline constexpr const char* administratorName = "sorveltestadmin";
inline constexpr const char* otherName = "sorveltest";
// The group of the installed clients' own, as an installation makes the application's.
inline constexpr const char* applicationGroup = "sorvel-test-app";

#define REQUIRE_ROOT()                                                                                                 \
    if (::geteuid() != 0) GTEST_SKIP() << "The helper daemon runs as root only; CI runs these tests as root."

inline gid_t groupID(const char* name) {
    const group* entry = ::getgrnam(name);
    if (!entry) throw std::runtime_error(std::string("the test group ") + name + " is missing: run scripts/setup");
    return entry->gr_gid;
}

// An installed program: the application setgid to a group of its own (as its installation makes it), anything
// else plain.
inline constexpr mode_t applicationMode = 02755;

// The mode after the owner: changing the owner clears the setgid bit.
inline void copyFile(const std::string& from, const std::string& to, uid_t owner, mode_t mode = 0755,
                     gid_t group = static_cast<gid_t>(-1)) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    if (::chown(to.c_str(), owner, group) != 0 || ::chmod(to.c_str(), mode) != 0)
        throw std::runtime_error("cannot install " + to);
}

// Installs `from` at `to` as an installation puts the application.
inline void installApplication(const std::string& from, const std::string& to) {
    copyFile(from, to, 0, applicationMode, groupID(applicationGroup));
}

// Every path inside `folder` with its contents: what "untouched" compares.
inline std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path().string()] = entry.is_regular_file() ? fileText(entry.path().string()) : "";
    return contents;
}

// A world the helper trusts, in a root-owned folder directly under "/" (the temporary folders are writable by
// everyone, and the helper trusts nothing below them): the genuine client installed under bin/, a stand-in for the
// system's authority beside it, a configuration naming both and the test administrators' group, the socket's folder,
// an applications folder, and a folder of the test administrator holding a copy of the client and a library to
// preload.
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
        installApplication(SORVEL_HELPER_TEST_CLIENT, client());
        copyFile(SORVEL_HELPER_TEST_PRELOAD, systemLibrary(), 0);
        ::chown((tree_ / "user").c_str(), administrator_.uid, administrator_.gid);
        copyFile(SORVEL_HELPER_TEST_CLIENT, clientCopy(), administrator_.uid);
        copyFile(SORVEL_HELPER_TEST_PRELOAD, userLibrary(), administrator_.uid);
        // polkit's pkcheck as the tests have it: it notes what it was asked and answers as told.
        tree_.file("bin/authority", "#!/bin/sh\necho \"$*\" >> " + authorityLog() + "\nanswer=$(cat " +
                                        (tree_ / "etc/authority-answer") +
                                        ")\ncase $answer in\n"
                                        "  hang) exec sleep 600 ;;\n"
                                        "  crash) kill -KILL $$ ;;\n"
                                        "esac\nexit $answer\n");
        ::chmod((tree_ / "bin/authority").c_str(), 0755);
        answerAuthority("0");
        tree_.file("etc/helper.conf", configuration(administratorGroup, client()));
    }

    std::string configuration(const std::string& group, const std::string& application) const {
        return "# The daemon tests' helper\nadministrator-group = " + group + "\napplication = " + application +
               "\nauthority-check = " + (tree_ / "bin/authority") + "\n";
    }
    // What the stand-in authority answers from now on: an exit status, "hang" (no answer) or "crash" (a signal).
    void answerAuthority(const std::string& answer) const { tree_.file("etc/authority-answer", answer + "\n"); }
    // One line per question the stand-in was asked: its arguments.
    std::string authorityLog() const { return tree_ / "authority.log"; }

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

inline std::vector<std::string> cleanEnvironment() {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

// The clients' sanitizer options are built into them: installed as the application is, they cannot read their
// environment through /proc.
inline std::vector<std::string> clientEnvironment() { return {"PATH=/usr/bin:/bin"}; }

// The daemon, started as root by the test with its log in the world.
class Daemon {
public:
    explicit Daemon(const HelperWorld& world, std::vector<std::string> extra = {}, int passedSocket = -1)
        : log_(world.newLog()), process_(launch(world, log_, std::move(extra), passedSocket)) {}
    // Started as `launch` says, its log in the world.
    Daemon(const HelperWorld& world, ChildProcess::Launch launch)
        : log_(world.newLog()), process_((launch.log = log_, launch)) {}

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
        // The tests hold connections open between calls as long as they need; a test's own time-out comes later
        // and wins.
        extra.insert(extra.begin(), {"--call-timeout", "600"});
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
inline ChildProcess::Launch genuineClient(const HelperWorld& world, std::vector<std::string> steps) {
    std::vector<std::string> arguments = {world.client(), "--socket", world.socket()};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    ChildProcess::Launch launch;
    launch.arguments = arguments;
    launch.environment = clientEnvironment();
    launch.account = &world.administrator();
    return launch;
}

// Runs `body` in a child process as `account` (with its groups); answers its exit status.
inline int runAs(const Account& account, const std::function<int()>& body) {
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

}  // namespace sorvel::testing::helper
