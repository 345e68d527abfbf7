// The coverage sheet's texts: what the scan looked at, grouped by how far each place could be read.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class HomeCoverageText {
public:
    explicit HomeCoverageText(const HomePresenter& presenter) : presenter_(presenter), facts_(presenter.facts()) {}

    std::string coverageScope() const;
    std::optional<std::string> coverageCountLine() const;
    std::vector<HomeCoverageGroup> coverageGroups() const;
    std::optional<std::string> coverageEmptyText() const;

private:
    const HomePresenter& presenter_;
    const HomeFacts& facts_;
};

}  // namespace sorvel
