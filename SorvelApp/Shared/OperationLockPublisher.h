// Publishes the one-operation lock on the main thread: its state after every change, and "Sorvel.storageChanged"
// whenever an operation ends. Changes made on other threads are published once the main thread runs.
#pragma once

#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <memory>

namespace sorvel {

class NotificationCenter;

class OperationLockPublisher {
public:
    // Becomes the lock's one observer until destroyed; the lock and the centre must outlive it.
    OperationLockPublisher(OperationLock& lock, NotificationCenter& notifications);
    ~OperationLockPublisher();
    OperationLockPublisher(const OperationLockPublisher&) = delete;
    OperationLockPublisher& operator=(const OperationLockPublisher&) = delete;

    OperationLock& lock() const { return lock_; }
    // The state as last published on the main thread; observers hear of every change.
    Published<OperationLock::State> state;
    bool busy() const { return state->busy; }

private:
    void publish(const OperationLock::State& now);

    OperationLock& lock_;
    NotificationCenter& notifications_;
    // Changes queued from other threads hold this weakly: they do nothing once the publisher is gone.
    Lifetime lifetime_;
};

}  // namespace sorvel
