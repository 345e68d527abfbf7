// A root of the test's own for the programs it starts (ChildProcess::Launch::root), so that the system's own folders
// ("/Applications", the installed application's folder, the helper's socket folder) can be given to them without
// touching the system: a tmpfs holding every entry of "/" bound in, except along the folders the test makes its own,
// which are made afresh and empty, with the other entries of the folders above them bound. Everything is mounted in a
// mount namespace of the test process's own, private, so nothing of it reaches the system's; the programs started
// from the test share that namespace, as the helper requires of its callers.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel::testing::helper {

class ScratchRoot {
public:
    // `at`: an empty folder only root can change; `own`: absolute folders the test fills itself.
    ScratchRoot(std::string at, const std::vector<std::string>& own) : path_(std::move(at)) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            throw std::runtime_error("no mount namespace of the test's own");
        if (::mount("sorvel-root", path_.c_str(), "tmpfs", 0, "mode=0755") != 0)
            throw std::runtime_error("cannot mount the scratch root");
        std::set<std::string> above;  // the folders above the test's own, which are made afresh too
        for (const std::string& folder : own)
            for (auto parent = std::filesystem::path(folder).parent_path(); parent != "/";
                 parent = parent.parent_path())
                above.insert(parent.string());
        const std::set<std::string> made(own.begin(), own.end());
        fill("/", path_, above, made);
        for (const std::string& folder : own) std::filesystem::create_directories(path_ + folder);
    }
    ~ScratchRoot() { ::umount2(path_.c_str(), MNT_DETACH); }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    // The root, as the test sees it.
    const std::string& path() const { return path_; }
    // Where a path of the programs' lies for the test.
    std::string operator/(const std::string& inside) const { return path_ + inside; }

    // Puts the file at `from` (the test's path) over the existing file `inside`, for the programs only.
    void cover(const std::string& from, const std::string& inside) const {
        if (::mount(from.c_str(), (path_ + inside).c_str(), nullptr, MS_BIND, nullptr) != 0)
            throw std::runtime_error("cannot put " + from + " over " + inside);
    }

private:
    static void fill(const std::string& folder, const std::string& copy, const std::set<std::string>& above,
                     const std::set<std::string>& made) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string from = entry.path().string();
            const std::string to = copy + "/" + entry.path().filename().string();
            if (made.contains(from)) continue;
            struct stat status {};
            if (::lstat(from.c_str(), &status) != 0) continue;
            if (S_ISLNK(status.st_mode)) {
                std::filesystem::copy_symlink(from, to);
            } else if (S_ISDIR(status.st_mode)) {
                ::mkdir(to.c_str(), status.st_mode & 07777);
                if (::chown(to.c_str(), status.st_uid, status.st_gid) != 0 ||
                    ::chmod(to.c_str(), status.st_mode & 07777) != 0)
                    throw std::runtime_error("cannot make " + to);
                if (above.contains(from))
                    fill(from, to, above, made);
                else if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                    throw std::runtime_error("cannot bind " + from);
            } else {
                // Files directly in a folder made afresh: bound over an empty file (errors are left: a socket, say).
                const int mountpoint = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (mountpoint >= 0) ::close(mountpoint);
                ::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr);
            }
        }
    }

    std::string path_;
};

}  // namespace sorvel::testing::helper
