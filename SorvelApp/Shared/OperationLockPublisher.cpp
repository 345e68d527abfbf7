#include "SorvelApp/Shared/OperationLockPublisher.h"

#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

namespace sorvel {

OperationLockPublisher::OperationLockPublisher(OperationLock& lock, NotificationCenter& notifications)
    : state(lock.state()),
      lock_(lock),
      notifications_(notifications),
      self_(std::make_shared<OperationLockPublisher*>(this)) {
    lock_.setObserver([weak = std::weak_ptr(self_)](const OperationLock::State& now) {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() == application->thread()) {
            if (const auto self = weak.lock()) (*self)->publish(now);
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [weak, now] {
                if (const auto self = weak.lock()) (*self)->publish(now);
            },
            Qt::QueuedConnection);
    });
}

OperationLockPublisher::~OperationLockPublisher() {
    lock_.setObserver(nullptr);
    self_.reset();
}

void OperationLockPublisher::publish(const OperationLock::State& now) {
    // Every end of an operation may have changed what is stored.
    if (!now.busy) notifications_.post(Notifications::StorageChanged{});
    state = now;
}

}  // namespace sorvel
