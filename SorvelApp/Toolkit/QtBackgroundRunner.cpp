#include "SorvelApp/Toolkit/QtBackgroundRunner.h"

#include "platform/BackgroundPriority.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <mutex>

namespace sorvel {

namespace {

// The application's jobs keep a pool of their own: Qt scales and converts large images for a painting on its
// global pool and waits for it, so a job there that frees a whole scan result held the window still. The pool goes
// with the application object, which waits for its jobs as it waits for Qt's.
QThreadPool& backgroundPool() {
    static std::mutex mutex;
    static QPointer<QThreadPool> pool;
    const std::lock_guard lock(mutex);
    if (QCoreApplication* application = QCoreApplication::instance(); !pool && application) {
        pool = new QThreadPool(application);
        pool->setObjectName(QStringLiteral("sorvel-background"));
    }
    return pool ? *pool : *QThreadPool::globalInstance();
}

}  // namespace

BackgroundRunner qtBackgroundRunner() {
    return [](std::function<void()> job) {
        backgroundPool().start([job = std::move(job)] {
            BackgroundPriority::lowerCallingThread();
            job();
        });
    };
}

}  // namespace sorvel
