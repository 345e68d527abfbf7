// What stat(1) prints for a path, without following a link at it: the reference the identity tests check against.
#pragma once

#include <cstdio>
#include <string>

namespace sorvel::testing {

inline std::string statCommand(const std::string& format, const std::string& path) {
    std::string command = "stat -c '" + format + "' -- '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

}  // namespace sorvel::testing
