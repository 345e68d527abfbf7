// One admitted connection of the administrator helper, served on a thread of its own. Before each call is read
// the caller passes the caller check again, and again before a removal is acted on; a caller that fails it is
// dropped. Every byte read must come from the checked process, and a removal only from bytes sent after the
// helper first checked it. The version is answered at once. A removal is first checked as the removal will check it
// (one too large to read is refused unread), and only one that passes those checks is put to the system's authority,
// whether this administrator, in this process, may remove this item (HelperAuthority; it may prompt for a password):
// a refusal or no answer is answered `refused` with nothing removed. The caller is checked again before it waits for
// its turn to ask, never while it holds the turn; when the turn comes, one that hung up meanwhile is dropped unasked.
// After an allowance the caller is checked once more and the removal checks the request again.
// A call must arrive whole within `callTimeout` of the helper starting to wait for it (the application sends its
// calls at once): a connection that sends nothing, or stops in the middle of a call, is dropped then; so is one that
// has not taken an answer within `callTimeout` of the helper starting to send it.
// Removals then go to the helper's one work queue and are answered in turn. A removal not finished after
// `removalWatchdog` (ten minutes: far beyond what deleting the largest bundle from a local disk takes) is cancelled
// (one not started never starts, one not yet deleting never deletes, one deleting stops before its next entry) and
// answered `failed` with "removedContents" true, as nobody can say what it removed before it stopped; the
// application refreshes after such an answer. A removal stuck in the kernel keeps the work queue, and later removals
// wait behind it.
#pragma once

#include "CallerCheck.h"
#include "HelperAuthority.h"

#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <optional>
#include <string>

namespace sorvel {

class HelperLifetime;
class SerialWork;

class HelperConnection {
public:
    static constexpr std::chrono::minutes removalWatchdog{10};
    // Far beyond what the application takes to send a call.
    static constexpr std::chrono::seconds defaultCallTimeout{30};

    // What all connections share, owned by the helper for its whole run.
    struct Services {
        const CallerCheck& check;
        const HelperAuthority& authority;
        SerialWork& work;
        HelperLifetime& lifetime;
        const FileURL& applications;
        std::chrono::milliseconds callTimeout;
    };

    // A connection already counted as opened, with credentials passed. `uncheckedBytes`: how many bytes had
    // arrived when the caller passed its first check.
    HelperConnection(UniqueFd socket, PinnedCaller caller, std::size_t uncheckedBytes, const Services& services);

    // Serves calls until the caller hangs up, fails the check or breaks the framing; then closes the connection
    // and counts it as closed.
    void serve();

private:
    enum class Step { served, finished };
    enum class Asked { allowed, refused, dropped };
    Step serveOne();
    Step drop(const std::string& why) const;
    // Asks the authority in this connection's turn whether the removal in `body` may go ahead; `why` says why not.
    Asked ask(bool system, const std::string& body, std::string& why) const;
    // Runs the removal's own checks on the work queue, removing nothing: the answer to send when they refuse it.
    std::optional<std::string> checkRequest(bool system, const std::string& body) const;
    // Runs one removal on the work queue: the answer to send.
    std::string remove(bool system, std::string body) const;
    // Exactly `size` bytes by `deadline`, each chunk written by the caller; else why not (empty when the connection
    // ended or failed first).
    std::optional<std::string> receiveAll(char* bytes, std::size_t size,
                                          std::chrono::steady_clock::time_point deadline);
    bool sendAll(const std::string& bytes) const;

    UniqueFd socket_;
    PinnedCaller caller_;
    Services services_;
    const std::size_t uncheckedBytes_;
    std::size_t received_ = 0;
};

}  // namespace sorvel
