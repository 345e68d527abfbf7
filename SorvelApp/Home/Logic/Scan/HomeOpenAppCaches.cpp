/*
 * Turns the result's quit plan into check box rows and a title for the processes that keep
 * running. Both functions work the answer out afresh from the presenter's facts, so a box follows
 * the cleanup selection and nothing here changes it. A missing plan, or one without the apps in
 * question, gives nullopt rather than an empty list.
 */
#include "SorvelApp/Home/Logic/Scan/HomeOpenAppCaches.h"

#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

std::optional<HomeOpenAppCaches> HomeOpenAppCaches::of(const HomePresenter& presenter) {
    const HomeFacts& facts = presenter.facts();
    const auto& plan = facts.screen->availableQuitPrompt;
    if (!plan || plan->apps.empty()) return std::nullopt;
    const auto& selected = facts.screen->selectedCleanup;
    const bool enabled = !presenter.isWorking() && !facts.needsRescan;
    HomeOpenAppCaches option;
    for (const auto& app : plan->apps) {
        HomeOpenAppRow row{app.id, app.name, app.icon, "Quit " + app.name,
                           sharedByteCountFormatter().string(app.bytes)};
        // An item that several apps must quit for joins the paths of each of them, so selecting
        // one path can turn on more than one box.
        for (const auto& item : plan->quitItems) {
            const bool owned = std::any_of(item.appsToQuit.begin(), item.appsToQuit.end(),
                                           [&app](const std::string& id) { return app.identifiers.count(id) != 0; });
            if (owned) row.paths.insert(item.url.path);
        }
        row.on = std::any_of(row.paths.begin(), row.paths.end(),
                             [&selected](const std::string& path) { return selected.count(path) != 0; });
        row.enabled = enabled;
        option.rows.push_back(std::move(row));
    }
    // Four rows give 160; five would give 200 and are held at 180.
    option.listHeight = std::min(40.0 * static_cast<double>(option.rows.size()), 180.0);
    return option;
}

std::optional<std::string> HomeOpenAppCaches::backgroundTitle(const HomePresenter& presenter) {
    const auto& plan = presenter.facts().screen->availableQuitPrompt;
    if (!plan || plan->protectedApps.empty()) return std::nullopt;
    std::int64_t kept = 0;
    for (const auto& app : plan->protectedApps) kept = SaturatingMath::addBytes(kept, app.bytes);
    return "Background processes · " + sharedByteCountFormatter().string(kept) + " kept";
}

}  // namespace sorvel
