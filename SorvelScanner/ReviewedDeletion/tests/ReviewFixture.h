// Real folder trees for the review and deletion tests, and a runner that acts as an unprivileged user.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileIdentity.h"
#include "platform/tests/ScratchFolder.h"
#include "platform/FileURL.h"
#include "platform/PropertyListValue.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::testing {

// The Info.plist of a bundle with `identifier`.
inline std::string infoPlist(const std::string& identifier) {
    return PropertyListValue(PropertyListValue::Dictionary{{"CFBundleIdentifier", identifier}})
        .serialized(PropertyListValue::Format::xml);
}

// A folder under /tmp (never the system's other temporary places: /var is a protected root here), or under
// `parent` where a test needs a chain of folders that only root can change.
class ReviewTree {
public:
    explicit ReviewTree(const std::string& parent = "/tmp") {
        std::string pattern = parent + "/sorvel-review-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~ReviewTree() {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ignored)) {
            if (entry.is_symlink(ignored)) continue;
            setInodeFlags(entry.path().string(), 0);
            if (entry.is_directory(ignored)) ::chmod(entry.path().c_str(), 0700);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    ReviewTree(const ReviewTree&) = delete;
    ReviewTree& operator=(const ReviewTree&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }
    FileURL url(std::string_view relative, bool directory = false) const {
        return FileURL(*this / relative, directory);
    }

    std::string file(std::string_view relative, std::string_view contents = "data") const {
        return writeFile(*this / relative, contents);
    }
    std::string folder(std::string_view relative) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(full);
        return full;
    }
    std::string link(std::string_view relative, const std::string& target) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        if (::symlink(target.c_str(), full.c_str()) != 0) throw std::runtime_error("symlink failed");
        return full;
    }
    std::string read(std::string_view relative) const {
        std::ifstream in(*this / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(std::string_view relative) const {
        struct stat status {};
        return ::lstat((*this / relative).c_str(), &status) == 0;
    }
    FileIdentity identity(std::string_view relative) const { return FileIdentity::read(url(relative)); }

    // Root only: the mount is taken away again when the tree goes.
    bool mountTmpfs(std::string_view relative, const char* options = "mode=0777") {
        const std::string target = *this / relative;
        if (::mount("sorvel-test", target.c_str(), "tmpfs", 0, options) != 0) return false;
        mounts_.push_back(target);
        return true;
    }
    bool bindMount(std::string_view source, std::string_view relative) {
        const std::string target = *this / relative;
        if (::mount((*this / source).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounts_.push_back(target);
        return true;
    }

    static bool setInodeFlags(const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int current = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
        if (ok) {
            current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
        }
        ::close(fd);
        return ok;
    }

private:
    std::string path_;
    std::vector<std::string> mounts_;
};

// Points HOME (and so the home trash) at a folder while it lives.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        if (const char* old = std::getenv("HOME")) home_ = old;
        if (const char* old = std::getenv("XDG_DATA_HOME")) data_ = old;
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    ~ScopedHome() {
        if (home_)
            ::setenv("HOME", home_->c_str(), 1);
        else
            ::unsetenv("HOME");
        if (data_) ::setenv("XDG_DATA_HOME", data_->c_str(), 1);
    }

private:
    std::optional<std::string> home_, data_;
};

// The policy with one difference: when it validates its `nth` entry at or below `item` (1: the item itself),
// `change` runs first. Validation comes between a walk's status read of an entry and its next step, so this
// stages a change at that moment. The entries are judged by the ordinary rules still.
inline FilePolicy changingOnValidation(FilePolicy policy, const FileURL& item, int nth, std::function<void()> change) {
    policy.systemJunkRoot = item;
    policy.systemJunkAccess = ProtectedBundleAccess{policy.user};
    auto calls = std::make_shared<int>(0);
    policy.systemJunkClassifier = [calls, nth, change = std::move(change)](const FileURL&, const FileURL&) {
        if (++*calls == nth) change();
        return false;  // no Mac-wide item: nothing changes in how it is judged
    };
    return policy;
}

// Runs a subject in a child process as the unprivileged test user (when the tests run as root, as in CI)
// or as the current user. The subject reports one line of text back; on the way it can ask the parent,
// which stays privileged, to do what only root may (mounts, inode flags).
class Unprivileged {
public:
    class Channel {
    public:
        Channel(int toParent, int fromParent) : out_(toParent), in_(fromParent) {}
        // Asks the parent and waits for its answer.
        std::string ask(const std::string& request) const {
            send(out_, 'Q', request);
            char type = 0;
            return receive(in_, type);
        }

    private:
        int out_, in_;
    };
    using Subject = std::function<std::string(const Channel&)>;
    using RootAction = std::function<std::string(const std::string&)>;

    static constexpr const char* userName = "sorveltest";

    // The user the subject will run as; nothing when the tests run as root and that user is missing.
    static std::optional<passwd> subjectUser() {
        if (::getuid() != 0) return *::getpwuid(::getuid());
        const passwd* entry = ::getpwnam(userName);
        if (!entry) return std::nullopt;
        return *entry;
    }

    // Hands the folder to the subject's user so that it can build its fixture inside.
    static void handOver(const std::string& path) {
        if (::getuid() != 0) return;
        const auto user = subjectUser();
        if (!user || ::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand the fixture to the test user");
    }

    // The subject's report; "CHILD FAILED: ..." when it could not run as an unprivileged user.
    static std::string run(const Subject& subject, const RootAction& rootAction = {}) {
        const auto user = subjectUser();
        if (!user) return "CHILD FAILED: the test user is missing (scripts/setup creates it)";
        int up[2], down[2];
        if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) return "CHILD FAILED: pipe";
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(up[0]);
            ::close(down[1]);
            std::string report;
            if (::getuid() == 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(user->pw_gid) != 0 || ::setuid(user->pw_uid) != 0)) {
                report = "CHILD FAILED: cannot become the test user";
            } else if (::getuid() == 0 || ::geteuid() == 0) {
                report = "CHILD FAILED: the subject runs as uid 0";
            } else {
                try {
                    report = subject(Channel(up[1], down[0]));
                } catch (const std::exception& error) {
                    report = std::string("UNCAUGHT: ") + error.what();
                }
            }
            send(up[1], 'R', report);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        std::string report = "CHILD FAILED: no report";
        for (;;) {
            char type = 0;
            std::string message = receive(up[0], type);
            if (type == 'Q') {
                send(down[1], 'A', rootAction ? rootAction(message) : std::string("no root action"));
                continue;
            }
            if (type == 'R') report = message;
            break;
        }
        ::close(up[0]);
        ::close(down[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return report;
    }

private:
    static void writeAll(int fd, const void* data, size_t size) {
        auto bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t count = ::write(fd, bytes, size);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return;
            bytes += count;
            size -= static_cast<size_t>(count);
        }
    }
    static bool readAll(int fd, void* data, size_t size) {
        auto bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t count = ::read(fd, bytes, size);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            bytes += count;
            size -= static_cast<size_t>(count);
        }
        return true;
    }
    static void send(int fd, char type, const std::string& text) {
        const uint32_t size = static_cast<uint32_t>(text.size());
        writeAll(fd, &type, 1);
        writeAll(fd, &size, sizeof size);
        writeAll(fd, text.data(), text.size());
    }
    static std::string receive(int fd, char& type) {
        uint32_t size = 0;
        if (!readAll(fd, &type, 1) || !readAll(fd, &size, sizeof size)) {
            type = 0;
            return {};
        }
        std::string text(size, '\0');
        if (!readAll(fd, text.data(), size)) type = 0;
        return text;
    }
};

}  // namespace sorvel::testing
