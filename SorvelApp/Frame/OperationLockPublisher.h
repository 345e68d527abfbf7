// Publishes the one-operation lock to the interface: a signal on the main thread for every change, and
// "Sorvel.storageChanged" whenever an operation ends.
#pragma once

#include "SorvelScanner/Cleanup/OperationLock.h"

#include <QtCore/QObject>

namespace sorvel {

class NotificationCenter;

class OperationLockPublisher : public QObject {
    Q_OBJECT

public:
    // Becomes the lock's one observer until destroyed; both must outlive it.
    OperationLockPublisher(OperationLock& lock, NotificationCenter& notifications, QObject* parent = nullptr);
    ~OperationLockPublisher() override;

    OperationLock& lock() const { return lock_; }
    // The state as last published on the main thread.
    const OperationLock::State& state() const { return state_; }
    bool busy() const { return state_.busy; }

signals:
    void changed();

private:
    void publish(const OperationLock::State& state);

    OperationLock& lock_;
    NotificationCenter& notifications_;
    OperationLock::State state_;
};

}  // namespace sorvel
