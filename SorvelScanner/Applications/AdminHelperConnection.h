// The application's side of one call to the administrator helper: a connection of its own to the helper's socket,
// the protocol version asked first, then one removal request and its result. Every wait has a time-out. A failure
// before the request went out means nothing was done (ReviewFailure with the user's text), and so does a socket
// that root does not listen on (nothing is sent to it); once the request went out, a
// lost, late or unreadable answer is ProtectedUninstall::OutcomeUnknown, as the helper may have removed the item.
// Blocking and free of shared state: call it off the main thread; several calls may run at once.
#pragma once

#include "ProtectedUninstall.h"
#include "ProtectedUninstallResult.h"
#include "ProtectedUninstallWire.h"
#include "SystemJunkKind.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel {

class ReviewedItem;

namespace AdminHelperConnection {

struct Endpoint {
    std::string socketPath{ProtectedUninstall::socketPath};
    // Connecting and the version answer; systemd starts the helper within this.
    std::chrono::milliseconds answerTimeout{std::chrono::seconds(15)};
    // A removal's result. Alone with the helper, a removal is answered within the five minutes it gives the system's
    // authority (a password prompt) and its own ten-minute watchdog, which answers `failed` itself. Behind another's
    // removal it may take up to about 25 minutes (the check of the request waits up to ten, then the turn and the
    // question five, then the removal ten); past this wait the outcome is unknown, and the item is looked at again.
    std::chrono::milliseconds resultTimeout{std::chrono::minutes(16)};
    // The user the process listening on the socket must run as: anybody else may not be told a request.
    std::uint32_t helperUser = 0;
};

// Sends one removal call (`removeApplication` or `removeSystemItem`) with its encoded request.
ProtectedUninstall::Result send(ProtectedUninstall::Wire::Call call, std::string_view request,
                                const Endpoint& endpoint = {});

// The requests for a reviewed item, encoded and sent. Throws ReviewFailure when the item's manifest has no root
// entry; nothing is sent then.
ProtectedUninstall::Result removeApplication(const ReviewedItem& item, const std::string& bundleID,
                                             const Endpoint& endpoint = {});
ProtectedUninstall::Result removeSystemItem(const ReviewedItem& item, SystemJunk::Kind kind,
                                            const Endpoint& endpoint = {});

}  // namespace AdminHelperConnection
}  // namespace sorvel
