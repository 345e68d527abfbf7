// The texts of the quit-before-cleanup flow: the copy of a cleanup that follows a quit, the status of one app while
// it is waited for, the waiting title and the note on apps that are never asked to quit.
#pragma once

#include <string>
#include <vector>

namespace sorvel::HomeQuitCopy {

enum class Tone { done, partial, none };

struct Finish {
    std::string eyebrow;
    Tone tone = Tone::none;
    std::string title;
    std::string detail;

    bool operator==(const Finish&) const = default;
};

enum class RowStatus { quitting, waiting, saving, quit };

// "Asking Safari to quit…", "Waiting for 2 apps to quit…", "All 3 apps quit".
std::string progressTitle(const std::vector<std::string>& apps, const std::vector<std::string>& stillOpen,
                          double elapsed);
// "2 system and background apps stay open".
std::string backgroundNote(std::size_t count);

}  // namespace sorvel::HomeQuitCopy
