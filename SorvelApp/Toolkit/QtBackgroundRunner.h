// The application's background runner: a thread pool of its own beside Qt's, its threads behind the interface
// thread.
#pragma once

#include "platform/BackgroundRunner.h"

namespace sorvel {

BackgroundRunner qtBackgroundRunner();

}  // namespace sorvel
