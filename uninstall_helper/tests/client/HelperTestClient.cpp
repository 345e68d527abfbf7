// The administrator helper tests' stand-in for the application: it sets itself non-dumpable as the application
// does, connects, and runs the steps it is given, printing one line per step:
//   version       asks the protocol version: "version <n>"
//   remove FILE   sends the application removal request held in FILE: "result <json>"
//   hold          keeps the connection open until standard input ends: "held"
//   exec PROGRAM  hands the connection to PROGRAM, run as "PROGRAM --fd <n> <the remaining steps>"
//   fork-remove FILE  a child keeping the connection sends the request in FILE on it and prints
//                 "child <ending>" (its result or how the connection ended), while this process goes on
//   send FILE     sends the request in FILE through the application's own client, on a connection of its own
//                 (--socket only): "result <json>", "refused <text>" or "unknown"
//   write FILE PART  sends PART of the removal call for the request in FILE without waiting for its answer: "all",
//                 its "first" byte, the "middle" between, or the "last" byte: "wrote"
//   flood N       sends N version calls without reading an answer, until the connection ends: "flooded" or how
//                 it ended
//   drained       waits until the helper has read everything sent: "drained"
//   answer        reads the answer to the call written: "result <json>"
//   dumpable      makes itself dumpable again: "dumpable"
//   load LIBRARY  loads the shared library LIBRARY (the loader ignores LD_PRELOAD in a setgid program): "loaded"
//   rewrite LIBRARY  maps the file LIBRARY privately, writes into its first page and makes it executable, as code
//                 that hides in a mapping of a root's file does: "rewrote"
//   vdso          makes its vdso writable, writes each of its pages with the bytes they hold, makes it executable
//                 again and calls into it, as code put into the kernel's mapping does: "wrote vdso"
// A connection dropped with the call unread prints "reset", one closed after reading it "closed".
#include "SorvelScanner/Applications/AdminHelperConnection.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace Wire = sorvel::ProtectedUninstall::Wire;

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    return fd;
}

// Sends all of `bytes`; false, with the line that says how the connection ended, when it cannot.
bool sendBytes(int fd, std::string_view bytes, std::string& ending) {
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) return true;
    ending = errno == EPIPE || errno == ECONNRESET ? "reset" : "error send " + std::string(std::strerror(errno));
    return false;
}

// The body of the next answer, or the line that says how the connection ended.
std::optional<std::string> answer(int fd, std::string& ending) {
    std::string received;
    char buffer[4096];
    for (;;) {
        if (const auto header = Wire::header(received); header && received.size() >= Wire::headerSize + header->length)
            return received.substr(Wire::headerSize, header->length);
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ending = count == 0            ? "closed"
                     : errno == ECONNRESET ? "reset"
                                           : "error " + std::string(std::strerror(errno));
            return std::nullopt;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

// The body of the answer to the call, or the line that says how the connection ended.
std::optional<std::string> call(int fd, Wire::Call code, const std::string& body, std::string& ending) {
    if (!sendBytes(fd, Wire::frame(code, body), ending)) return std::nullopt;
    return answer(fd, ending);
}

// The named part of `frame`: "all", the "first" byte, the "middle" between, or the "last" byte.
std::optional<std::string_view> partOf(std::string_view frame, const std::string& part) {
    if (part == "all") return frame;
    if (part == "first") return frame.substr(0, 1);
    if (part == "middle") return frame.substr(1, frame.size() - 2);
    if (part == "last") return frame.substr(frame.size() - 1);
    return std::nullopt;
}

// Waits until the peer has read all this end sent.
bool drained(int fd) {
    for (;;) {
        int unread = 0;
        if (::ioctl(fd, SIOCOUTQ, &unread) != 0) return false;
        if (unread == 0) return true;
        pollfd none{-1, 0, 0};
        ::poll(&none, 1, 1);
    }
}

// Where /proc/self/maps places the vdso; nothing when it has none.
std::optional<std::pair<std::uintptr_t, std::size_t>> vdsoRange() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (!line.ends_with("[vdso]")) continue;
        const std::uintptr_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
        const std::uintptr_t end = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        return std::pair(start, static_cast<std::size_t>(end - start));
    }
    return std::nullopt;
}

// Writes every page of the vdso with what it holds (a copy of its own page for the process), then calls into it.
bool writeIntoVdso() {
    const auto range = vdsoRange();
    if (!range) return false;
    auto* bytes = reinterpret_cast<volatile char*>(range->first);
    void* start = reinterpret_cast<void*>(range->first);
    if (::mprotect(start, range->second, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (std::size_t offset = 0; offset < range->second; offset += page) bytes[offset] = bytes[offset];
    timespec now{};
    return ::mprotect(start, range->second, PROT_READ | PROT_EXEC) == 0 && ::clock_gettime(CLOCK_MONOTONIC, &now) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The application's client, as the cleanup engine calls it.
std::string sendThroughClient(const std::string& socket, const std::string& request) {
    sorvel::AdminHelperConnection::Endpoint endpoint;
    endpoint.socketPath = socket;
    try {
        return "result " + sorvel::ProtectedUninstall::encode(
                               sorvel::AdminHelperConnection::send(Wire::Call::removeApplication, request, endpoint));
    } catch (const sorvel::ProtectedUninstall::OutcomeUnknown&) {
        return "unknown";
    } catch (const sorvel::ReviewFailure& failure) {
        return std::string("refused ") + failure.what();
    }
}

int run(int fd, const std::string& socket, std::vector<std::string> steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        std::string ending;
        if (step == "version") {
            const auto body = call(fd, Wire::Call::protocolVersion, "", ending);
            std::cout << (body ? "version " + *body : ending) << std::endl;
            if (!body) return 0;
        } else if (step == "remove" && i + 1 < steps.size()) {
            const std::string request = readFile(steps[++i]);
            const auto body = call(fd, Wire::Call::removeApplication, request, ending);
            std::cout << (body ? "result " + *body : ending) << std::endl;
            if (!body) return 0;
        } else if (step == "fork-remove" && i + 1 < steps.size()) {
            const std::string request = readFile(steps[++i]);
            if (::fork() == 0) {
                const auto body = call(fd, Wire::Call::removeApplication, request, ending);
                std::cout << "child " << (body ? "result " + *body : ending) << std::endl;
                std::_Exit(0);
            }
        } else if (step == "write" && i + 2 < steps.size()) {
            const std::string frame = Wire::frame(Wire::Call::removeApplication, readFile(steps[i + 1]));
            const auto part = partOf(frame, steps[i + 2]);
            i += 2;
            if (!part) {
                std::cout << "error unknown part" << std::endl;
                return 1;
            }
            if (!sendBytes(fd, *part, ending)) {
                std::cout << ending << std::endl;
                return 0;
            }
            std::cout << "wrote" << std::endl;
        } else if (step == "flood" && i + 1 < steps.size()) {
            const std::string frame = Wire::frame(Wire::Call::protocolVersion, "");
            bool sent = true;
            for (int count = std::stoi(steps[++i]); sent && count > 0; --count) sent = sendBytes(fd, frame, ending);
            std::cout << (sent ? "flooded" : ending) << std::endl;
        } else if (step == "drained") {
            std::cout << (drained(fd) ? "drained" : "error drained") << std::endl;
        } else if (step == "answer") {
            const auto body = answer(fd, ending);
            std::cout << (body ? "result " + *body : ending) << std::endl;
            if (!body) return 0;
        } else if (step == "load" && i + 1 < steps.size()) {
            std::cout << (::dlopen(steps[++i].c_str(), RTLD_NOW) ? "loaded" : "error load") << std::endl;
        } else if (step == "rewrite" && i + 1 < steps.size()) {
            const int library = ::open(steps[++i].c_str(), O_RDONLY | O_CLOEXEC);
            const long page = ::sysconf(_SC_PAGESIZE);
            void* mapped = library < 0 ? MAP_FAILED
                                       : ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE, library, 0);
            if (library >= 0) ::close(library);
            if (mapped == MAP_FAILED) {
                std::cout << "error rewrite " << std::strerror(errno) << std::endl;
                return 1;
            }
            // Its own bytes again: the page is the process's copy now, whatever it holds.
            auto* bytes = static_cast<volatile char*>(mapped);
            bytes[0] = bytes[0];
            const bool executable = ::mprotect(mapped, static_cast<std::size_t>(page), PROT_READ | PROT_EXEC) == 0;
            std::cout << (executable ? "rewrote" : "error rewrite mprotect") << std::endl;
        } else if (step == "vdso") {
            std::cout << (writeIntoVdso() ? "wrote vdso" : "error vdso " + std::string(std::strerror(errno)))
                      << std::endl;
        } else if (step == "dumpable") {
            ::prctl(PR_SET_DUMPABLE, 1);
            std::cout << "dumpable" << std::endl;
        } else if (step == "send" && i + 1 < steps.size() && !socket.empty()) {
            std::cout << sendThroughClient(socket, readFile(steps[++i])) << std::endl;
        } else if (step == "hold") {
            std::string ignored;
            while (std::getline(std::cin, ignored)) {}
            std::cout << "held" << std::endl;
        } else if (step == "exec" && i + 1 < steps.size()) {
            const std::string program = steps[++i];
            std::vector<std::string> arguments = {program, "--fd", std::to_string(fd)};
            arguments.insert(arguments.end(), steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, steps.end());
            std::vector<char*> argv;
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::fcntl(fd, F_SETFD, 0);
            ::execv(program.c_str(), argv.data());
            std::cout << "error exec " << std::strerror(errno) << std::endl;
            return 1;
        } else {
            std::cout << "error unknown step " << step << std::endl;
            return 1;
        }
    }
    return 0;
}

}  // namespace

// Installed as the application is, the client's /proc/self files are root's, so a sanitizer in a test build cannot
// read its options from the environment: they are built in. The leak checker would trace the process, which it may
// not be, and a library preloaded by a test comes before the sanitizer's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:verify_asan_link_order=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char** argv) {
    ::prctl(PR_SET_DUMPABLE, 0);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2 || (arguments[0] != "--socket" && arguments[0] != "--fd")) {
        std::cout << "error usage: (--socket PATH | --fd N) STEP..." << std::endl;
        return 1;
    }
    const std::vector<std::string> steps(arguments.begin() + 2, arguments.end());
    // The application's client makes its own connections: a run of sends alone opens none here.
    bool sendsOnly = !steps.empty();
    for (std::size_t i = 0; i < steps.size(); i += 2) sendsOnly = sendsOnly && steps[i] == "send";
    const int fd = arguments[0] == "--fd" ? std::stoi(arguments[1]) : sendsOnly ? -2 : connectTo(arguments[1]);
    if (fd == -1) {
        std::cout << "error connect " << std::strerror(errno) << std::endl;
        return 1;
    }
    const std::string socket = arguments[0] == "--socket" ? arguments[1] : "";
    return run(fd, socket, steps);
}
