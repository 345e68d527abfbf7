// The Home presenter's report row and extra folders: what saving a scan report and adding folders to the next
// Full scan show.
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <algorithm>

namespace sorvel {

HomeButton HomePresenter::saveReportButton() const {
    return HomeButton{"Save scan report…", HomeCommand::saveScanReport, false, !isWorking(), true};
}

std::string HomePresenter::reportCaption() const {
    return facts_.screen->reportMessage.value_or("Totals, places checked and app version, for support.");
}

std::string HomePresenter::reportMessage(const std::optional<std::string>& failure) {
    return failure ? "The report could not be saved: " + *failure : "Scan report saved.";
}

HomeButton HomePresenter::addFolderButton() const {
    return HomeButton{"Add a folder…", HomeCommand::addExtraFolders, false, !isWorking(), false};
}

std::vector<FileURL> HomePresenter::addingFolders(std::vector<FileURL> roots, const std::vector<FileURL>& chosen) {
    for (const auto& folder : chosen) {
        if (std::find(roots.begin(), roots.end(), folder) == roots.end()) roots.push_back(folder);
    }
    return roots;
}

}  // namespace sorvel
