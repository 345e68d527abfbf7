/*
 * Provides a stateless runner that queues each job and returns without waiting.
 */
#include "SorvelApp/Explore/ExploreBackground.h"

#include <QtCore/QThreadPool>

namespace sorvel {

BackgroundRunner exploreBackground() {
    return [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
}

}  // namespace sorvel
