// The application's background runner: Qt's shared thread pool.
#pragma once

#include "platform/BackgroundRunner.h"

namespace sorvel {

BackgroundRunner qtBackgroundRunner();

}  // namespace sorvel
