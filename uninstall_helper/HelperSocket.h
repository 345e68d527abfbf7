// The administrator helper's listening socket: the one systemd handed over when a connection started the helper,
// or one made here. Either way a Unix stream socket at the configured path, root:<administrator group> 0660, in a
// folder that only root can change; anything else stops the helper before it listens.
#pragma once

#include "platform/UniqueFd.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace sorvel {

class HelperSocket {
public:
    // Adopts the socket systemd passed (LISTEN_PID is this process, LISTEN_FDS is 1) when it is this very socket,
    // else makes it, replacing a socket left behind. Throws HelperSetupError.
    static HelperSocket open(const std::string& path, gid_t group);

    HelperSocket(HelperSocket&&) = default;
    HelperSocket& operator=(HelperSocket&&) = default;
    // Removes the socket file this helper made, so that nobody connects to a helper that is gone.
    ~HelperSocket();

    // Non-blocking; accepted connections block and close on exec.
    int fd() const { return fd_.get(); }

private:
    HelperSocket(UniqueFd fd, std::string madePath, std::uint64_t inode);

    UniqueFd fd_;
    std::string madePath_;  // empty when systemd owns the socket file
    std::uint64_t inode_ = 0;
};

}  // namespace sorvel
