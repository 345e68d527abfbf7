// The Files screen's controllers, made by the frame's catalogue and kept by the screen for its life: the name
// filter over the session's tree, the "Large & old" list, the age map's summary, the inspector's largest
// children, the preview's file and the treemap's renderings. Their background work runs here, not in a view.
#pragma once

#include "SorvelApp/Explore/Logic/AgeSummaryLoader.h"
#include "SorvelApp/Explore/FilePreviewLoader.h"
#include "SorvelApp/Explore/Logic/LargeFilesController.h"
#include "SorvelApp/Explore/Logic/LargestChildrenLoader.h"
#include "SorvelApp/Explore/Logic/NameFilterRunner.h"
#include "SorvelApp/Treemap/TreemapRenderLoader.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace sorvel {

struct ExploreServices;

struct ExploreControllers {
    // Every controller over the screen's services, on this main-thread executor and these timers and background
    // runner; `reportSearch` hears how many items each finished name search shows (it may be empty).
    static ExploreControllers make(const ExploreServices& services, MainThreadExecutor& executor,
                                   NameFilterRunner::Scheduling scheduling,
                                   std::function<void(std::int64_t resultCount)> reportSearch);

    std::unique_ptr<NameFilterRunner> nameFilter;
    std::unique_ptr<LargeFilesController> largeFiles;
    std::unique_ptr<AgeSummaryLoader> ageSummary;
    std::unique_ptr<LargestChildrenLoader> largestChildren;
    std::unique_ptr<FilePreviewLoader> preview;
    std::unique_ptr<TreemapRenderLoader> treemap;
};

}  // namespace sorvel
