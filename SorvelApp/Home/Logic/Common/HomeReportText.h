// The coverage panel's report row and the scope panel's extra folders: what saving a scan report and adding
// folders to the next Full scan show.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class HomeReportText {
public:
    explicit HomeReportText(const HomePresenter& presenter) : presenter_(presenter), facts_(presenter.facts()) {}

    // The coverage panel's report row: the link and, beside it, the last save's outcome or the hint.
    HomeButton saveReportButton() const;
    std::string reportCaption() const;
    // "Scan report saved." or "The report could not be saved: " and why.
    static std::string reportMessage(const std::optional<std::string>& failure);

    // The extra folders of the next Full scan.
    HomeButton addFolderButton() const;
    // The list after the user chose `chosen`: each folder not yet listed appended, in order.
    static std::vector<FileURL> addingFolders(std::vector<FileURL> roots, const std::vector<FileURL>& chosen);

private:
    const HomePresenter& presenter_;
    const HomeFacts& facts_;
};

}  // namespace sorvel
