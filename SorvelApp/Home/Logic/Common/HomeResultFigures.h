// What Home shows of a scan result that depends on the result alone: its totals, its found locations and each
// kind's summary. Worked out once per result, on the scan's worker where it can be, and then only read: a result
// of tens of thousands of locations would make every refresh pass over all of them again.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkScanResult.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

// The found locations a Home card stands for.
enum class HomeCardGroup { temporary, appData, developer };

struct HomeResultFigures {
    struct Kind {
        HomeJunkSummary summary{std::vector<HomeJunkSummary::Item>{}};
        std::int64_t toLookThrough = 0;  // locations that are not found temporary files
        std::int64_t locations = 0;

        bool operator==(const Kind&) const = default;
    };

    std::int64_t foundBytes = 0;  // the measured total, else the sum of the locations' sizes
    // The sizes, as measured, of the ready locations (`isReady`) and of the found temporary files: what the menu
    // bar keeps of the last scan.
    std::int64_t readyBytes = 0;
    std::int64_t discoveredBytes = 0;
    HomeJunkSummary summary{std::vector<HomeJunkSummary::Item>{}};  // every location
    // The locations of the kinds list: neither developer storage nor app data, which have cards of their own.
    HomeJunkSummary kindsSummary{std::vector<HomeJunkSummary::Item>{}};
    std::vector<std::size_t> discovered;  // the indices of the found temporary files, in order
    std::vector<std::size_t> byPath;  // the indices of every location, ordered by path
    // Whether each location can be reviewed, and its size less what it shares, by index: a pass over tens of
    // thousands of selected locations reads these instead of every location.
    std::vector<char> reviewable;
    std::vector<std::int64_t> netSizes;
    std::map<JunkCategory, Kind> kinds;  // the locations of each kind without details
    // The default selection's flags (see `flags`), when the scan's worker worked them out with the figures.
    std::vector<char> defaultFlags;
    // The locations of each card's group: how many, their bytes, the indices of those ready to clean, and how many
    // a cleanup or a tool command changed after the scan (their bytes are still counted).
    struct Group {
        std::int64_t members = 0;
        std::int64_t bytes = 0;
        std::vector<std::size_t> ready;
        std::int64_t changed = 0;

        bool operator==(const Group&) const = default;
    };
    std::map<HomeCardGroup, Group> groups;

    static bool inGroup(const JunkCandidate& candidate, HomeCardGroup group);
    // A cleanup candidate the user can review: what a card's check box selects.
    static bool isReady(const JunkCandidate& candidate) {
        return candidate.isCleanupCandidate() && candidate.canReview;
    }

    static HomeResultFigures of(const JunkScanResult& result);
    // Whether each of the result's locations is a cleanup candidate `selected` holds, by index.
    std::vector<char> flags(const JunkScanResult& result, const std::set<std::string>& selected) const;
    // `flags` after `paths` joined (`on`) or left the selection they were made for: a few look-ups, not a pass.
    void mark(const JunkScanResult& result, std::vector<char>& flags, const std::set<std::string>& paths,
              bool on) const;

    bool operator==(const HomeResultFigures&) const = default;
};

}  // namespace sorvel
