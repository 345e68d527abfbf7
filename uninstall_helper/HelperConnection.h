// One admitted connection of the administrator helper, served on a thread of its own. Before each call is read
// the caller passes the caller check again; a caller that fails it is dropped unread. The version is answered at
// once; removals go to the helper's one work queue and are answered in turn. A removal not finished after
// `removalWatchdog` (ten minutes: far beyond what deleting the largest bundle from a local disk takes) is answered
// `failed` with "removedContents" true, as nobody can say what it removed; it keeps running, and later removals wait
// behind it.
#pragma once

#include "CallerCheck.h"

#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <chrono>

namespace sorvel {

class HelperLifetime;
class SerialWork;

class HelperConnection {
public:
    static constexpr std::chrono::minutes removalWatchdog{10};

    // What all connections share, owned by the helper for its whole run.
    struct Services {
        const CallerCheck& check;
        SerialWork& work;
        HelperLifetime& lifetime;
        const FileURL& applications;
    };

    // A connection already counted as opened.
    HelperConnection(UniqueFd socket, PinnedCaller caller, const Services& services);

    // Serves calls until the caller hangs up, fails the check or breaks the framing; then closes the connection
    // and counts it as closed.
    void serve();

private:
    enum class Step { served, finished };
    Step serveOne();
    bool sendAll(const std::string& bytes) const;

    UniqueFd socket_;
    PinnedCaller caller_;
    Services services_;
};

}  // namespace sorvel
