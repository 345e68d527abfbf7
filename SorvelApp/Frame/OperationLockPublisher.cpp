#include "SorvelApp/Frame/OperationLockPublisher.h"

#include "SorvelApp/Frame/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>

namespace sorvel {

OperationLockPublisher::OperationLockPublisher(OperationLock& lock, NotificationCenter& notifications, QObject* parent)
    : QObject(parent), lock_(lock), notifications_(notifications), state_(lock.state()) {
    lock_.setObserver([this, self = QPointer<OperationLockPublisher>(this)](const OperationLock::State& now) {
        if (QThread::currentThread() == thread()) {
            publish(now);
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [self, now] {
                if (self) self->publish(now);
            },
            Qt::QueuedConnection);
    });
}

OperationLockPublisher::~OperationLockPublisher() { lock_.setObserver(nullptr); }

void OperationLockPublisher::publish(const OperationLock::State& state) {
    state_ = state;
    // Every end of an operation may have changed what is stored.
    if (!state.busy) notifications_.post(NotificationName::sorvelStorageChanged);
    emit changed();
}

}  // namespace sorvel
