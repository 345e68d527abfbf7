#include "HelperConnection.h"

#include "HelperLifetime.h"
#include "HelperLog.h"
#include "SerialWork.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/ProtectedUninstallHandling.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>

namespace sorvel {

namespace {

namespace Wire = ProtectedUninstall::Wire;

// Exactly `size` bytes, or nothing when the connection ends or fails first.
bool receiveAll(int socket, char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::recv(socket, bytes, size, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Waits until the caller sent something; false when it hung up without sending more.
bool callArrived(int socket) {
    pollfd watch{socket, POLLIN, 0};
    while (::poll(&watch, 1, -1) < 0)
        if (errno != EINTR) return false;
    int pending = 0;
    return ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0;
}

// For the log: the result's status and message.
std::string outcomeOf(const std::string& answer) {
    try {
        const auto result = ProtectedUninstall::decodeResult(answer);
        return std::string(ProtectedUninstall::rawValue(result.status)) + ", " + result.message;
    } catch (const std::exception&) {
        return "an answer that cannot be read";
    }
}

// Whether anything was removed is unknown: the removal may yet delete more.
std::string watchdogAnswer() {
    return ProtectedUninstall::encode(ProtectedUninstall::Result{ProtectedUninstall::Result::Status::failed, true,
                                                                 ProtectedUninstall::OutcomeUnknown().what()});
}

}  // namespace

HelperConnection::HelperConnection(UniqueFd socket, PinnedCaller caller, const Services& services)
    : socket_(std::move(socket)), caller_(std::move(caller)), services_(services) {}

void HelperConnection::serve() {
    try {
        while (serveOne() == Step::served) {}
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, "A connection failed: " + std::string(error.what()));
    }
    socket_.reset();
    services_.lifetime.connectionClosed(HelperLifetime::Clock::now());
}

HelperConnection::Step HelperConnection::serveOne() {
    if (!callArrived(socket_.get())) return Step::finished;
    if (auto refusal = services_.check.refusal(caller_)) {
        HelperLog::write(LOG_WARNING,
                         "Dropped the connection of process " + std::to_string(caller_.pid) + ": " + *refusal + ".");
        return Step::finished;
    }
    std::string head(Wire::headerSize, '\0');
    if (!receiveAll(socket_.get(), head.data(), head.size())) return Step::finished;
    const auto header = Wire::header(head);
    if (!header) return Step::finished;
    // A body beyond the limit is read only to one byte past it, which is enough to refuse it; the connection then
    // ends, as the rest cannot be skipped cheaply.
    const bool oversized = header->length > Wire::maxRequestBytes;
    std::string body(oversized ? Wire::maxRequestBytes + 1 : header->length, '\0');
    if (!receiveAll(socket_.get(), body.data(), body.size())) return Step::finished;

    if (header->call == Wire::Call::protocolVersion) {
        if (!sendAll(Wire::frame(header->call, Wire::versionBody(ProtectedUninstall::protocolVersion))))
            return Step::finished;
        return oversized ? Step::finished : Step::served;
    }
    services_.lifetime.requestStarted();
    const std::uint32_t caller = caller_.user;
    const FileURL applications = services_.applications;
    const bool system = header->call == Wire::Call::removeSystemItem;
    std::optional<std::string> answer;
    try {
        answer = services_.work.run(
            [system, caller, applications, body = std::move(body)] {
                return system ? ProtectedUninstall::handleSystem(body, caller)
                              : ProtectedUninstall::handle(body, caller, applications);
            },
            removalWatchdog);
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, "A removal failed: " + std::string(error.what()));
    }
    HelperLog::write(answer ? LOG_NOTICE : LOG_ERR, "Removal for user " + std::to_string(caller) + ": " +
                                                        (answer ? outcomeOf(*answer) : "no answer in time"));
    if (!answer) answer = watchdogAnswer();
    const bool sent = sendAll(Wire::frame(header->call, *answer));
    services_.lifetime.requestAnswered(HelperLifetime::Clock::now());
    return sent && !oversized ? Step::served : Step::finished;
}

bool HelperConnection::sendAll(const std::string& bytes) const {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace sorvel
