/*
 * Turns one cleanup outcome and two lists of apps into the figures, chips, groups and texts of a
 * finished cleanup. The constructor counts once and copies the entries that were not deleted, and
 * the const methods work from those. The outcome and both lists are held by reference, so they
 * must outlive the model and stay unchanged while it is in use, or the stored counts no longer fit
 * them.
 */
#include "SorvelApp/Home/Logic/Finished/HomeCleanupFinishedModel.h"

#include "SorvelApp/Cleanup/Logic/CleanupResultText.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

namespace {

using Reason = HomeCleanupFinishedCopy::Reason;

// Ties a reason to the status that selects its entries and to the fixed wording shown with them.
struct ReasonFacts {
    Reason reason;
    CleanupStatus status;
    const char* label;
    bool amber;
    const char* explanation;
};

// The row order is the order of the groups. A status other than deleted needs a row here, or its
// entries count in stayed_ but appear in no group.
constexpr ReasonFacts reasons[] = {
    {Reason::changed, CleanupStatus::blocked, "Changed", true,
     "Sorvel checks every item again right before deleting it and leaves anything that no longer matches."},
    {Reason::failed, CleanupStatus::failed, "Not deleted", true,
     "macOS didn’t allow the removal, or something went wrong. Nothing else was affected."},
    {Reason::unconfirmed, CleanupStatus::unconfirmed, "Unconfirmed", false,
     "Part of these may already be gone. Scan again to see what’s left."},
    {Reason::stopped, CleanupStatus::cancelled, "Stopped", false, "These were never started, so they’re unchanged."},
};

}  // namespace

HomeCleanupFinishedModel::HomeCleanupFinishedModel(const CleanupOutcome& outcome,
                                                   const std::vector<HomeLeftAloneApp>& leftAlone,
                                                   const std::vector<HomeLeftAloneApp>& cleanedApps)
    : outcome_(outcome),
      leftAlone_(leftAlone),
      cleanedApps_(cleanedApps),
      deletedCount_(outcome.deletedCount()),
      deletedBytes_(outcome.deletedBytes()),
      unconfirmedCount_(CleanupResultText::unconfirmedCount(outcome)),
      stopped_(CleanupResultText::stopped(outcome)) {
    std::copy_if(outcome.entries.begin(), outcome.entries.end(), std::back_inserter(stayed_),
                 [](const CleanupEntryOutcome& entry) { return entry.status != CleanupStatus::deleted; });
}

HomeCleanupFinishedCopy HomeCleanupFinishedModel::copy() const {
    HomeCleanupFinishedCopy copy;
    copy.deletedBytes = deletedBytes_;
    copy.deletedCount = deletedCount_;
    copy.requestedCount = static_cast<std::int64_t>(outcome_.entries.size());
    for (const auto& app : leftAlone_) {
        // Apps that can't be retried add neither to the count nor to the bytes: one retryable app
        // with 3 MB beside another with 5 MB gives 1 app and 3 MB.
        if (!app.canRetry) continue;
        ++copy.waitingApps;
        copy.waitingBytes = SaturatingMath::addBytes(copy.waitingBytes, app.bytes);
    }
    copy.retryableBytes = copy.waitingBytes;
    copy.cleanedApps = static_cast<std::int64_t>(cleanedApps_.size());
    copy.stopped = stopped_;
    copy.unconfirmedCount = unconfirmedCount_;
    return copy;
}

// The first match wins, so the order of the tests matters. One unconfirmed entry outranks a count
// of zero, and a stopped cleanup that deleted nothing reads as nothing deleted, not as stopped.
std::string HomeCleanupFinishedModel::eyebrow() const {
    const auto figures = copy();
    if (figures.unconfirmedCount >= 1) return "CLEANUP PARTLY COMPLETED";
    if (figures.deletedCount == 0) return "NOTHING DELETED";
    if (figures.stopped) return "CLEANUP STOPPED";
    return "CLEANUP FINISHED";
}

std::string HomeCleanupFinishedModel::headline() const { return CleanupResultText::headline(outcome_); }

bool HomeCleanupFinishedModel::amberBadge() const { return deletedCount_ == 0; }

// The first chip is there even with 0 deleted, while the other two need at least 1. The last one
// counts every entry that isn't deleted, so unconfirmed and stopped entries are in it too.
std::vector<HomeFinishedChip> HomeCleanupFinishedModel::chips() const {
    const auto figures = copy();
    std::vector<HomeFinishedChip> chips{
        {countedNoun(figures.deletedCount, "item", "items") + " deleted", HomeFinishedChip::Tone::ready, "checkmark"}};
    if (figures.waitingApps >= 1) {
        chips.push_back({countedNoun(figures.waitingApps, "app", "apps") + " skipped · " +
                             sharedByteCountFormatter().string(figures.waitingBytes) + " kept",
                         HomeFinishedChip::Tone::attention});
    }
    if (const auto stayed = static_cast<std::int64_t>(stayed_.size()); stayed >= 1)
        chips.push_back({countedNoun(stayed, "item", "items") + " need attention", HomeFinishedChip::Tone::neutral});
    return chips;
}

std::vector<CleanupEntryOutcome> HomeCleanupFinishedModel::deletedEntries() const {
    std::vector<CleanupEntryOutcome> entries;
    std::copy_if(outcome_.entries.begin(), outcome_.entries.end(), std::back_inserter(entries),
                 [](const CleanupEntryOutcome& entry) { return entry.status == CleanupStatus::deleted; });
    return entries;
}

std::vector<CleanupEntryOutcome> HomeCleanupFinishedModel::stayedEntries() const { return stayed_; }

// Goes through the kept entries once per reason, so entries keep their outcome order inside a
// group. A reason without entries gives no group.
std::vector<HomeReasonGroup> HomeCleanupFinishedModel::reasonGroups() const {
    std::vector<HomeReasonGroup> groups;
    for (const auto& facts : reasons) {
        std::vector<CleanupEntryOutcome> entries;
        // Every reason is a status other than deleted.
        std::copy_if(stayed_.begin(), stayed_.end(), std::back_inserter(entries),
                     [&](const CleanupEntryOutcome& entry) { return entry.status == facts.status; });
        if (entries.empty()) continue;
        HomeReasonGroup group{
            facts.reason, facts.label, facts.amber,
            HomeCleanupFinishedCopy::reasonTitle(static_cast<std::int64_t>(entries.size()), facts.reason),
            facts.explanation};
        // The title and this line need the full count, so both come before the list is cut. With 9
        // entries the group shows 6 and says "and 3 more"; with exactly 6 there is no such line.
        if (entries.size() > shownPerGroup)
            group.more = "and " + std::to_string(entries.size() - shownPerGroup) + " more";
        // The minimum keeps resize() from padding a shorter list with empty entries.
        entries.resize(std::min(entries.size(), shownPerGroup));
        group.shown = std::move(entries);
        groups.push_back(std::move(group));
    }
    return groups;
}

std::string HomeCleanupFinishedModel::stayedHeader() const {
    return "Details for " + countedNoun(static_cast<std::int64_t>(stayed_.size()), "item", "items") +
           " not confirmed deleted";
}

bool HomeCleanupFinishedModel::stayedOpensExpanded() const { return deletedCount_ == 0; }

// Dismissing works only while some app was left alone. With none left alone, the section depends
// on whether there are cleaned apps to list, and `dismissed` has no say.
bool HomeCleanupFinishedModel::showsApps(bool dismissed) const {
    return leftAlone_.empty() ? !cleanedApps_.empty() : !dismissed;
}

std::vector<HomeAppChip> HomeCleanupFinishedModel::appChips() const {
    std::vector<HomeAppChip> chips;
    // The "c" keeps a cleaned app's chip id different from a left-alone app's id, since both kinds
    // end up in one list.
    for (const auto& app : cleanedApps_) chips.push_back({"c" + app.id.uuidString(), app, "Quit · cleaned", true});
    for (const auto& app : leftAlone_) {
        // canRetry is tested first, so an app that can't be retried gets this status even when it
        // is also marked as skipped.
        const char* status = !app.canRetry ? "Sorvel doesn’t quit this"
                             : app.skipped ? "Skipped · files kept"
                                           : "Still open";
        chips.push_back({app.id.uuidString(), app, status, false});
    }
    return chips;
}

// Cuts from the end, where the left-alone apps are: with 5 cleaned and 6 left alone, the short
// grid shows all 5 cleaned and the first 3 others.
std::vector<HomeAppChip> HomeCleanupFinishedModel::visibleAppChips(bool showAll) const {
    auto chips = appChips();
    if (!showAll && chips.size() > shortGrid) chips.resize(shortGrid);
    return chips;
}

// There is no toggle when the short grid already holds everything: 8 chips give none, 9 give "Show
// all 9 entries".
std::optional<std::string> HomeCleanupFinishedModel::gridToggleTitle(bool showAll) const {
    const auto count = appChips().size();
    if (count <= shortGrid) return std::nullopt;
    return showAll ? std::string("Show fewer") : "Show all " + groupedNumber(count) + " entries";
}

std::string HomeCleanupFinishedModel::appsSentence() const {
    if (copy().waitingApps == 0) return "You can reopen them now. Their caches rebuild as needed.";
    return "Apps rebuild their caches while they run, so Sorvel only cleans them once they are closed. Save your "
           "work first.";
}

// One app that can be retried is enough to offer both actions. A list without such an app offers
// only the dismissal.
HomeAppsActions HomeCleanupFinishedModel::appsActions() const {
    if (leftAlone_.empty()) return HomeAppsActions::none;
    const bool retry =
        std::any_of(leftAlone_.begin(), leftAlone_.end(), [](const HomeLeftAloneApp& app) { return app.canRetry; });
    return retry ? HomeAppsActions::both : HomeAppsActions::notNowOnly;
}

}  // namespace sorvel
