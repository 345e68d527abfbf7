/*
 * Sets up everything a crash record needs while the process is still healthy, then writes the
 * record from inside a handler. install() fills the single State object, and the handlers read
 * their path from it. The first handler to run sets the handling flag, takes a backtrace and hands
 * it to writeRecord(), which writes text through the small helpers. The process then ends by the
 * signal or by abort().
 */
#include "CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <vector>

namespace sorvel::CrashHandler {

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int maximumFrames = 128;
constexpr std::size_t pathCapacity = 4096;

// Everything the handlers read is prepared before a crash: no allocation happens inside them.
struct State {
    bool installed = false;
    char recordPath[pathCapacity] = {};
    std::array<struct sigaction, fatalSignals.size()> previous{};
    std::terminate_handler previousTerminate = nullptr;
    std::vector<char> alternateStack;
    stack_t previousStack{};
};

// install() calls this before registering a handler, so the static is already constructed when a
// crash reads it.
State& state() {
    static State instance;
    return instance;
}

// Never cleared once set, so a second crash during the writing does not start another record but
// goes on to end the process.
volatile sig_atomic_t handling = 0;

// A write may be partial or interrupted, so the loop resumes at the first unwritten byte; other
// errors give up and leave a shorter record.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Digits come out lowest first, so the buffer fills from its end: for 0x1f it stores newline, f,
// 1, x, 0. The do-while gives zero its one digit.
void writeHex(int fd, std::uintptr_t value) {
    char buffer[2 + 2 * sizeof value + 1];
    char* end = buffer + sizeof buffer;
    char* p = end;
    *--p = '\n';
    do {
        *--p = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *--p = 'x';
    *--p = '0';
    writeAll(fd, p, static_cast<std::size_t>(end - p));
}

void writeDecimal(int fd, long value) {
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    *--p = '\n';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the most negative long, which has no positive
    // counterpart.
    unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    writeAll(fd, p, static_cast<std::size_t>(end - p));
}

// The image map tells at the next launch which file and offset each address lies in.
void copyImageMap(int fd) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(maps, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        writeAll(fd, buffer, static_cast<std::size_t>(got));
    }
    ::close(maps);
}

// O_EXCL: a record already there (the abort that follows a terminate) is kept, never overwritten.
void writeRecord(const char* kind, int signal, int code, void* const* frames, int frameCount) {
    const int fd = ::open(state().recordPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    writeText(fd, "SorvelCrashRecord 1\nkind ");
    writeText(fd, kind);
    writeText(fd, "\nsignal ");
    writeDecimal(fd, signal);
    writeText(fd, "code ");
    writeDecimal(fd, code);
    for (int i = 0; i < frameCount; ++i) {
        writeText(fd, "frame ");
        writeHex(fd, reinterpret_cast<std::uintptr_t>(frames[i]));
    }
    // Must come last: the reader takes every line after this one as part of the image map.
    writeText(fd, "maps\n");
    copyImageMap(fd);
    ::fsync(fd);
    ::close(fd);
}

// The signal stays blocked while its handler runs, so the one raised at the end is delivered when
// this returns.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    if (handling == 0) {
        handling = 1;
        void* frames[maximumFrames];
        const int count = ::backtrace(frames, maximumFrames);
        writeRecord("signal", signal, info != nullptr ? info->si_code : 0, frames, count);
    }
    // SA_RESETHAND put the default action back: raising again ends the process the way the crash would have.
    ::raise(signal);
}

[[noreturn]] void onTerminate() {
    if (handling == 0) {
        handling = 1;
        void* frames[maximumFrames];
        const int count = ::backtrace(frames, maximumFrames);
        writeRecord("terminate", SIGABRT, 0, frames, count);
    }
    std::abort();
}

}  // namespace

void install(const std::string& folder) {
    State& s = state();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ::chmod(folder.c_str(), 0700);
    std::string path = folder + "/" + std::to_string(::getpid()) + std::string(recordExtension);
    // The terminator must fit too, so 4095 characters is the limit. A longer path keeps the former
    // one, and a first call then installs nothing.
    if (path.size() >= pathCapacity) return;
    std::memcpy(s.recordPath, path.c_str(), path.size() + 1);
    // Going on would save our own handlers as the previous ones, and uninstall() could not restore
    // the originals.
    if (s.installed) return;

    // backtrace() loads its unwinder on first use, which must not happen inside a handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // After a stack overflow the normal stack has no room for a handler. State owns this memory,
    // so it outlives the call.
    s.alternateStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
    stack_t stack{};
    stack.ss_sp = s.alternateStack.data();
    stack.ss_size = s.alternateStack.size();
    ::sigaltstack(&stack, &s.previousStack);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &action, &s.previous[i]);
    s.previousTerminate = std::set_terminate(onTerminate);
    s.installed = true;
}

void uninstall() {
    State& s = state();
    if (!s.installed) return;
    // Handlers go first, so onFatalSignal is no longer registered when its stack is taken away.
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) ::sigaction(fatalSignals[i], &s.previous[i], nullptr);
    std::set_terminate(s.previousTerminate);
    ::sigaltstack(&s.previousStack, nullptr);
    s.installed = false;
}

bool installed() { return state().installed; }

}  // namespace sorvel::CrashHandler
