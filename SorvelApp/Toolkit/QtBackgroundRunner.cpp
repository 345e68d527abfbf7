#include "SorvelApp/Toolkit/QtBackgroundRunner.h"

#include <QtCore/QThreadPool>

namespace sorvel {

BackgroundRunner qtBackgroundRunner() {
    return [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
}

}  // namespace sorvel
