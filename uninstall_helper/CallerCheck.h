// The check a caller of the administrator helper passes before the helper reads a byte from it, and again before
// and after every call: an administrator, running the installed application unchanged, by the path it is installed
// at, in the helper's own user and mount namespaces, with no code from anywhere that anybody but root can change
// (each mapped file the very file its path names, and no page of code the process wrote itself), untraced, and
// still the very process that connected, running the program it ran then without a moment of another in between
// (its address layout, which each exec draws at random, unchanged; randomisation on).
// Nothing else of its user may reach into it: its program file is root's, writable by root alone and setgid to a
// group of its own, and the process holds that group as its saved group but not as its real one. The kernel gives a
// process the group only when its exec was not traced, makes it non-dumpable from that exec on, and lets no process
// of the user (whose groups are all the user's) trace it, open its memory or take its descriptors. It must not
// be dumpable either. Every chunk of bytes read from it must have
// been written by that process (the kernel's credentials of the writer, which a writer cannot forge without
// privileges over the helper's pid namespace).
#pragma once

#include "platform/UniqueFd.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

// Where exec placed a process's code, data, stack, arguments and environment (as /proc/<pid>/stat shows them).
using CallerLayout = std::array<std::uint64_t, 10>;

// The process at the other end of one connection. Its pidfd keeps naming that process when the id is reused, its
// start time tells whether /proc/<pid> still shows it, and its layout whether it has run another program since.
struct PinnedCaller {
    pid_t pid = 0;
    std::uint32_t user = 0;  // the connection's user, as the kernel recorded it at connect
    UniqueFd pidfd;
    std::uint64_t startTime = 0;
    CallerLayout layout{};
};

class CallerCheck {
public:
    // `application`: the installed executable, by path, device and inode, and the group it is setgid to.
    CallerCheck(std::string administratorGroup, std::string applicationPath, std::uint64_t applicationDevice,
                std::uint64_t applicationInode, std::uint32_t applicationGroup);

    // Why an application file with this owner, group and mode does not give its processes a group of their own that
    // nobody but root can change, or nothing. `administrators`: the administrator group's id.
    static std::optional<std::string> installationFlaw(std::uint32_t owner, std::uint32_t group, std::uint32_t mode,
                                                       std::uint32_t administrators);

    // Pins the process at the other end of `connection` (the kernel's pidfd of the peer where it has one, else the
    // peer's process id opened at once). Nothing, with `why` set, when it cannot.
    static std::optional<PinnedCaller> pin(int connection, std::string& why);

    // Why `caller` may not be served, or nothing. Reads only /proc and the account and group databases.
    std::optional<std::string> refusal(const PinnedCaller& caller) const;

    // Why bytes the kernel says `writer` wrote may not be taken as the caller's, or nothing.
    static std::optional<std::string> writerFlaw(const PinnedCaller& caller, const ucred& writer);

    // The helper's own user and mount namespaces, which its callers must share. Throws HelperSetupError when
    // they cannot be read.
    struct Namespaces {
        std::uint64_t userDevice = 0, userInode = 0, mountDevice = 0, mountInode = 0;
        bool operator==(const Namespaces&) const = default;
    };
    static Namespaces ownNamespaces();

private:
    Namespaces namespaces_;
    std::string administratorGroup_;
    std::string applicationPath_;
    std::uint64_t applicationDevice_;
    std::uint64_t applicationInode_;
    std::uint32_t applicationGroup_;
};

}  // namespace sorvel
