// Where the Explore panels run their computations over a finished tree: Qt's shared thread pool.
#pragma once

#include "SorvelApp/Explore/LatestTask.h"

namespace sorvel {

BackgroundRunner exploreBackground();

}  // namespace sorvel
