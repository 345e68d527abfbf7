// Fixture /proc and /sys trees for the readers, and the standard tools the live readings are held against.
#pragma once

#include "vitals/KernelFiles.h"

#include "platform/Subprocess.h"
#include "platform/tests/ScratchFolder.h"

#include <string>
#include <vector>

namespace sorvel::testing {

// A /proc-like and a /sys-like folder inside one scratch folder, each file written as a test needs it.
class SystemFixture {
public:
    SystemFixture() { roots = SystemRoots{scratch / "proc", scratch / "sys"}; }

    void proc(const std::string& relative, const std::string& text) const { scratch.file("proc/" + relative, text); }
    void sys(const std::string& relative, const std::string& text) const { scratch.file("sys/" + relative, text); }
    // An interface in /proc/net/dev's table; a physical one has a device folder in /sys.
    void interface(const std::string& name, bool physical) const {
        scratch.folder("sys/class/net/" + name);
        if (physical) scratch.folder("sys/class/net/" + name + "/device");
    }
    static std::string netDev(const std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>& rows) {
        std::string text =
            "Inter-|   Receive                                                |  Transmit\n"
            " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo "
            "colls carrier compressed\n";
        for (const auto& [name, received, sent] : rows) {
            text += "  " + name + ": " + std::to_string(received) + " 1 0 0 0 0 0 0 " + std::to_string(sent) +
                    " 1 0 0 0 0 0 0\n";
        }
        return text;
    }
    static std::string stat(std::uint64_t user, std::uint64_t nice, std::uint64_t system, std::uint64_t idle) {
        return "cpu  " + std::to_string(user) + " " + std::to_string(nice) + " " + std::to_string(system) + " " +
               std::to_string(idle) + " 0 0 0 0 0 0\ncpu0 1 2 3 4 0 0 0 0 0 0\nintr 5\n";
    }

    ScratchFolder scratch;
    SystemRoots roots;
};

// What a standard tool prints, run without a shell and with a plain C environment; fails the test when it fails.
inline std::string toolOutput(const std::string& executable, const std::vector<std::string>& arguments) {
    Subprocess::Request request;
    request.executable = executable;
    request.arguments = arguments;
    request.environment = {{"LC_ALL", "C"}, {"PATH", "/usr/bin:/usr/sbin:/bin:/sbin"}};
    request.timeout = Subprocess::Seconds(20);
    request.outputLimit = 1 << 20;
    const auto result = Subprocess::run(request);
    if (!result.exited || result.status != 0) throw std::runtime_error(executable + " failed: " + result.output);
    return result.output;
}

}  // namespace sorvel::testing
