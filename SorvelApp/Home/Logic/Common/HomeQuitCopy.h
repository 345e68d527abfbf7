// The texts of the wait while apps are asked to quit before a cleanup, the status of one app in it, and the record
// of how that cleanup ended which the quit-and-clean card shows.
#pragma once

#include <cstdint>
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

// Where one app stands while the quit wait watches it.
enum class RowStatus { quitting, waiting, saving, quit };

// "Asking Notes to quit…", "Waiting for 2 apps to quit…", "All 3 apps quit"; names in the order asked.
std::string progressTitle(const std::vector<std::string>& apps, const std::vector<std::string>& stillOpen,
                          double elapsed);
// "1 system and background app stays open".
std::string backgroundNote(std::int64_t count);

}  // namespace sorvel::HomeQuitCopy
