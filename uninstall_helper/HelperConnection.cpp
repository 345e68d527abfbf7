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

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvel {

namespace {

namespace Wire = ProtectedUninstall::Wire;

using Clock = std::chrono::steady_clock;

enum class Arrival { arrived, ended, late };

// Waits until the caller sent something, at most until `deadline`.
Arrival awaitBytes(int socket, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Arrival::late;
        pollfd watch{socket, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::min<decltype(left)>(left, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Arrival::ended;
        if (ready == 0) continue;
        int pending = 0;
        return ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0 ? Arrival::arrived : Arrival::ended;
    }
}

constexpr const char* lateText = "it sent no whole call in time";

// The caller closed its end (or shut it for writing, which the application never does before its answer came).
bool hungUp(int socket) {
    pollfd watch{socket, POLLRDHUP, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// The caller's process ended (its pidfd reads ready).
bool ended(const PinnedCaller& caller) {
    pollfd watch{caller.pidfd.get(), POLLIN, 0};
    return ::poll(&watch, 1, 0) > 0;
}

// What the person is asked to let the helper remove: a bundle's name without ".app", or a system item's name, and
// its path. The request passed its checks, so it decodes.
HelperAuthority::Removal removalOf(bool system, const std::string& body) {
    const std::string path =
        system ? ProtectedUninstall::decodeSystemRequest(body).path : ProtectedUninstall::decodeRequest(body).path;
    // A path may end in a slash, which still names the item.
    std::string item = FileURL(path).lastPathComponent();
    if (!system && item.size() > 4 && item.ends_with(".app")) item.resize(item.size() - 4);
    return {item, path};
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

// Counts a removal from its start until its answer went out or the connection gave up on it, whatever happens
// between.
class RequestCount {
public:
    explicit RequestCount(HelperLifetime& lifetime) : lifetime_(lifetime) { lifetime_.requestStarted(); }
    ~RequestCount() { lifetime_.requestAnswered(HelperLifetime::Clock::now()); }
    RequestCount(const RequestCount&) = delete;
    RequestCount& operator=(const RequestCount&) = delete;

private:
    HelperLifetime& lifetime_;
};

}  // namespace

HelperConnection::HelperConnection(UniqueFd socket, PinnedCaller caller, std::size_t uncheckedBytes,
                                   const Services& services)
    : socket_(std::move(socket)), caller_(std::move(caller)), services_(services), uncheckedBytes_(uncheckedBytes) {}

std::optional<std::string> HelperConnection::receiveAll(char* bytes, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        switch (awaitBytes(socket_.get(), deadline)) {
        case Arrival::arrived: break;
        case Arrival::ended: return std::string();
        case Arrival::late: return lateText;
        }
        // Room for the writer's credentials only: anything more (descriptors passed along) is cut off, which the
        // kernel answers by closing what did not fit, and refused.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec part{bytes, size};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // With credentials passed, one read never joins the bytes of two writers.
        const ssize_t count = ::recvmsg(socket_.get(), &message, MSG_CMSG_CLOEXEC);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::string();
        const cmsghdr* header = CMSG_FIRSTHDR(&message);
        if ((message.msg_flags & MSG_CTRUNC) || !header || header->cmsg_level != SOL_SOCKET ||
            header->cmsg_type != SCM_CREDENTIALS || header->cmsg_len != CMSG_LEN(sizeof(ucred)))
            return "bytes on its connection came without their writer's credentials";
        ucred writer{};
        std::memcpy(&writer, CMSG_DATA(header), sizeof writer);
        if (auto flaw = CallerCheck::writerFlaw(caller_, writer)) return flaw;
        bytes += count;
        size -= static_cast<std::size_t>(count);
        received_ += static_cast<std::size_t>(count);
    }
    return std::nullopt;
}

void HelperConnection::serve() {
    try {
        while (serveOne() == Step::served) {}
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, "A connection failed: " + std::string(error.what()));
    }
    socket_.reset();
    services_.lifetime.connectionClosed(HelperLifetime::Clock::now());
}

HelperConnection::Step HelperConnection::drop(const std::string& why) const {
    HelperLog::write(LOG_WARNING,
                     "Dropped the connection of process " + std::to_string(caller_.pid) + ": " + why + ".");
    return Step::finished;
}

HelperConnection::Step HelperConnection::serveOne() {
    const auto deadline = Clock::now() + services_.callTimeout;
    switch (awaitBytes(socket_.get(), deadline)) {
    case Arrival::arrived: break;
    case Arrival::ended: return Step::finished;
    case Arrival::late: return drop(lateText);
    }
    if (auto refusal = services_.check.refusal(caller_)) return drop(*refusal);
    const std::size_t start = received_;
    std::string head(Wire::headerSize, '\0');
    if (auto flaw = receiveAll(head.data(), head.size(), deadline)) return flaw->empty() ? Step::finished : drop(*flaw);
    const auto header = Wire::header(head);
    if (!header) return Step::finished;
    // A body beyond the limit is read only to one byte past it, which is enough to refuse it; the connection then
    // ends, as the rest cannot be skipped cheaply.
    const bool oversized = header->length > Wire::maxRequestBytes;
    std::string body(oversized ? Wire::maxRequestBytes + 1 : header->length, '\0');
    if (auto flaw = receiveAll(body.data(), body.size(), deadline)) return flaw->empty() ? Step::finished : drop(*flaw);
    if (header->call != Wire::Call::protocolVersion) {
        // Bytes sent before the helper first checked the process may come from a program it ran before it started
        // the one checked: they may ask the version, never for a removal.
        if (start < uncheckedBytes_) return drop("it sent a removal before it was checked");
        // The process that wrote the call is still the one checked.
        if (auto refusal = services_.check.refusal(caller_)) return drop(*refusal);
    }

    if (header->call == Wire::Call::protocolVersion) {
        if (!sendAll(Wire::frame(header->call, Wire::versionBody(ProtectedUninstall::protocolVersion))))
            return Step::finished;
        return oversized ? Step::finished : Step::served;
    }
    const RequestCount counted(services_.lifetime);
    const bool system = header->call == Wire::Call::removeSystemItem;
    std::string answer;
    std::optional<std::string> refused;
    if (oversized) {
        // Refused unread: there is nothing to ask the authority about.
        answer = remove(system, std::move(body));
    } else if ((refused = checkRequest(system, body))) {
        // The helper's own checks refuse it: nobody is asked for a password for a removal that would not be done.
        answer = std::move(*refused);
    } else {
        std::string why;
        switch (ask(system, body, why)) {
        case Asked::allowed: answer = remove(system, std::move(body)); break;
        case Asked::refused:
            HelperLog::write(LOG_NOTICE, "The authority did not allow process " + std::to_string(caller_.pid) +
                                             " of user " + std::to_string(caller_.user) + " a removal: " + why + ".");
            answer = ProtectedUninstall::encode(
                ProtectedUninstall::Result::refused(std::string(HelperAuthority::refusedText)));
            break;
        case Asked::dropped: return drop(why);
        }
    }
    const bool sent = sendAll(Wire::frame(header->call, answer));
    return sent && !oversized ? Step::served : Step::finished;
}

HelperConnection::Asked HelperConnection::ask(bool system, const std::string& body, std::string& why) const {
    HelperAuthority::Removal removal;
    try {
        removal = removalOf(system, body);
    } catch (const std::exception& error) {
        why = "its request cannot be read: " + std::string(error.what());
        return Asked::refused;
    }
    // Checked before the turn, not in it: reading the caller's /proc files may take as long as the caller makes it,
    // and would hold every other question back.
    if (auto change = services_.check.refusal(caller_)) {
        why = *change;
        return Asked::dropped;
    }
    auto turn = services_.authority.turn([&] {
        HelperLog::write(LOG_INFO,
                         "Process " + std::to_string(caller_.pid) + " waits for its turn to ask the authority.");
    });
    if (!turn) {
        why = "another question to the authority was still open when its time ran out";
        return Asked::refused;
    }
    // Another connection's question may have taken a while. Should the caller have changed meanwhile, the authority
    // (asked about the process by its start time) and the check after an allowance still see it.
    if (hungUp(socket_.get()) || ended(caller_)) {
        why = "it hung up while it waited for its turn to ask the authority";
        return Asked::dropped;
    }
    if (auto refusal = services_.authority.refusal(*turn, caller_, removal)) {
        why = *refusal;
        return Asked::refused;
    }
    turn.reset();
    // A password prompt may have taken a while: the process allowed must still be the one checked.
    if (auto change = services_.check.refusal(caller_)) {
        why = *change;
        return Asked::dropped;
    }
    return Asked::allowed;
}

std::optional<std::string> HelperConnection::checkRequest(bool system, const std::string& body) const {
    const std::uint32_t caller = caller_.user;
    const FileURL applications = services_.applications;
    std::optional<std::string> answer;
    try {
        // Empty when every check passed (a refusal's answer is never empty).
        answer = services_.work.run(
            [system, caller, applications, body](std::stop_token) {
                const auto refusal = system ? ProtectedUninstall::systemRequestRefusal(body, caller)
                                            : ProtectedUninstall::requestRefusal(body, caller, applications);
                return refusal.value_or(std::string());
            },
            removalWatchdog);
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, "A request's check failed: " + std::string(error.what()));
    }
    if (!answer) return watchdogAnswer();
    if (answer->empty()) return std::nullopt;
    HelperLog::write(LOG_NOTICE, "Removal for user " + std::to_string(caller) + ": " + outcomeOf(*answer));
    return answer;
}

std::string HelperConnection::remove(bool system, std::string body) const {
    const std::uint32_t caller = caller_.user;
    const FileURL applications = services_.applications;
    std::optional<std::string> answer;
    try {
        answer = services_.work.run(
            [system, caller, applications, body = std::move(body)](std::stop_token stop) {
                return system ? ProtectedUninstall::handleSystem(body, caller, std::move(stop))
                              : ProtectedUninstall::handle(body, caller, applications, std::move(stop));
            },
            removalWatchdog);
    } catch (const std::exception& error) {
        HelperLog::write(LOG_ERR, "A removal failed: " + std::string(error.what()));
    }
    HelperLog::write(answer ? LOG_NOTICE : LOG_ERR, "Removal for user " + std::to_string(caller) + ": " +
                                                        (answer ? outcomeOf(*answer) : "no answer in time"));
    return answer ? *answer : watchdogAnswer();
}

bool HelperConnection::sendAll(const std::string& bytes) const {
    // A caller that reads no answers would otherwise hold this thread once its socket's buffer is full.
    const auto deadline = Clock::now() + services_.callTimeout;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                drop("it took no answer in time");
                return false;
            }
            pollfd watch{socket_.get(), POLLOUT, 0};
            if (::poll(&watch, 1, static_cast<int>(std::min<decltype(left)>(left, 60'000))) < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace sorvel
