/*
 * Builds the texts of the coverage panel in one pass from the presenter's facts and the scan
 * result they hold. The panel owns its strings, so it is a snapshot and must be built again when
 * the result or the access status changes. The report button and caption come from the report
 * texts over the same presenter.
 */
#include "SorvelApp/Home/Logic/Scan/HomeCoveragePanelModel.h"

#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"
#include "platform/DateFormatter.h"
#include "platform/NumberFormatter.h"
#include "platform/SharedFormatters.h"

namespace sorvel {

const std::vector<std::string>& HomeCoveragePanelModel::neverCleaned() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> places{
        "Personal documents and saved work",
        "System files and shared data",
        "Files that running apps are using",
        "Anything Sorvel isn\u2019t sure about",
    };
    return places;
}

std::optional<HomeCoveragePanelModel> HomeCoveragePanelModel::of(const HomePresenter& presenter) {
    const HomeFacts& facts = presenter.facts();
    if (!facts.result) return std::nullopt;
    const JunkScanResult& result = *facts.result;
    const DateFormatter& dates = sharedDateTimeFormatter();
    HomeCoveragePanelModel panel;
    panel.subtitle = HomeScopePanelModel::title(result.mode) + " · " + dates.string(result.date);
    panel.count = sharedNumberFormatter().stringOrPlainDigits(result.scannedLocations);
    // Only exactly one is singular; zero reads "places checked".
    panel.countUnit = result.scannedLocations == 1 ? "place checked" : "places checked";
    // The closing sentence depends on the presenter's count of limited places, not on the number
    // checked above: one limited place is enough to switch it.
    panel.explanation = std::string("Sorvel checks specific places, not your whole disk. ") +
                        (presenter.limitedCoverageCount() == 0
                             ? "Every place on the list was read."
                             : "Some couldn\u2019t be fully read, and they aren\u2019t counted as empty.");
    // Only an explicit "not granted" asks for access; any other status leaves the prompt out.
    panel.showsAccessPrompt = facts.fullDiskAccess == FullDiskAccessStatus::notGranted;
    panel.saveReport = HomeReportText(presenter).saveReportButton();
    panel.reportCaption = HomeReportText(presenter).reportCaption();
    return panel;
}

}  // namespace sorvel
