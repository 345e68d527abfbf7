// Publishes the cleanup engine to the interface: a signal on the main thread for every assignment of its
// published state, the shell's view of its runs, and the lock changes made by other components.
#pragma once

#include "SorvelApp/Frame/CleanupActivity.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

#include <vector>

namespace sorvel {

class NotificationCenter;
class OperationLockPublisher;

class CleanupCoordinatorObject : public CleanupActivity {
    Q_OBJECT

public:
    // The coordinator (and the lock publisher, when given) must outlive this object.
    explicit CleanupCoordinatorObject(CleanupCoordinator& coordinator, OperationLockPublisher* lock = nullptr,
                                      QObject* parent = nullptr);
    ~CleanupCoordinatorObject() override;

    // What the engine posts through: the application-wide notification centre.
    static CleanupCoordinator::Post poster(NotificationCenter& center);

    CleanupCoordinator& coordinator() const { return coordinator_; }

    bool hasProgress() const override;
    bool cancellationRequested() const override;
    bool canCancel() const override;
    void cancel() override;
    std::optional<CleanupOutcomeCounts> lastOutcome() const override;

    static CleanupOutcomeCounts counts(const CleanupOutcome& outcome);

signals:
    void busyChanged();
    // The status line's inputs: label, activity, location, phase and the waiting flag.
    void statusChanged();
    void historyChanged();
    // Every assignment of the last outcome, also to none.
    void lastOutcomePublished();

private:
    CleanupCoordinator& coordinator_;
    std::optional<Uuid> lastOutcomeID_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace sorvel
