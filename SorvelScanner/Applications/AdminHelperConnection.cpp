/*
 * Carries one removal request over a Unix socket to a privileged helper and returns the decoded
 * result. The call has two phases on one connection: connecting, checking the listener and
 * comparing versions share the first deadline, then the request and its result share a second. The
 * socket is non-blocking, so waiting is left to await. The steps report errors as CallFailure,
 * which send turns into ReviewFailure in the first phase and OutcomeUnknown in the second.
 */
#include "AdminHelperConnection.h"

#include "ProtectedUninstallMessages.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace sorvel::AdminHelperConnection {

namespace {

namespace PU = ProtectedUninstall;
using Clock = std::chrono::steady_clock;

constexpr const char* helperUnavailableText = "The administrator helper isn't available: ";
constexpr const char* notRootText = "The administrator helper isn't available: its socket isn't served by root.";
constexpr const char* otherVersionText =
    "The administrator helper is from a different version of Sorvel. Quit and reopen Sorvel, then try again.";

// A failed step of the call; its description is the system's text of the error.
struct CallFailure {
    int error = 0;
};

// Waits for `events` on the socket until the deadline; throws CallFailure(ETIMEDOUT) after it.
void await(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each turn, so interrupting signals can't stretch the wait. It is cut
        // to whole milliseconds: 0.4 ms left becomes 0 and counts as timed out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) throw CallFailure{ETIMEDOUT};
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left));
        // A hang-up or socket error also counts as ready; the caller's next socket call reports
        // it.
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) throw CallFailure{errno};
    }
}

UniqueFd connectTo(const std::string& path, Clock::time_point deadline) {
    sockaddr_un address{};
    // The path must leave room for a terminating zero, which the zeroed address supplies: a
    // 108-byte sun_path takes at most 107 characters.
    if (path.size() >= sizeof address.sun_path) throw CallFailure{ENAMETOOLONG};
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) throw CallFailure{errno};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno != EINPROGRESS && errno != EAGAIN) throw CallFailure{errno};
    await(fd.get(), POLLOUT, deadline);
    // Writable only means the attempt has ended; SO_ERROR tells how, with 0 for success.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) throw CallFailure{error};
    return fd;
}

void sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // A send may take only part of the bytes; the rest goes round again. MSG_NOSIGNAL turns a
        // closed peer into EPIPE instead of a SIGPIPE that could end the process.
        const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(count));
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            await(fd, POLLOUT, deadline);
        } else {
            throw CallFailure{count == 0 ? EPIPE : errno};
        }
    }
}

// The body of the answer to `call`. An answer to another call, or one longer than any answer, breaks the call.
std::string receive(int fd, PU::Wire::Call call, Clock::time_point deadline) {
    constexpr std::uint32_t longestAnswer = 1 << 20;
    std::string received;
    char buffer[4096];
    for (;;) {
        // Parsed before each read, as an answer may arrive in pieces: a header announcing 10 bytes
        // is met once headerSize + 10 have come. The length is checked first, so an oversized
        // answer is refused without collecting its body.
        if (const auto header = PU::Wire::header(received)) {
            if (header->call != call || header->length > longestAnswer) throw CallFailure{EPROTO};
            if (received.size() >= PU::Wire::headerSize + header->length)
                return received.substr(PU::Wire::headerSize, header->length);
        } else if (received.size() >= PU::Wire::headerSize) {
            // Enough bytes for a header, yet none can be read from them: more bytes wouldn't help.
            throw CallFailure{EPROTO};
        }
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            await(fd, POLLIN, deadline);
        } else {
            // Zero means the peer closed before the answer was complete; recv sets no errno then.
            throw CallFailure{count == 0 ? ECONNRESET : errno};
        }
    }
}

}  // namespace

PU::Result send(PU::Wire::Call call, std::string_view request, const Endpoint& endpoint) {
    UniqueFd fd;
    try {
        const auto deadline = Clock::now() + endpoint.answerTimeout;
        fd = connectTo(endpoint.socketPath, deadline);
        // The kernel's record of who listens: only the helper, started by root, is told anything.
        ucred listener{};
        socklen_t size = sizeof listener;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0) throw CallFailure{errno};
        // Must stay ahead of the first sendAll. The handler below takes only CallFailure, so this
        // ReviewFailure reaches the caller with its own text.
        if (listener.uid != endpoint.helperUser) throw ReviewFailure(notRootText);
        sendAll(fd.get(), PU::Wire::frame(PU::Wire::Call::protocolVersion, ""), deadline);
        const auto version = PU::Wire::decodeVersion(receive(fd.get(), PU::Wire::Call::protocolVersion, deadline));
        if (version != PU::protocolVersion) throw ReviewFailure(otherVersionText);
    } catch (const CallFailure& failure) {
        throw ReviewFailure(helperUnavailableText + std::string(std::strerror(failure.error)));
    }
    // From here on the helper may act on the request.
    try {
        // A fresh deadline: time spent in the first phase doesn't shorten the wait for the result.
        const auto deadline = Clock::now() + endpoint.resultTimeout;
        sendAll(fd.get(), PU::Wire::frame(call, request), deadline);
        return PU::decodeResult(receive(fd.get(), call, deadline));
    } catch (...) {
        // Lost, late or unreadable: nobody can say what the helper removed.
        throw PU::OutcomeUnknown();
    }
}

// The request is built and encoded before send is entered, so a failure there leaves as thrown,
// not as OutcomeUnknown.
PU::Result removeApplication(const ReviewedItem& item, const std::string& bundleID, const Endpoint& endpoint) {
    return send(PU::Wire::Call::removeApplication, PU::encode(PU::request(item, bundleID)), endpoint);
}

PU::Result removeSystemItem(const ReviewedItem& item, SystemJunk::Kind kind, const Endpoint& endpoint) {
    return send(PU::Wire::Call::removeSystemItem, PU::encode(PU::systemRequest(item, kind)), endpoint);
}

}  // namespace sorvel::AdminHelperConnection
