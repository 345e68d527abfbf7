// The finished-cleanup view worked out from one outcome and the apps that quit or stayed open: the
// figures, the eyebrow, headline and chips, the reason groups of what stayed, and the app chips with the
// apps section's texts and actions. Plain C++; HomeCleanupFinishedView renders it.
#pragma once

#include "SorvelApp/Cleanup/Logic/HomeCleanupFinishedCopy.h"
#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "SorvelApp/Home/Logic/Common/HomeLeftAloneApp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct HomeFinishedChip {
    enum class Tone { ready, attention, neutral };
    std::string text;
    Tone tone = Tone::neutral;
    std::optional<std::string> symbol = {};

    bool operator==(const HomeFinishedChip&) const = default;
};

struct HomeReasonGroup {
    HomeCleanupFinishedCopy::Reason reason = HomeCleanupFinishedCopy::Reason::changed;
    std::string label;  // "Changed"
    bool amber = true;  // amber label, else violet
    std::string title;  // "2 items couldn’t be deleted"
    std::string explanation;
    std::vector<CleanupEntryOutcome> shown = {};  // the first six
    std::optional<std::string> more = {};  // "and 3 more"

    bool operator==(const HomeReasonGroup&) const = default;
};

struct HomeAppChip {
    std::string id;
    HomeLeftAloneApp app;
    std::string status;
    bool cleaned = false;
};

// What the apps section offers.
enum class HomeAppsActions { none, notNowOnly, both };

class HomeCleanupFinishedModel {
public:
    static constexpr std::size_t shownPerGroup = 6;
    static constexpr std::size_t shortGrid = 8;

    HomeCleanupFinishedModel(const CleanupOutcome& outcome, const std::vector<HomeLeftAloneApp>& leftAlone,
                             const std::vector<HomeLeftAloneApp>& cleanedApps);

    HomeCleanupFinishedCopy copy() const;
    std::string eyebrow() const;
    std::string headline() const;
    bool amberBadge() const;
    std::vector<HomeFinishedChip> chips() const;
    std::vector<CleanupEntryOutcome> deletedEntries() const;
    std::vector<CleanupEntryOutcome> stayedEntries() const;
    std::vector<HomeReasonGroup> reasonGroups() const;
    std::string stayedHeader() const;
    // The reasons open when the card appears: only when nothing was deleted.
    bool stayedOpensExpanded() const;

    // Apps section
    bool showsApps(bool dismissed) const;
    std::vector<HomeAppChip> appChips() const;
    std::vector<HomeAppChip> visibleAppChips(bool showAll) const;
    std::optional<std::string> gridToggleTitle(bool showAll) const;
    std::string appsSentence() const;
    bool appsAllCleaned() const { return leftAlone_.empty(); }
    HomeAppsActions appsActions() const;

private:
    const CleanupOutcome& outcome_;
    const std::vector<HomeLeftAloneApp>& leftAlone_;
    const std::vector<HomeLeftAloneApp>& cleanedApps_;
    // Counted once: a large cleanup's outcome holds tens of thousands of entries, and the view asks often.
    std::int64_t deletedCount_ = 0;
    std::int64_t deletedBytes_ = 0;
    std::int64_t unconfirmedCount_ = 0;
    bool stopped_ = false;
    std::vector<CleanupEntryOutcome> stayed_;  // in outcome order
};

}  // namespace sorvel
