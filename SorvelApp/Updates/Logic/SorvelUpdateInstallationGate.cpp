#include "SorvelUpdateInstallationGate.h"

#include "SorvelScanner/Cleanup/CleanupEngine.h"

namespace sorvel {

SorvelUpdateInstallationGate::SorvelUpdateInstallationGate(CleanupEngine& cleanup, MainThreadExecutor& executor)
    : cleanup_(cleanup), executor_(executor) {
    observation_ = cleanup_.busy.subscribe([this](bool busy) {
        if (busy) return;
        // Never inside the engine's own change: on a later turn, when the lock is free to take.
        lifetime_.poster(executor_)([this] { resumePendingInstall(); });
    });
}

bool SorvelUpdateInstallationGate::shouldPostponeRelaunch(Continuation installation) {
    if (reserved()) return false;
    if (auto token = cleanup_.beginExternalOperation()) {
        token_ = *token;
        pendingInstall_ = nullptr;
        return false;
    }
    pendingInstall_ = std::move(installation);
    return true;
}

void SorvelUpdateInstallationGate::resumePendingInstall() {
    if (!pendingInstall_ || reserved()) return;
    auto token = cleanup_.beginExternalOperation();
    if (!token) return;  // another operation came first: wait for the next idle moment
    token_ = *token;
    auto installation = std::move(pendingInstall_);
    pendingInstall_ = nullptr;
    installation();
}

void SorvelUpdateInstallationGate::releaseReservation() {
    pendingInstall_ = nullptr;
    if (auto token = std::exchange(token_, std::nullopt)) cleanup_.endExternalOperation(*token);
}

}  // namespace sorvel
