// The Files screen's controllers, made by the frame's catalogue and kept by the screen for its life: the name
// filter over the session's tree and the "Large & old" list. Their background work runs here, not in a view.
#pragma once

#include "SorvelApp/Explore/LargeFilesController.h"
#include "SorvelApp/Explore/NameFilterRunner.h"

#include <memory>

namespace sorvel {

struct ExploreControllers {
    std::unique_ptr<NameFilterRunner> nameFilter;
    std::unique_ptr<LargeFilesController> largeFiles;
};

}  // namespace sorvel
