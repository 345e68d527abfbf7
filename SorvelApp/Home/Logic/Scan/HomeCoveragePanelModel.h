// What the "What Sorvel checked" panel shows for a result: the depth and date, the count of places checked,
// whether every place was read, the Full Disk Access prompt, the places a cleanup never touches and the
// report row. Plain C++ over the Home facts.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct HomeCoveragePanelModel {
    std::string subtitle = {};  // "Quick scan · 3 Mar 2026 at 10:04"
    std::string count = {};  // grouped by the locale
    std::string countUnit = {};  // "place checked" or "places checked"
    std::string explanation = {};
    bool showsAccessPrompt = false;
    HomeButton saveReport = {};
    std::string reportCaption = {};

    bool operator==(const HomeCoveragePanelModel&) const = default;

    static constexpr std::string_view accessPrompt =
        "Protected folders weren\u2019t checked. Full Disk Access lets Sorvel include them.";
    // The four kinds of place a cleanup never takes, in their order.
    static const std::vector<std::string>& neverCleaned();
    // None without a result.
    static std::optional<HomeCoveragePanelModel> of(const HomePresenter& presenter);
};

}  // namespace sorvel
