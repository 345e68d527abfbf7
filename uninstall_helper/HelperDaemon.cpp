/*
 * Checks the installation at startup, then accepts callers and gives each a thread of its own.
 * check() gathers what the daemon needs and the constructor takes it over; run() then polls the
 * listening socket and an event descriptor that other threads write to when something changed. A
 * connection's thread checks its caller and serves it, then sets a flag by which the main loop
 * joins it. The count of callers still being checked holds back the idle exit until each is either
 * refused or counted as a connection.
 */
#include "HelperDaemon.h"

#include "CheckerChain.h"
#include "HelperConfiguration.h"
#include "HelperConnection.h"
#include "HelperLog.h"
#include "HelperSetupError.h"
#include "SorvelScanner/Applications/RootChain.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "platform/FileError.h"
#include "platform/Statx.h"

#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sorvel {

namespace {

// getgrnam_r also returns 0 when there is no such group and then leaves `found` null, so both are
// tested. The entry's strings point into `buffer`; only the number leaves the function.
gid_t groupID(const std::string& name) {
    std::vector<char> buffer(65536);
    group entry{};
    group* found = nullptr;
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        throw HelperSetupError("The administrator group " + name + " does not exist.");
    return found->gr_gid;
}

// The record returned describes the file at the moment of the check; for the application, its
// device and inode go on to CallerCheck.
StatxRecord protectedFile(const std::string& path, const char* what, bool folder) {
    if (auto flaw = RootChain::flaw(path)) throw HelperSetupError(std::string(what) + " is not protected: " + *flaw);
    const auto record = Statx::at(AT_FDCWD, path);
    if (!record || (folder ? !record->isDirectory() : !record->isRegular()))
        throw HelperSetupError(std::string(what) + " " + path + (folder ? " is not a folder." : " is not a file."));
    return *record;
}

// Wakes add up in the event counter, so several before the next read cost the loop one round. The
// result can be ignored: a write that would overflow the counter fails while the descriptor
// already reads ready.
void wakeLoop(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
}

// The timeout for poll, where -1 waits without limit. Rounding up keeps the loop from spinning
// just before the time: 0.4 ms left gives 1, not 0. A time already past gives 0, and waits beyond
// an hour are cut to 3,600,000 ms, after which the loop simply computes the rest.
int millisecondsUntil(std::optional<HelperLifetime::Clock::time_point> look) {
    if (!look) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*look - HelperLifetime::Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, 3'600'000));
}

}  // namespace

// Runs the checks from the configuration to the checker and throws at the first that fails. The
// socket is opened last, so a setup that fails earlier never starts listening.
HelperSetup HelperDaemon::check(const std::vector<std::string>& arguments) {
    if (::geteuid() != 0) throw HelperSetupError("The helper must run as root.");
    const HelperOptions options = HelperOptions::parse(arguments, ::getuid());
    const HelperConfiguration configuration = HelperConfiguration::load(options.configuration);
    const StatxRecord application = protectedFile(configuration.application, "The application", false);
    const gid_t administrators = groupID(configuration.administratorGroup);
    // Only a group of the application's own keeps the user's other processes out of it from its first instruction.
    if (auto flaw = CallerCheck::installationFlaw(application.uid, application.gid, application.mode, administrators))
        throw HelperSetupError("The application " + configuration.application +
                               " is not installed as the helper needs it: " + *flaw +
                               ". Install it again (mode 2755, owned by root and a group of its own).");
    FileURL applications = ProtectedUninstall::applicationsFolder();
    if (options.applicationsFolder) {
        protectedFile(*options.applicationsFolder, "The applications folder", true);
        applications = FileURL(*options.applicationsFolder, true);
    }
    protectedFile(configuration.authorityCheck, "The authority's checker", false);
    if (auto flaw = CheckerChain::flaw(configuration.authorityCheck))
        throw HelperSetupError("The authority's checker is not protected: " + *flaw);
    CallerCheck check(configuration.administratorGroup, configuration.application, application.device,
                      application.inode, application.gid);
    HelperAuthority authority(configuration.authorityCheck, options.authorityTimeout);
    HelperSocket socket = HelperSocket::open(options.socket, administrators);
    return {options, std::move(check), std::move(authority), std::move(socket), std::move(applications)};
}

// Members are initialised in the order the class declares them, not the order written here:
// options_ and wake_ must be declared before lifetime_, which uses both. Its callback keeps only
// the descriptor's number, so wake_ must stay open as long as the callback can run.
HelperDaemon::HelperDaemon(HelperSetup setup)
    : options_(std::move(setup.options)),
      check_(std::move(setup.check)),
      authority_(std::move(setup.authority)),
      socket_(std::move(setup.socket)),
      applications_(std::move(setup.applications)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      lifetime_(options_.idleAfterLast, [fd = wake_.get()] { wakeLoop(fd); }) {
    if (!wake_) throw HelperSetupError("No event descriptor: " + systemErrorText(errno));
}

// The connection threads use this object's members, so all are joined before any member goes; this
// blocks until the last of them ends.
HelperDaemon::~HelperDaemon() { joinFinished(true); }

int HelperDaemon::run() {
    HelperLog::write(LOG_INFO, "Listening on " + options_.socket + ".");
    lifetime_.scheduleIdleExit(HelperLifetime::Clock::now() + options_.idleAfterStart);
    for (;;) {
        // Joined first, so that places freed by ended connections count as room in this round.
        joinFinished(false);
        // At the bound, callers wait in the socket's queue.
        const bool room = connections_.size() < maxConnections;
        // poll skips an entry with a negative descriptor and leaves its revents 0, so at the bound
        // no caller is accepted below.
        pollfd watched[2] = {{room ? socket_.fd() : -1, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // No timeout is needed while a caller is being checked, as the end of that check wakes the
        // loop.
        const int wait = checking_.load() > 0 ? -1 : millisecondsUntil(lifetime_.nextLook());
        if (::poll(watched, 2, wait) < 0 && errno != EINTR)
            throw std::runtime_error("poll failed: " + systemErrorText(errno));
        // Reading sets the counter back to zero; otherwise poll would return at once in every
        // later round.
        if (watched[1].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(wake_.get(), &count, sizeof count);
        }
        if (watched[0].revents & POLLIN) admit();
        // A caller still being checked may yet be admitted: the looks wait for it.
        if (checking_.load() > 0) continue;
        // Only this thread raises checking_, and a caller that passed is counted as opened before
        // checking_ falls. So once the count was seen at zero, no admitted caller is missing from
        // what is looked at here.
        switch (lifetime_.exitIfIdle(HelperLifetime::Clock::now())) {
        case HelperLifetime::Look::noneDue: break;
        case HelperLifetime::Look::inUse: {
            const auto counts = lifetime_.counts();
            HelperLog::write(LOG_DEBUG, "Still in use: " + std::to_string(counts.connections) + " connections, " +
                                            std::to_string(counts.requests) + " removals.");
            break;
        }
        case HelperLifetime::Look::idle: HelperLog::write(LOG_INFO, "Idle; exiting."); return 0;
        }
    }
}

void HelperDaemon::admit() {
    UniqueFd connection(::accept4(socket_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) return;
    // The caller's /proc files are read on the connection's thread: a caller that can stall those reads stalls only
    // its own thread, which counts towards the bound.
    checking_.fetch_add(1);
    // Shared by the thread and its list entry, so the loop can ask whether the thread is done
    // without joining it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto pending = std::make_shared<UniqueFd>(std::move(connection));
    connections_.push_back({std::thread([this, pending, done] {
                                if (auto served = checked(std::move(*pending))) served->serve();
                                // Set before the wake: in the other order the loop could wake,
                                // find the flag still false and go back to sleep with the thread
                                // not joined.
                                done->store(true);
                                wakeLoop(wake_.get());
                            }),
                            done});
    if (connections_.size() == maxConnections)
        HelperLog::write(LOG_NOTICE, "Serving " + std::to_string(maxConnections) +
                                         " connections; further ones wait until one ends.");
}

// Runs on the connection's own thread. Returns null for a refused caller, whose connection closes
// as `connection` goes out of scope.
std::unique_ptr<HelperConnection> HelperDaemon::checked(UniqueFd connection) {
    // The main loop looks at the counts again once no caller is being checked.
    struct Checked {
        HelperDaemon& daemon;
        // Runs on each way out, exceptions included. On success that is after connectionOpened(),
        // so the caller is counted in one place or the other without a gap.
        ~Checked() {
            daemon.checking_.fetch_sub(1);
            wakeLoop(daemon.wake_.get());
        }
    } checkedAtLast{*this};
    // The listening socket passes credentials already; a connection that does not cannot be served.
    const int on = 1;
    std::string why;
    std::optional<PinnedCaller> caller;
    try {
        if (::setsockopt(connection.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
            why = "its connection cannot pass credentials";
        else
            caller = CallerCheck::pin(connection.get(), why);
        // An empty `why` means the caller passed; the tests below rely on that.
        if (caller) why = check_.refusal(*caller).value_or("");
    } catch (const std::exception& error) {
        why = "it cannot be checked: " + std::string(error.what());
    }
    // Measured after the check, so whatever came before or during it counts as unchecked. With 40
    // bytes waiting, a removal starting at byte 0 to 39 is dropped by HelperConnection, while one
    // starting at byte 40 goes on to its further checks.
    int unchecked = 0;
    if (caller && why.empty() && ::ioctl(connection.get(), FIONREAD, &unchecked) != 0)
        why = "its connection cannot be read";
    if (!caller || !why.empty()) {
        // Without a pinned caller there is no process number to log.
        const std::string who = caller ? "process " + std::to_string(caller->pid) : "a process";
        HelperLog::write(LOG_WARNING, "Refused " + who + ": " + why + ".");
        return nullptr;
    }
    // Paired with connectionClosed() at the end of HelperConnection::serve().
    lifetime_.connectionOpened();
    return std::make_unique<HelperConnection>(
        std::move(connection), std::move(*caller), static_cast<std::size_t>(unchecked),
        HelperConnection::Services{check_, authority_, work_, lifetime_, applications_, options_.callTimeout});
}

// With `all` false it joins only threads that set their flag, which have at most the wake left to
// do, so the main loop is hardly held up. With `all` true it waits for every thread, however long
// its connection lasts.
void HelperDaemon::joinFinished(bool all) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace sorvel
