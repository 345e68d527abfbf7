/*
 * Builds the panel's whole state from the presenter's facts, with helpers that depend only on
 * their arguments. The chosen depth decides the description and whether extra folders appear. A
 * result, when there is one, changes the subtitle, may add a note, narrows the suggestions and
 * brings up the button for scanning again.
 */
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"

#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelScanner/Policy/FilePolicy.h"

#include <algorithm>

namespace sorvel {

std::string HomeScopePanelModel::title(JunkScanMode mode) {
    return mode == JunkScanMode::deep ? "Full scan" : "Quick scan";
}

std::string HomeScopePanelModel::describing(JunkScanMode mode) {
    if (mode == JunkScanMode::deep) {
        return "Everything in Quick scan, plus shared caches and temporary files. It also lists larger app data for "
               "you to look through. Sorvel never cleans app data on its own.";
    }
    return "App and browser caches, logs and reports, and developer caches. Skips shared caches and app data.";
}

std::vector<ConfiguredStorageLocation>
HomeScopePanelModel::suggested(const std::vector<ConfiguredStorageLocation>& configured,
                               const std::vector<FileURL>& roots, const std::optional<JunkScanResult>& result) {
    std::vector<ConfiguredStorageLocation> kept;
    for (const auto& location : configured) {
        // Only an equal URL counts as added here; a location beneath an added folder is still
        // offered until a scan has measured it.
        if (std::find(roots.begin(), roots.end(), location.url) != roots.end()) continue;
        // Partial coverage counts as measured too. Coverage of /a/b hides a suggestion for /a/b/c,
        // while coverage of /a/b/c alone does not hide /a/b. Without a result nothing is hidden on
        // this ground.
        const bool measured =
            result &&
            std::any_of(result->coverage.begin(), result->coverage.end(), [&location](const ScanCoverage& entry) {
                return (entry.state == CoverageState::measured || entry.state == CoverageState::partial) &&
                       FilePolicy::contains(entry.url.path, location.url.path);
            });
        if (!measured) kept.push_back(location);
    }
    return kept;
}

std::vector<FileURL> HomeScopePanelModel::removing(std::vector<FileURL> roots, const FileURL& folder) {
    // std::remove moves the kept entries forward in their order and erase cuts off the leftover
    // tail; without a match the list comes back unchanged.
    roots.erase(std::remove(roots.begin(), roots.end(), folder), roots.end());
    return roots;
}

HomeScopePanelModel HomeScopePanelModel::of(const HomePresenter& presenter) {
    const HomeFacts& facts = presenter.facts();
    HomeScopePanelModel panel;
    panel.subtitle = facts.result ? "What Sorvel checks when you scan again." : "What Sorvel checks when you scan.";
    panel.mode = facts.scanMode;
    panel.description = describing(facts.scanMode);
    if (facts.result) {
        // The result's depth goes first and the chosen depth second. Both are plain bools, so the
        // compiler would not notice a swap.
        panel.modeNote = scanModeNote(facts.result->mode == JunkScanMode::deep, facts.scanMode == JunkScanMode::deep);
    }
    // The added folders are kept while Quick scan is chosen, only not shown.
    panel.showsExtraFolders = facts.scanMode == JunkScanMode::deep;
    // For a Quick scan the button keeps its default value and both lists stay empty.
    if (panel.showsExtraFolders) {
        panel.addFolder = HomeReportText(presenter).addFolderButton();
        for (const auto& location : suggested(facts.configuredLocations, facts.additionalRoots, facts.result)) {
            panel.suggestions.push_back({location.url, location.owner + " custom location (" + location.source +
                                                           "): " + presenter.displayPath(location.url)});
        }
        for (const auto& root : facts.additionalRoots) {
            const std::string shown = presenter.displayPath(root);
            panel.folders.push_back({root, shown, "Remove " + shown + " from the next scan"});
        }
    }
    panel.showsScanAgain = facts.result.has_value();
    panel.enabled = !presenter.isWorking();
    return panel;
}

}  // namespace sorvel
