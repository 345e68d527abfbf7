// The hero's texts and notices, the action bar, the lines of a running or stopped scan and the kinds card's
// sentence, over the presenter's derived values.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel {

class HomeHeroText {
public:
    explicit HomeHeroText(const HomePresenter& presenter) : presenter_(presenter), facts_(presenter.facts()) {}

    std::string heroEyebrow() const;
    std::string heroTitle() const;
    std::string heroSubtitle() const;
    bool showsStoppedScanNote() const;
    std::optional<std::string> historyLine() const;
    std::vector<HomeButton> actionBar() const;
    // The running cleanup's fraction, 0 to 1.
    double cleanupFraction() const;
    std::vector<HomeNotice> resultNotices() const;
    std::vector<HomeNotice> closingNotices() const;
    // "Identifying installed apps…" and the other stage labels of a running scan.
    std::string stageLabel() const;
    // "12 files checked · Less than a minute remaining · 0:42 elapsed".
    std::string clockLine(double now) const;
    // The scanning card's title, note and stage line, with their stopping forms.
    std::string scanningTitle() const;
    std::string scanningNote() const;
    std::string scanningStageLine() const;

    // Findings of a stopped scan
    std::string partialCountsLine() const;
    std::vector<std::pair<std::string, std::string>> partialCategoryRows() const;
    // The categories the stopped scan completed, in declaration order, each with the locations it found there:
    // name, full path, and "<bytes> · <why it is blocked, else the evidence>".
    struct FoundLocation {
        std::string name, path, detail;
        bool operator==(const FoundLocation&) const = default;
    };
    std::vector<std::pair<JunkCategory, std::vector<FoundLocation>>> completedFindings() const;
    // "What was checked" of the stopped scan: "<path> · <detail>" per coverage entry, then each issue.
    std::vector<std::string> completedCheckedPlaces() const;
    static constexpr std::string_view noCompletedFindings =
        "No findings in checked locations. See What was checked for places that could not be read.";

    // Kinds card
    std::string kindsSentence() const;

private:
    const HomePresenter& presenter_;
    const HomeFacts& facts_;
};

}  // namespace sorvel
