// Lets an update install only while no file operation runs: it takes the one-operation lock (with a token) for
// the installation, or holds the installation until the cleanup engine is idle again, and gives the lock back
// on every path (abort, failure, end of cycle). Main thread only.
#pragma once

#include "SorvelScanner/Cleanup/OperationLock.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>

namespace sorvel {

class CleanupEngine;

class SorvelUpdateInstallationGate {
public:
    using Continuation = std::function<void()>;

    // Follows the engine's `busy` flag from now on; the engine and the executor must outlive the gate.
    SorvelUpdateInstallationGate(CleanupEngine& cleanup, MainThreadExecutor& executor);
    SorvelUpdateInstallationGate(const SorvelUpdateInstallationGate&) = delete;
    SorvelUpdateInstallationGate& operator=(const SorvelUpdateInstallationGate&) = delete;

    // The updater wants to install now. False: go on (the gate holds the lock). True: postponed; the continuation
    // runs once the lock could be taken, replacing any continuation held before.
    bool shouldPostponeRelaunch(Continuation installation);
    // Drops a held continuation and gives a held lock back.
    void releaseReservation();

    bool reserved() const { return token_.has_value(); }
    bool holding() const { return static_cast<bool>(pendingInstall_); }
    CleanupEngine& cleanup() const { return cleanup_; }

private:
    void resumePendingInstall();

    CleanupEngine& cleanup_;
    MainThreadExecutor& executor_;
    Continuation pendingInstall_;
    std::optional<OperationLock::Token> token_;
    // Work posted to the executor holds this weakly: it does nothing once the gate is gone.
    Lifetime lifetime_;
    Subscription observation_;
};

}  // namespace sorvel
