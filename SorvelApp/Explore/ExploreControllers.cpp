/*
 * Wires the screen's controllers to one main-thread executor and one background runner. The caller
 * receives them as a movable set of owning pointers, while the services and the executor are
 * passed on by reference and stay the caller's.
 */
#include "SorvelApp/Explore/ExploreControllers.h"

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Session/Logic/ScanSession.h"

namespace sorvel {

ExploreControllers ExploreControllers::make(const ExploreServices& services, MainThreadExecutor& executor,
                                            NameFilterRunner::Scheduling scheduling,
                                            std::function<void(std::int64_t resultCount)> reportSearch) {
    // Copied out first: scheduling is moved into the name filter below, and the later controllers
    // still need its runner.
    const BackgroundRunner background = scheduling.background;
    ExploreControllers made;
    made.nameFilter =
        std::make_unique<NameFilterRunner>(executor, std::move(scheduling), services.session.store, reportSearch);
    made.largeFiles = std::make_unique<LargeFilesController>(services.defaults, &services.cleanup, executor, background,
                                                             LargeFilesController::Hooks{});
    // The hook reads session and navigation whenever it is called, so both must outlive the
    // loader.
    made.ageSummary = std::make_unique<AgeSummaryLoader>(
        executor, background,
        AgeSummaryLoader::Hooks{.currentRequest = [&session = services.session, &navigation = services.navigation] {
            return AgeSummaryLoader::sessionRequest(session, navigation);
        }});
    made.largestChildren = std::make_unique<LargestChildrenLoader>(executor, background);
    made.preview = std::make_unique<FilePreviewLoader>(executor, background);
    made.treemap = std::make_unique<TreemapRenderLoader>(executor, background);
    return made;
}

}  // namespace sorvel
