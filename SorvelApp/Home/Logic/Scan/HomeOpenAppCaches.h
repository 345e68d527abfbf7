// The results page's "Include caches from open apps": one check box per running app of the result's quit
// plan, on while the selection holds any of that app's quit-to-clean locations; and the note on the
// background processes a cleanup never quits. Plain C++; the boxes keep no state of their own.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct HomeOpenAppRow {
    std::int32_t id = 0;  // the process identifier
    std::string name = {};
    std::optional<FileURL> icon = {};
    std::string label = {};  // "Quit Alpha"
    std::string size = {};
    std::set<std::string> paths = {};  // the app's quit-to-clean locations
    bool on = false;
    bool enabled = true;

    bool operator==(const HomeOpenAppRow&) const = default;
};

struct HomeOpenAppCaches {
    static constexpr std::string_view title = "Include caches from open apps";
    static constexpr std::string_view note =
        "Optional. Selected apps will be asked to quit when you delete. Save your work first.";
    static constexpr std::string_view backgroundNote =
        "Sorvel does not quit these processes. Their files stay untouched.";

    std::vector<HomeOpenAppRow> rows = {};
    double listHeight = 0;  // 40 a row, at most 180; the list scrolls beyond

    bool operator==(const HomeOpenAppCaches&) const = default;

    // None without a quit plan or without apps in it.
    static std::optional<HomeOpenAppCaches> of(const HomePresenter& presenter);
    // "Background processes · 12 MB kept", when the plan keeps any.
    static std::optional<std::string> backgroundTitle(const HomePresenter& presenter);
};

}  // namespace sorvel
