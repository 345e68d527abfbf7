/*
 * Splits a cleanup's findings by what stands in their way: nothing, a running app that can be
 * asked to quit, or one that can't. The constructor does this once and moves each finding into one
 * list, charging a waiting finding's bytes to a single app. After the wait, leftAloneApps reads
 * those lists with the skipped identifiers and the processes still open, and splits them again
 * into what to clean and what stays. Both steps match findings to apps through shared identifiers.
 */
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

namespace sorvel {

namespace {

template <class A, class B>
bool intersects(const std::set<A>& a, const std::set<B>& b) {
    return std::any_of(a.begin(), a.end(), [&](const A& value) { return b.count(value) != 0; });
}

// Adds to `total`, so sums over several lists can be chained, as cleanableBytes does; the addition
// saturates instead of overflowing.
std::int64_t netTotal(const std::vector<JunkCandidate>& candidates, std::int64_t total = 0) {
    for (const auto& candidate : candidates)
        total = SaturatingMath::addBytes(total, HomeQuitPrompt::netSize(candidate));
    return total;
}

}  // namespace

std::int64_t HomeQuitPrompt::netSize(const JunkCandidate& candidate) { return candidate.reclaimableEstimate(); }

HomeQuitPrompt::HomeQuitPrompt(std::vector<JunkCandidate> candidates,
                               const std::vector<CleanupRunningApp>& runningApps) {
    // The ready ones stay in the list they came in, in order: tens of thousands of locations are not copied or
    // moved into fresh memory.
    std::vector<JunkCandidate> others;
    // `kept` is the next free slot for a ready finding and never runs ahead of the one being read.
    // With ready, blocked, ready, the third moves into slot 1, `kept` ends at 2 and the erase
    // drops the rest.
    std::size_t kept = 0;
    for (auto& candidate : candidates) {
        if (!candidate.canReview) {
            others.push_back(std::move(candidate));
        } else {
            // Until the first blocked finding the slot is the element itself, which must not be
            // moved onto itself.
            if (&candidates[kept] != &candidate) candidates[kept] = std::move(candidate);
            ++kept;
        }
    }
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(kept), candidates.end());
    ready = std::move(candidates);

    std::map<std::string, std::vector<JunkCandidate>> protectedByName;
    for (auto& candidate : others) {
        // Findings that need tools closed or another look are not part of the prompt.
        if (!candidate.isQuitToClean()) continue;
        std::vector<const CleanupRunningApp*> owners;
        for (const auto& app : runningApps)
            if (intersects(app.identifiers, candidate.appsToQuit)) owners.push_back(&app);
        // None of its apps is running, so it can be cleaned without asking anyone.
        if (owners.empty()) {
            closedItems.push_back(std::move(candidate));
            continue;
        }
        std::vector<const CleanupRunningApp*> quittable;
        std::copy_if(owners.begin(), owners.end(), std::back_inserter(quittable),
                     [](const CleanupRunningApp* app) { return app->canRequestQuit; });
        if (quittable.empty()) {
            // Filed by name, so protected apps with the same name share one row and the rows come
            // out in name order.
            protectedByName[owners.front()->name].push_back(std::move(candidate));
            continue;
        }
        // A finding owned by several running apps counts for one only, the lowest process
        // identifier, whatever order the apps came in. Otherwise its bytes would be added twice.
        const CleanupRunningApp& app = **std::min_element(
            quittable.begin(), quittable.end(),
            [](const CleanupRunningApp* a, const CleanupRunningApp* b) { return a->processID < b->processID; });
        // Only the identifiers that tie this app to a finding are kept, not all it has;
        // leftAloneApps matches on them later.
        std::set<std::string> contributed;
        for (const auto& identifier : candidate.appsToQuit)
            if (app.identifiers.count(identifier)) contributed.insert(identifier);
        auto entry =
            std::find_if(apps.begin(), apps.end(), [&](const HomeQuitApp& a) { return a.id == app.processID; });
        if (entry != apps.end()) {
            entry->bytes = SaturatingMath::addBytes(entry->bytes, netSize(candidate));
            entry->identifiers.insert(contributed.begin(), contributed.end());
        } else {
            apps.push_back(
                {app.processID, app.name, app.bundleURL, std::move(contributed), netSize(candidate), app.startTime});
        }
        // Moved last, since the size and identifiers above are still read from it.
        quitItems.push_back(std::move(candidate));
    }
    // Equal bytes fall back to the name, and the stable sort keeps the order of findings for apps
    // equal in both.
    std::stable_sort(apps.begin(), apps.end(), [](const HomeQuitApp& a, const HomeQuitApp& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.name < b.name;
    });
    for (auto& [name, filed] : protectedByName) {
        HomeLeftAloneApp row;
        row.name = name;
        row.bytes = netTotal(filed);
        row.skipped = true;
        row.canRetry = false;
        row.candidates = std::move(filed);
        protectedApps.push_back(std::move(row));
    }
}

std::int64_t HomeQuitPrompt::cleanableBytes() const { return netTotal(closedItems, netTotal(ready, lentReadyBytes)); }

// The pointers returned lead into this prompt's own lists, so it must outlive them unchanged. The
// rows hold copies. Lent locations are in neither; the caller handles them.
std::pair<std::vector<const JunkCandidate*>, std::vector<HomeLeftAloneApp>>
HomeQuitPrompt::leftAloneApps(const std::set<std::string>& skipped,
                              const std::set<std::int32_t>& openProcessIDs) const {
    // Everything that must stay: what was skipped, plus the identifiers of each app still open.
    std::set<std::string> kept = skipped;
    for (const auto& app : apps)
        if (openProcessIDs.count(app.id)) kept.insert(app.identifiers.begin(), app.identifiers.end());

    std::vector<const JunkCandidate*> toClean;
    toClean.reserve(ready.size() + closedItems.size() + quitItems.size());
    for (const auto& candidate : ready) toClean.push_back(&candidate);
    for (const auto& candidate : closedItems) toClean.push_back(&candidate);
    std::vector<std::vector<JunkCandidate>> groups(apps.size());
    for (const auto& candidate : quitItems) {
        // One kept identifier is enough to hold a finding back, even if its other apps have quit.
        if (!intersects(candidate.appsToQuit, kept)) {
            toClean.push_back(&candidate);
            continue;
        }
        std::vector<std::size_t> owners;
        for (std::size_t i = 0; i < apps.size(); ++i)
            if (intersects(apps[i].identifiers, candidate.appsToQuit)) owners.push_back(i);
        if (owners.empty()) continue;  // not reached: every waiting finding gave its app an identifier
        // The finding goes to one row: first an owner that is still open, then one that was
        // skipped, else the first owner. As `apps` is sorted, ties go to the app with more bytes.
        auto pick = std::find_if(owners.begin(), owners.end(),
                                 [&](std::size_t i) { return openProcessIDs.count(apps[i].id) != 0; });
        if (pick == owners.end())
            pick = std::find_if(owners.begin(), owners.end(),
                                [&](std::size_t i) { return intersects(apps[i].identifiers, skipped); });
        if (pick == owners.end()) pick = owners.begin();
        groups[*pick].push_back(candidate);
    }

    std::vector<HomeLeftAloneApp> rows;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        if (groups[i].empty()) continue;
        HomeLeftAloneApp row;
        row.name = apps[i].name;
        row.bytes = netTotal(groups[i]);
        row.skipped = openProcessIDs.count(apps[i].id) != 0;
        row.canRetry = true;
        row.candidates = std::move(groups[i]);
        row.icon = apps[i].icon;
        rows.push_back(std::move(row));
    }
    return {std::move(toClean), std::move(rows)};
}

}  // namespace sorvel
