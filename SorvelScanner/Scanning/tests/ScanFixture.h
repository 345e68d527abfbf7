// Small real trees in temporary folders, the standard tools' answers about them, and views of a scanned tree.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/NodeStore.h"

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
    // Relative to descriptors, so deep trees cost no path lookups; folders made unreadable are opened up first.
    static void removeTree(int parentFd, const char* name) {
        int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES && ::fchmodat(parentFd, name, 0755, 0) == 0)
            fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ::fchmod(fd, 0755);
            std::vector<std::string> names;
            if (DIR* dir = ::fdopendir(::dup(fd))) {
                while (const dirent* entry = ::readdir(dir))
                    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                        names.emplace_back(entry->d_name);
                ::closedir(dir);
            }
            for (const auto& child : names)
                if (::unlinkat(fd, child.c_str(), 0) != 0) removeTree(fd, child.c_str());
            ::close(fd);
        }
        ::unlinkat(parentFd, name, AT_REMOVEDIR);
    }

    std::string root_;
};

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

}  // namespace sorvel::testing
