/*
 * Words the wait for apps to quit from the names asked, the names still open and the time elapsed.
 */
#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"

namespace sorvel::HomeQuitCopy {

std::string progressTitle(const std::vector<std::string>& apps, const std::vector<std::string>& stillOpen,
                          double elapsed) {
    const bool one = apps.size() == 1;
    // An empty open list ends the wait. One app asked is named, several are counted: "Notes quit"
    // against "All 3 apps quit".
    if (stillOpen.empty()) return one ? apps.front() + " quit" : "All " + std::to_string(apps.size()) + " apps quit";
    // A moment after asking nothing can have quit yet: say what was asked.
    if (stillOpen.size() == apps.size() && elapsed < 0.6) {
        return "Asking " + (one ? apps.front() : std::to_string(apps.size()) + " apps") + " to quit…";
    }
    // Goes by who is left, not by how many were asked: with one of three still open, that one is
    // named.
    if (stillOpen.size() == 1) return "Waiting for " + stillOpen.front() + "…";
    return "Waiting for " + std::to_string(stillOpen.size()) + " apps to quit…";
}

std::string backgroundNote(std::int64_t count) {
    return std::to_string(count) + " system and background " + (count == 1 ? "app stays" : "apps stay") + " open";
}

}  // namespace sorvel::HomeQuitCopy
