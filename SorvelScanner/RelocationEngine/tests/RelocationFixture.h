// Trees that exercise everything a move must keep, and the comparison of two trees the way a person would check
// them: `diff -r` without following links, and `getfattr -d` of every entry.
#pragma once

#include "LoopDrive.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/tests/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace sorvel::testing {

inline std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string text;
    if (!pipe) return text;
    std::array<char, 4096> buffer{};
    while (size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) text.append(buffer.data(), count);
    return text;
}

// The trees are the same for a person: same names, contents and link targets, and the same extended attributes. The
// file that binds a copy on an exFAT drive to its move (".Sorvel-copy-<id>" at its top) is the engine's, not theirs.
inline std::string treeDifference(const std::string& a, const std::string& b) {
    const std::string diff = commandOutput("diff -r --no-dereference -x '.Sorvel-copy-*' '" + a + "' '" + b + "' 2>&1");
    if (!diff.empty()) return diff;
    // One block per entry, in name order (getfattr lists them in the folders' own order).
    auto attributes = [](const std::string& root) {
        const std::string text =
            commandOutput("cd '" + root + "' && getfattr -h -R -d -m - . 2>/dev/null | grep -v '^security.selinux'");
        std::vector<std::string> blocks;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\n\n", start);
            if (end == std::string::npos) end = text.size();
            if (end > start) blocks.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        std::sort(blocks.begin(), blocks.end());
        std::string sorted;
        for (const std::string& block : blocks) sorted += block + "\n\n";
        return sorted;
    };
    if (attributes(a) != attributes(b)) return "extended attributes differ:\n" + attributes(a) + "\n" + attributes(b);
    return {};
}

// The text of what `body` throws, or "(no failure)".
inline std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

// What `body` throws when it runs in a process of its own, as another Sorvel would run it.
inline std::string failureInAnotherProcess(const std::function<void()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string said = failureOf(body);
        ::write(pipe[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said(4096, '\0');
    const ssize_t count = ::read(pipe[0], said.data(), said.size());
    said.resize(count > 0 ? static_cast<size_t>(count) : 0);
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

inline std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void setAttribute(const std::string& path, const std::string& name, const std::string& value) {
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0)
        throw std::runtime_error("setxattr " + path);
}

// Files, an empty file, nested folders (one read-only), a sparse file, extended attributes and, when `links`,
// two hard links, a relative link and a dangling link with a 4,000-byte target.
inline void makeTree(const std::string& root, bool links) {
    std::filesystem::create_directories(root + "/sub/deep");
    writeFile(root + "/a.txt", "hello");
    writeFile(root + "/empty", "");
    // Made once: a byte-by-byte loop under the sanitizers costs a third of a second for every tree a test makes.
    static const std::string big = [] {
        std::string bytes(3u << 20, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        return bytes;
    }();
    writeFile(root + "/sub/deep/file.bin", big);
    {
        const int fd = ::open((root + "/sparse.img").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::pwrite(fd, "head", 4, 0);
        ::pwrite(fd, "tail", 4, 6 << 20);
        ::ftruncate(fd, 8 << 20);
        ::close(fd);
    }
    writeFile(root + "/locked/inside.txt", "read-only folder");
    ::chmod((root + "/locked").c_str(), 0555);
    ::chmod((root + "/a.txt").c_str(), 0640);
    if (links) {
        setAttribute(root + "/a.txt", "user.note", "kept");
        setAttribute(root + "/sub", "user.folder", "also kept");
        writeFile(root + "/hard1", "linked");
        ::link((root + "/hard1").c_str(), (root + "/sub/hard2").c_str());
        ::symlink("a.txt", (root + "/link-rel").c_str());
        std::string target;
        while (target.size() < 4000) target += "far/";
        target.resize(4000);
        ::symlink(target.c_str(), (root + "/link-long").c_str());
    }
}

inline FilePolicy testPolicy(const ScratchFolder& scratch) {
    return FilePolicy({}, {}, FileURL(scratch.folder("home"), true));
}

inline bool isLink(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

inline bool isFolder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace sorvel::testing
