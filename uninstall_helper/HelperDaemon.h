// The administrator helper from start to exit. Starting checks everything the helper relies on: it runs as root,
// its configuration, the application it serves and the authority's checker lie where only root can change them, the
// administrator group exists, and its socket is root's in a folder only root can change; any failure ends it with status 78 before it
// listens. Running, it accepts on its main thread and checks each caller on a thread of its own, which serves the
// connection only when the caller passes the caller check (unread and uncounted otherwise); at most
// `maxConnections` are checked or served at once (further ones wait in the socket's queue until one ends). It runs
// removals one at a time, and returns 0 at the first idle look (HelperLifetime) that comes while no caller is being
// checked.
#pragma once

#include "CallerCheck.h"
#include "HelperAuthority.h"
#include "HelperConnection.h"
#include "HelperLifetime.h"
#include "HelperOptions.h"
#include "HelperSocket.h"
#include "SerialWork.h"

#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sorvel {

// What the self-check found sound, for the daemon to run with.
struct HelperSetup {
    HelperOptions options;
    CallerCheck check;
    HelperAuthority authority;
    HelperSocket socket;
    FileURL applications;
};

class HelperDaemon {
public:
    // Far more than the application opens at once (one per removal it sends).
    static constexpr std::size_t maxConnections = 8;

    // The self-check, from the command line's arguments. Throws HelperSetupError.
    static HelperSetup check(const std::vector<std::string>& arguments);

    explicit HelperDaemon(HelperSetup setup);
    ~HelperDaemon();

    // Serves until idle; answers the exit status.
    int run();

private:
    struct Serving {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void admit();
    // The first check of the caller at the other end of `connection`, on the connection's thread: the connection to
    // serve, counted as opened, or nothing when it is refused.
    std::unique_ptr<HelperConnection> checked(UniqueFd connection);
    void joinFinished(bool all);

    const HelperOptions options_;
    const CallerCheck check_;
    const HelperAuthority authority_;
    HelperSocket socket_;
    const FileURL applications_;
    UniqueFd wake_;
    HelperLifetime lifetime_;
    SerialWork work_;
    std::list<Serving> connections_;
    // Callers accepted and not yet admitted or refused.
    std::atomic<int> checking_ = 0;
};

}  // namespace sorvel
