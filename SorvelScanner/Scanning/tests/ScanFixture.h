// Small real trees in temporary folders, the standard tools' answers about them, and views of a scanned tree.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/NodeStore.h"
#include "platform/DirectoryStream.h"

namespace sorvel::testing {

// A temporary folder, world-traversable so an unprivileged subject can reach it, removed with everything inside.
class ScratchTree {
public:
    ScratchTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-scan-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        chmod(root_.c_str(), 0755);
    }
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;
    ~ScratchTree() {
        chmod(root_.c_str(), 0755);
        removeTree(AT_FDCWD, root_.c_str());
    }

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }

    std::string dir(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }
    std::string file(const std::string& relative, size_t bytes = 0, char fill = 'x') const {
        const std::string p = path(relative);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + p);
        std::string data(bytes, fill);
        if (!data.empty() && ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
            throw std::runtime_error("cannot write " + p);
        ::close(fd);
        return p;
    }
    // `apparent` bytes long with only the last byte written: a sparse file.
    std::string sparseFile(const std::string& relative, off_t apparent) const {
        const std::string p = file(relative);
        int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::pwrite(fd, "z", 1, apparent - 1) != 1) throw std::runtime_error("cannot write " + p);
        ::close(fd);
        return p;
    }
    void hardLink(const std::string& existing, const std::string& relative) const {
        if (::link(path(existing).c_str(), path(relative).c_str()) != 0) throw std::runtime_error("link failed");
    }
    void symlink(const std::string& target, const std::string& relative) const {
        if (::symlink(target.c_str(), path(relative).c_str()) != 0) throw std::runtime_error("symlink failed");
    }

private:
    // Relative to descriptors and without recursion: a chain of any depth goes with two descriptors open at a time.
    // Folders made unreadable are opened up first; what cannot be removed is left and passed over.
    static void removeTree(int parentFd, const char* name) {
        int fd = openOpenedUp(parentFd, name);
        if (fd < 0) {
            ::unlinkat(parentFd, name, AT_REMOVEDIR);
            return;
        }
        std::vector<std::string> entered;  // the folders entered below `name`, outermost first
        std::vector<std::set<std::string>> left(1);  // per level: what could not be removed
        for (;;) {
            std::optional<std::string> next;
            for (const std::string& child : names(fd)) {
                if (left.back().contains(child) || ::unlinkat(fd, child.c_str(), 0) == 0) continue;
                next = child;
                break;
            }
            if (next) {
                const int inner = openOpenedUp(fd, next->c_str());
                if (inner < 0) {
                    left.back().insert(*next);
                    continue;
                }
                ::close(fd);
                fd = inner;
                entered.push_back(*next);
                left.emplace_back();
                continue;
            }
            if (entered.empty()) break;
            const int outer = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            if (outer < 0) return;
            fd = outer;
            left.pop_back();
            if (::unlinkat(fd, entered.back().c_str(), AT_REMOVEDIR) != 0) left.back().insert(entered.back());
            entered.pop_back();
        }
        ::close(fd);
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }

    static int openOpenedUp(int parentFd, const char* name) {
        int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES && ::fchmodat(parentFd, name, 0755, 0) == 0)
            fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) ::fchmod(fd, 0755);
        return fd;
    }

    static std::vector<std::string> names(int fd) { return listDirectory(fd).names; }

    std::string root_;
};

// A tmpfs mounted on the folder `path` while it lives, when the tests run as root (`mounted` says whether it is):
// for files a disk file system refuses (exabyte sparse files) and for trees that would only wait for the disk.
class TmpfsMount {
public:
    explicit TmpfsMount(std::string path) : path_(std::move(path)) {
        mounted_ = ::getuid() == 0 && ::mount("sorvel-test", path_.c_str(), "tmpfs", 0, "mode=0755") == 0;
    }
    ~TmpfsMount() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// A chain of `levels` folders named "d" below the folder `parent`, made relative to descriptors (its path lies far
// beyond PATH_MAX); `atBottom` gets the deepest folder's descriptor. Returns the deepest folder's path.
inline std::string folderChain(const std::string& parent, int levels, const std::function<void(int)>& atBottom = {}) {
    int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = parent;
    path.reserve(parent.size() + 2 * static_cast<size_t>(levels));
    for (int level = 0; level < levels && fd >= 0; ++level) {
        if (::mkdirat(fd, "d", 0755) != 0 && errno != EEXIST) break;
        const int inner = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = inner;
        path += "/d";
    }
    if (fd < 0 || path.size() != parent.size() + 2 * static_cast<size_t>(levels)) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot make a folder chain below " + parent);
    }
    if (atBottom) atBottom(fd);
    ::close(fd);
    return path;
}

// Output of a shell command (the standard tools the scanner is measured against).
inline std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

inline int64_t leadingNumber(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// What du and find say about a tree, staying on its file system.
struct ToolTotals {
    int64_t physical = 0;  // du -sB1 -x
    int64_t logical = 0;  // du -sB1 -x --apparent-size
    int64_t nodes = 0;  // find -xdev | wc -l
    int64_t files = 0;  // find -xdev ! -type d | wc -l
    std::set<std::string> paths;  // find -xdev -print0
};

inline ToolTotals toolTotals(const std::string& root) {
    const std::string q = shellQuoted(root);
    ToolTotals totals;
    totals.physical = leadingNumber(commandOutput("du -sB1 -x " + q));
    totals.logical = leadingNumber(commandOutput("du -sB1 -x --apparent-size " + q));
    totals.nodes = leadingNumber(commandOutput("find " + q + " -xdev | wc -l"));
    totals.files = leadingNumber(commandOutput("find " + q + " -xdev ! -type d | wc -l"));
    const std::string listed = commandOutput("find " + q + " -xdev -print0");
    size_t start = 0;
    for (size_t end; (end = listed.find('\0', start)) != std::string::npos; start = end + 1)
        totals.paths.insert(listed.substr(start, end - start));
    return totals;
}

// Every node of a store by its path.
inline std::map<std::string, NodeID> nodesByPath(const NodeStore& store) {
    std::map<std::string, NodeID> byPath;
    for (NodeID id = 0; id < store.count(); ++id) byPath.emplace(store.path(id), id);
    return byPath;
}

inline std::optional<NodeID> find(const NodeStore& store, const std::string& path) {
    for (NodeID id = 0; id < store.count(); ++id)
        if (store.path(id) == path) return id;
    return std::nullopt;
}

// The unprivileged user the permission tests run their subject as (scripts/setup creates it).
struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};
inline std::optional<UnprivilegedUser> unprivilegedUser() {
    const passwd* entry = ::getpwnam("sorveltest");
    if (!entry) return std::nullopt;
    return UnprivilegedUser{entry->pw_uid, entry->pw_gid};
}

// Runs `subject` in a child process as `user` and hands back what it wrote: a fixture made by root, seen by an
// ordinary account. A child that could not drop root says so instead.
inline std::string reportAsUnprivileged(const UnprivilegedUser& user, const std::function<std::string()>& subject) {
    int fds[2];
    if (::pipe(fds) != 0) return "cannot make a pipe";
    const pid_t child = ::fork();
    if (child < 0) return "cannot fork";
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) {
            report = "cannot drop privileges";
        } else if (::getuid() == 0 || ::geteuid() == 0) {
            report = "still running as uid 0";
        } else {
            try {
                report = subject();
            } catch (const std::exception& error) {
                report = std::string("threw ") + error.what();
            }
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "\n(the child did not end cleanly)";
    return report;
}

}  // namespace sorvel::testing
