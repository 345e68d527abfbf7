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
// A connection dropped with the call unread prints "reset", one closed after reading it "closed".
#include "SorvelScanner/Applications/AdminHelperConnection.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/ProtectedUninstallWire.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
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

// The body of the answer, or the line that says how the connection ended.
std::optional<std::string> call(int fd, Wire::Call code, const std::string& body, std::string& ending) {
    const std::string frame = Wire::frame(code, body);
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) {
        ending = errno == EPIPE || errno == ECONNRESET ? "reset" : "error send " + std::string(std::strerror(errno));
        return std::nullopt;
    }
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
