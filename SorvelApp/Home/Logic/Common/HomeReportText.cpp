// The coverage panel's report row and extra folders: what saving a scan report and adding folders to the next
// Full scan show.
#include "SorvelApp/Home/Logic/Common/HomeReportText.h"

#include <algorithm>

namespace sorvel {

HomeButton HomeReportText::saveReportButton() const {
    return HomeButton{"Save scan report…", HomeCommand::saveScanReport, false, !presenter_.isWorking(), true};
}

std::string HomeReportText::reportCaption() const {
    return facts_.screen->reportMessage.value_or("Totals, places checked and app version, for support.");
}

std::string HomeReportText::reportMessage(const std::optional<std::string>& failure) {
    return failure ? "The report could not be saved: " + *failure : "Scan report saved.";
}

HomeButton HomeReportText::addFolderButton() const {
    return HomeButton{"Add a folder…", HomeCommand::addExtraFolders, false, !presenter_.isWorking(), false};
}

std::vector<FileURL> HomeReportText::addingFolders(std::vector<FileURL> roots, const std::vector<FileURL>& chosen) {
    for (const auto& folder : chosen) {
        if (std::find(roots.begin(), roots.end(), folder) == roots.end()) roots.push_back(folder);
    }
    return roots;
}

}  // namespace sorvel
