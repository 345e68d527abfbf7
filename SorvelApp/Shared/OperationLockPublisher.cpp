/*
 * Carries each state the lock reports to the main thread, at once when already there or when no
 * application exists, otherwise as a queued call holding its own copy of the state. The
 * constructor takes the lock's current state first, so there is a value to read before any change
 * arrives.
 */
#include "SorvelApp/Shared/OperationLockPublisher.h"

#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

namespace sorvel {

OperationLockPublisher::OperationLockPublisher(OperationLock& lock, NotificationCenter& notifications)
    : state(lock.state()), lock_(lock), notifications_(notifications) {
    lock_.setObserver([publish = lifetime_.guard([this](const OperationLock::State& now) { this->publish(now); })](
                          const OperationLock::State& now) mutable {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr || QThread::currentThread() == application->thread()) {
            publish(now);
            return;
        }
        QMetaObject::invokeMethod(
            application, [publish, now]() mutable { publish(now); }, Qt::QueuedConnection);
    });
}

OperationLockPublisher::~OperationLockPublisher() {
    lifetime_.end();
    lock_.setObserver(nullptr);
}

void OperationLockPublisher::publish(const OperationLock::State& now) {
    // Every end of an operation may have changed what is stored.
    if (!now.busy) notifications_.post(Notifications::StorageChanged{});
    // Assigned after the post, so whatever the post runs directly still reads the earlier state.
    state = now;
}

}  // namespace sorvel
