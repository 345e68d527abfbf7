// A folder laid out like /proc for the tests of the process readers: one folder per process, made by root
// when the tests run as root, with its stat, status and exe and cwd links.
#pragma once

#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvel::testing {

class FakeProc {
public:
    // The process `pid` of `user`: its stat names it `name` and starts it at 4242 (garbage unless `validStat`),
    // its status carries the user's ids, exe and cwd point at `executable` and `directory` unless empty.
    void add(const std::string& pid, uid_t user, std::string_view name, const std::string& executable,
             const std::string& directory = "", bool validStat = true) const {
        std::string stat = pid + " (" + std::string(name) + ") S";
        for (int field = 4; field <= 21; ++field) stat += " 0";
        stat += " 4242 0 0\n";
        tree.file(pid + "/stat", validStat ? stat : std::string("garbage"));
        const std::string id = std::to_string(user);
        tree.file(pid + "/status",
                  "Name:\tx\nUmask:\t0022\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\nGid:\t0\t0\t0\t0\n");
        if (!executable.empty()) tree.link(pid + "/exe", executable);
        if (!directory.empty()) tree.link(pid + "/cwd", directory);
    }

    // Gives the process's folder and status to `owner`, as /proc shows the owner of a process; `hidden` makes the
    // status unreadable to anyone but root, as /proc does for a process hidden from the reader. Needs root.
    void own(const std::string& pid, uid_t owner, bool hidden) const {
        const std::string status = tree / (pid + "/status");
        if (hidden && ::chmod(status.c_str(), 0) != 0) throw std::runtime_error("cannot hide " + status);
        if (::lchown(status.c_str(), owner, owner) != 0 || ::chown((tree / pid).c_str(), owner, owner) != 0)
            throw std::runtime_error("cannot give the process folder its owner");
    }

    const std::string& root() const { return tree.path(); }

    ReviewTree tree;
};

// Tests that lay out process folders of other users, which needs root, and read them as the unprivileged test user.
class FakeProcAsRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "laying out another user's process folder needs root";
        const auto subject = Unprivileged::subjectUser();
        ASSERT_TRUE(subject) << "user " << Unprivileged::userName << " is missing (scripts/setup creates it)";
        me = subject->pw_uid;
    }

    uid_t me = 0;  // the test user
};

}  // namespace sorvel::testing
