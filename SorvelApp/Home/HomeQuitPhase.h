// What the quit-and-clean card shows while a Home cleanup runs: the choice, the wait for apps to quit, or the
// cleaning with its copy.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace sorvel {

struct HomeCleaningCopy {
    enum class Tone { none, partial };
    std::string eyebrow = {};
    Tone tone = Tone::none;
    std::string title = {};
    std::string detail = {};

    bool operator==(const HomeCleaningCopy&) const = default;
};

struct HomeQuitPhase {
    enum class Kind { choose, quitting, cleaning };
    Kind kind = Kind::choose;
    std::set<std::int32_t> chosen = {};  // quitting: the process identifiers asked
    double startedAt = 0;  // quitting: uptime seconds
    HomeCleaningCopy copy = {};  // cleaning

    bool operator==(const HomeQuitPhase&) const = default;
};

}  // namespace sorvel
