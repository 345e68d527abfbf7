/*
 * Starts outside programs with posix_spawn, either supervised by run() or detached. For run(), a
 * SpawnSetup fixes the descriptors, signals and group, Child holds the process until it is reaped,
 * and Capture keeps the tail of its output. One loop on the calling thread waits for the program's
 * end, a stop request, output and the next time limit; the leader is then reaped and the pipe
 * drained. The order matters: the group may be signalled only before the reap. The detached forms
 * share the setup class but return the process id at once.
 */
#include "Subprocess.h"

#include "platform/CancellationError.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace sorvel::Subprocess {

namespace {

using Clock = std::chrono::steady_clock;

std::string describe(int error) { return std::strerror(error); }

// The argument and environment vectors, alive as long as this object.
class CStrings {
public:
    // The pointers lead into this object's own strings, so the strings must not change afterwards,
    // and a copy would still point at the original's. The closing null ends the vector for
    // posix_spawn.
    explicit CStrings(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (std::string& s : strings_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

CStrings argumentVector(const Request& request) {
    std::vector<std::string> strings{request.executable};
    strings.insert(strings.end(), request.arguments.begin(), request.arguments.end());
    return CStrings(std::move(strings));
}

CStrings environmentVector(const Request& request) {
    std::vector<std::string> strings;
    for (const auto& [name, value] : request.environment) {
        // A name that could smuggle a second variable in, or an empty one, is left out.
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos) continue;
        strings.push_back(name + "=" + value);
    }
    return CStrings(std::move(strings));
}

// Default signal handling and an empty signal mask, no descriptor above the standard three, and either standard
// input from /dev/null with output and error into `output`, started in `directory`, leading a process group of its
// own (a program the system runs for itself), or the caller's streams and folder in a session of its own (a program
// left to live on its own).
class SpawnSetup {
public:
    // File actions run in the child in the order added: the pipe must be duplicated onto 1 and 2
    // before everything from 3 up is closed, the pipe's own descriptor included. As the delegated
    // constructor has finished by now, a check that throws here still runs the destructor.
    SpawnSetup(int output, const std::string& directory) : SpawnSetup(POSIX_SPAWN_SETPGROUP) {
        check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
        check(::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO));
        check(::posix_spawn_file_actions_adddup2(&actions_, output, STDERR_FILENO));
        check(::posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str()));
        check(::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
    }
    SpawnSetup() : SpawnSetup(POSIX_SPAWN_SETSID) {
        check(::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1));
    }
    // Left to live on its own, with `kept` as its descriptor 3 (dup2 onto itself clears close-on-exec).
    struct Kept {
        int fd;
    };
    explicit SpawnSetup(Kept kept) : SpawnSetup(POSIX_SPAWN_SETSID) {
        // The duplication comes first: a program open at descriptor 7 is copied to 3, and then
        // everything from 4 up is closed.
        check(::posix_spawn_file_actions_adddup2(&actions_, kept.fd, keptDescriptor));
        check(::posix_spawn_file_actions_addclosefrom_np(&actions_, keptDescriptor + 1));
    }
    static constexpr int keptDescriptor = STDERR_FILENO + 1;
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    explicit SpawnSetup(short grouping) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        // SIGKILL and SIGSTOP are taken out because their handling cannot be changed.
        sigset_t none, all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        ::sigdelset(&all, SIGKILL);
        ::sigdelset(&all, SIGSTOP);
        check(::posix_spawnattr_setsigmask(&attributes_, &none));
        check(::posix_spawnattr_setsigdefault(&attributes_, &all));
        // Group 0 means a new group numbered after the child itself. It takes effect only with
        // POSIX_SPAWN_SETPGROUP; a new session brings its own group.
        check(::posix_spawnattr_setpgroup(&attributes_, 0));
        check(::posix_spawnattr_setflags(
            &attributes_, static_cast<short>(grouping | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)));
    }

    // The posix_spawn family returns its error number instead of setting errno.
    static void check(int error) {
        if (error != 0) throw SubprocessError(describe(error));
    }

    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The program from its start until it is reaped: its group is signalled only while its leader is unreaped,
// so the group's identifier cannot have been reused.
class Child {
public:
    Child(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
    // Reached unreaped when run() is left by an exception, for instance from the output callback.
    // The kill comes first because reap() blocks until the leader has ended.
    ~Child() {
        if (!reaped_) {
            signalGroup(SIGKILL);
            reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int pidfd() const { return pidfd_.get(); }
    // A negative id addresses the whole process group, which has the leader's pid as its number.
    void signalGroup(int signal) const { ::kill(-pid_, signal); }

    // Waits for the (ended) leader; the status is its exit code or the signal that ended it.
    std::pair<int, bool> reap() {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED) != 0 && errno == EINTR) {}
        reaped_ = true;
        // An exit with code 3 gives {3, true}; an end by SIGTERM gives {15, false}.
        return {info.si_status, info.si_code == CLD_EXITED};
    }

private:
    pid_t pid_;
    UniqueFd pidfd_;
    bool reaped_ = false;
};

Child spawn(const Request& request, int output) {
    SpawnSetup setup(output, request.directory);
    CStrings argv = argumentVector(request);
    CStrings envp = environmentVector(request);
    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, request.executable.c_str(), setup.actions(), setup.attributes(), argv.get(), envp.get());
    if (error != 0) throw SubprocessError(describe(error));
    // The child stays unreaped until this code waits for it, so its pid still names it here even
    // if it has already ended.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) {
        // Saved at once, as the kill and the wait below may overwrite errno.
        const int openError = errno;
        ::kill(-pid, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
        throw SubprocessError(describe(openError));
    }
    return Child(pid, std::move(pidfd));
}

// The last `limit` bytes written, handed to the observer after every chunk.
class Capture {
public:
    Capture(std::size_t limit, const std::function<void(std::string_view)>& observer)
        : limit_(limit), observer_(observer) {}

    // Reads what the pipe holds now; false at its end or on an error other than "nothing yet".
    bool readFrom(int fd) {
        char chunk[16384];
        while (true) {
            const ssize_t count = ::read(fd, chunk, sizeof chunk);
            if (count > 0) {
                append(std::string_view(chunk, static_cast<std::size_t>(count)));
                continue;
            }
            if (count < 0 && errno == EINTR) continue;
            // A count of 0 is the end of the pipe and gives false; an empty but open pipe gives
            // true, so the caller keeps watching it.
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    std::string take() { return std::move(bytes_); }

private:
    void append(std::string_view chunk) {
        bytes_.append(chunk);
        // Drops the oldest bytes: with a limit of 65536, 65000 bytes held and 1000 new ones, the
        // first 464 go.
        if (bytes_.size() > limit_) bytes_.erase(0, bytes_.size() - limit_);
        if (observer_) observer_(bytes_);
    }

    std::size_t limit_;
    // A reference, so the request that holds the callback must outlive the capture.
    const std::function<void(std::string_view)>& observer_;
    std::string bytes_;
};

// The wait in poll's terms: -1 for no limit, 0 for a moment already passed. Rounding up keeps poll
// from returning just before the moment and spinning: 0.2 ms becomes 1 ms. The cap keeps the value
// within int, and run()'s main loop works out the wait anew on each pass.
int millisecondsUntil(std::optional<Clock::time_point> when, Clock::time_point now) {
    if (!when) return -1;
    if (*when <= now) return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*when - now).count();
    return static_cast<int>(std::min<long long>(wait, 60'000));
}

std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a, std::optional<Clock::time_point> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

Clock::time_point after(Clock::time_point start, Seconds span) {
    // A span too long to represent waits as good as forever.
    const Seconds limit = std::chrono::hours(24 * 365 * 100);
    // A negative span counts as zero. The limit is 876,000 hours, about 3.2e18 ns, which fits a
    // signed 64-bit count of nanoseconds.
    return start + std::chrono::duration_cast<Clock::duration>(std::clamp(span, Seconds(0), limit));
}

// `path` is what the system opens, while `executable` becomes the program's argv[0]; the two
// differ when starting through a descriptor.
pid_t spawnDetached(const SpawnSetup& setup, const std::string& path, const std::string& executable,
                    const std::vector<std::string>& arguments, char* const* environment) {
    std::vector<std::string> strings{executable};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    CStrings argv(std::move(strings));
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(), argv.get(), environment);
    if (error != 0) throw SubprocessError(describe(error));
    return pid;
}

}  // namespace

pid_t startDetached(const std::string& executable, const std::vector<std::string>& arguments,
                    char* const* environment) {
    return spawnDetached(SpawnSetup(), executable, executable, arguments, environment);
}

pid_t startDetachedFrom(int program, const std::string& executable, const std::vector<std::string>& arguments,
                        char* const* environment) {
    // The path is resolved in the child after the file actions have run, when descriptor 3 is
    // already the program's file, so it does not matter which number `program` has here.
    const std::string path = "/proc/self/fd/" + std::to_string(SpawnSetup::keptDescriptor);
    return spawnDetached(SpawnSetup(SpawnSetup::Kept{program}), path, executable, arguments, environment);
}

Result run(const Request& request) {
    checkCancellation(request.stop);

    int pipeEnds[2];
    // Close-on-exec keeps programs that other threads start meanwhile from inheriting the write
    // end and holding the pipe open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw SubprocessError(describe(errno));
    UniqueFd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) throw SubprocessError(describe(errno));

    Child child = spawn(request, writeEnd.get());
    // While this process held a write end, the pipe would never report its end.
    writeEnd.reset();
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    // If the stop was requested since the first check, this runs the callback at once and the
    // first poll sees it. Being declared after `wake`, it is destroyed first, and its destructor
    // waits for a callback running on another thread, so the descriptor is still open when written
    // to.
    std::stop_callback onStop(request.stop, [fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
    });

    Result result;
    Capture capture(request.outputLimit, request.output);
    const Clock::time_point deadline = after(Clock::now(), request.timeout);
    std::optional<Clock::time_point> killAt;
    bool stopping = false;
    auto stop = [&](Clock::time_point now) {
        child.signalGroup(request.stopSignal);
        // Only the first reason to stop starts the grace period. A cancellation after a time-out
        // sends the signal again but does not postpone the SIGKILL.
        if (!stopping) killAt = after(now, request.killGrace);
        stopping = true;
    };

    bool pipeOpen = true;
    bool ended = false;
    while (!ended) {
        Clock::time_point now = Clock::now();
        // Once the time-out has fired its deadline is left out; being in the past, it would make
        // every poll return at once. killAt is reset after the SIGKILL for the same reason.
        const std::optional<Clock::time_point> next =
            earliest(result.timedOut ? std::nullopt : std::optional(deadline), killAt);
        // The pipe stands last so that a count of 2 leaves it out once it has ended; its hang-up
        // would otherwise wake each poll immediately.
        pollfd watched[3] = {{child.pidfd(), POLLIN, 0}, {wake.get(), POLLIN, 0}, {readEnd.get(), POLLIN, 0}};
        const int ready = ::poll(watched, pipeOpen ? 3 : 2, millisecondsUntil(next, now));
        if (ready < 0 && errno != EINTR) {
            // Waiting itself failed: the program must not outlive the call.
            child.signalGroup(SIGKILL);
            result.killed = true;
            break;
        }
        now = Clock::now();
        if (watched[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake.get(), &count, sizeof count);
            if (!result.cancelled) {
                result.cancelled = true;
                stop(now);
            }
        }
        if (pipeOpen && (watched[2].revents & (POLLIN | POLLHUP | POLLERR))) pipeOpen = capture.readFrom(readEnd.get());
        // Settled before the limits are checked, so a program found ended in the same pass as its
        // deadline is not reported as timed out.
        if (watched[0].revents & POLLIN) ended = true;
        if (!ended && !result.timedOut && now >= deadline) {
            result.timedOut = true;
            stop(now);
        }
        // The loop goes on after the SIGKILL until the pidfd reports the leader's end.
        if (!ended && killAt && now >= *killAt) {
            child.signalGroup(SIGKILL);
            result.killed = true;
            killAt.reset();
        }
    }
    // What is left of a group that was asked to stop goes with its leader.
    if (stopping && !result.killed) child.signalGroup(SIGKILL);
    // From here the pid may be reused, so no signal may be sent to the group after this.
    const std::pair<int, bool> status = child.reap();
    result.status = status.first;
    result.exited = status.second;

    // Skipped when the pipe has already ended. Otherwise a descendant still holds it open, and the
    // limit is one fixed moment that further output does not extend.
    const Clock::time_point drainEnd = after(Clock::now(), request.drainLimit);
    while (pipeOpen) {
        pollfd watched{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, millisecondsUntil(drainEnd, Clock::now()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        pipeOpen = capture.readFrom(readEnd.get());
    }
    result.output = capture.take();
    return result;
}

}  // namespace sorvel::Subprocess
