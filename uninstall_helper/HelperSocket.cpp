/*
 * Gets the helper a listening Unix socket, by adopting systemd's descriptor or by binding a new
 * one. `open` checks the path and its folder first, for both ways. An adopted socket is only
 * verified, never repaired; a made one gets its owner, group and mode before it listens. The
 * object remembers path and inode only for a socket file it made, and its destructor goes by that.
 */
#include "HelperSocket.h"

#include "HelperSetupError.h"
#include "SorvelScanner/Applications/RootChain.h"

#include "platform/FileError.h"
#include "platform/FileURL.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sorvel {

namespace {

// The first descriptor systemd passes.
constexpr int listenFdsStart = 3;
constexpr mode_t socketMode = 0660;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `>=` keeps a byte for the terminating null: with Linux's 108-byte `sun_path`, the longest
    // path accepted has 107 bytes.
    if (path.size() >= sizeof address.sun_path) throw HelperSetupError("The socket path " + path + " is too long.");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

void checkFolder(const std::string& path) {
    const std::string folder = FileURL(path).deletingLastPathComponent().path;
    if (auto flaw = RootChain::flaw(folder)) throw HelperSetupError("The socket's folder is not protected: " + *flaw);
}

int intOption(int fd, int option) {
    int value = 0;
    socklen_t length = sizeof value;
    // -1 matches none of the values `adopt` compares with, so a failed query counts as a mismatch.
    if (::getsockopt(fd, SOL_SOCKET, option, &value, &length) != 0) return -1;
    return value;
}

// Connections accepted from a listening socket that passes credentials do so from their first byte on, so every
// byte read carries its writer's.
bool passCredentials(int fd) {
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

// systemd's descriptor, when it passed one to this process.
UniqueFd passedSocket() {
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    // Variables meant for another process, such as a parent that passed its environment on, are
    // ignored. Once taken they are unset, so that no child inherits them.
    if (!pid || !count || std::strtoll(pid, nullptr, 10) != ::getpid()) return {};
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (std::strcmp(count, "1") != 0) throw HelperSetupError("systemd passed other than one socket.");
    return UniqueFd(listenFdsStart);
}

void adopt(int fd, const std::string& path, gid_t group) {
    sockaddr_un bound{};
    socklen_t length = sizeof bound;
    const bool listening = intOption(fd, SO_DOMAIN) == AF_UNIX && intOption(fd, SO_TYPE) == SOCK_STREAM &&
                           intOption(fd, SO_ACCEPTCONN) == 1;
    if (!listening || ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        std::strncmp(bound.sun_path, path.c_str(), sizeof bound.sun_path) != 0)
        throw HelperSetupError("The socket systemd passed is not a Unix stream socket listening at " + path + ".");
    struct stat file {};
    // `lstat` does not follow a symbolic link, so a link to a fitting socket is refused. The mask
    // 07777 includes the special bits: 0660 passes, 01660 does not.
    if (::lstat(path.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode) || file.st_uid != 0 || file.st_gid != group ||
        (file.st_mode & 07777) != socketMode)
        throw HelperSetupError("The socket " + path + " is not root's with the administrator group and mode 0660.");
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 ||
        !passCredentials(fd))
        throw HelperSetupError("The socket systemd passed cannot be set up: " + systemErrorText(errno));
}

// A socket left at `path` by an earlier helper goes; anything else there stops this one.
void clearPlace(const std::string& path) {
    struct stat file {};
    // A missing file is the normal case after a clean exit; a symbolic link is seen as itself and
    // refused below.
    if (::lstat(path.c_str(), &file) != 0) {
        if (errno == ENOENT) return;
        throw HelperSetupError("The socket path " + path + " cannot be read: " + systemErrorText(errno));
    }
    if (!S_ISSOCK(file.st_mode) || file.st_uid != 0)
        throw HelperSetupError("Something other than root's socket is at " + path + ".");
    if (::unlink(path.c_str()) != 0)
        throw HelperSetupError("The old socket " + path + " cannot be removed: " + systemErrorText(errno));
}

}  // namespace

HelperSocket::HelperSocket(UniqueFd fd, std::string madePath, std::uint64_t inode)
    : fd_(std::move(fd)), madePath_(std::move(madePath)), inode_(inode) {}

HelperSocket::~HelperSocket() {
    if (!fd_ || madePath_.empty()) return;
    struct stat file {};
    // The inode tells whether the path still holds this helper's file; a socket that has since
    // replaced it stays.
    if (::lstat(madePath_.c_str(), &file) == 0 && file.st_ino == inode_) ::unlink(madePath_.c_str());
}

HelperSocket HelperSocket::open(const std::string& path, gid_t group) {
    if (path.empty() || path.front() != '/') throw HelperSetupError("The socket path must be absolute.");
    checkFolder(path);
    if (UniqueFd passed = passedSocket()) {
        adopt(passed.get(), path, group);
        // The empty path makes the destructor leave systemd's socket file in place.
        return HelperSocket(std::move(passed), {}, 0);
    }
    const sockaddr_un address = addressOf(path);
    clearPlace(path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) throw HelperSetupError("No socket: " + systemErrorText(errno));
    // Made owner-only, then opened to the group: nobody can connect before the socket is as it should be.
    const mode_t previous = ::umask(0177);
    // Under the mask 0177 the socket file is created with at most mode 0600.
    const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0) throw HelperSetupError("The socket " + path + " cannot be made: " + systemErrorText(bindError));
    struct stat file {};
    // The group is set before the mode, so the group bits never apply to the group the file was
    // created with. `listen` comes last: until then connecting is refused.
    if (::lchown(path.c_str(), 0, group) != 0 || ::chmod(path.c_str(), socketMode) != 0 ||
        ::lstat(path.c_str(), &file) != 0 || !passCredentials(fd.get()) || ::listen(fd.get(), SOMAXCONN) != 0) {
        // Saved first, because `unlink` may overwrite `errno`. The file is removed here since no
        // HelperSocket exists yet to do it.
        const int error = errno;
        ::unlink(path.c_str());
        throw HelperSetupError("The socket " + path + " cannot be set up: " + systemErrorText(error));
    }
    return HelperSocket(std::move(fd), path, file.st_ino);
}

}  // namespace sorvel
