// A desktop whose xdg-open is only a script: PATH leads to it for the test's length.
#pragma once

#include "platform/tests/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace sorvel::test {

class FakeDesktopOpener {
public:
    // `body` is the script's text after its first line, e.g. "exit 3" for an opener that finds no program.
    explicit FakeDesktopOpener(const std::string& body) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const std::string program = scratch_.path() + "/xdg-open";
        std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
        ::chmod(program.c_str(), 0755);
        ::setenv("PATH", (scratch_.path() + ":" + saved_).c_str(), 1);
    }
    ~FakeDesktopOpener() { ::setenv("PATH", saved_.c_str(), 1); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

private:
    testing::ScratchFolder scratch_;
    std::string saved_;
};

}  // namespace sorvel::test
