// Where each of a Home scan's two steps stands: the temporary files (every category but developer) and
// the developer storage.
#pragma once

#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/ScanStage.h"

#include <optional>
#include <set>

namespace sorvel {

enum class HomeScanStepState { waiting, checking, checked, notInScan };

enum class HomeScanStep { temporaryFiles, developer };

struct HomeScanStepFacts {
    std::optional<JunkCategory> scanningCategory = {};  // none: every category
    std::optional<JunkCategory> activeCategory = {};  // the preview's category being measured
    std::set<JunkCategory> scanned = {};  // the preview's completed result's categories
    std::optional<ScanStage> stage = {};
};

HomeScanStepState homeScanStepState(HomeScanStep step, const HomeScanStepFacts& facts);

}  // namespace sorvel
