/*
 * Turns changes in the cleanup engine's observable values into Qt signals and answers the shell's
 * queries by reading the engine directly. The constructor sets up the relays and keeps their
 * subscriptions in subscriptions_. The one piece of engine state copied here is the id of the last
 * outcome, which tells a new outcome from a repeated one. Lock changes run the other way, from the
 * publisher into the engine.
 */
#include "SorvelApp/Cleanup/CleanupCoordinatorObject.h"

#include "SorvelApp/Frame/NotificationCenter.h"
#include "SorvelApp/Frame/OperationLockPublisher.h"

namespace sorvel {

CleanupCoordinatorObject::CleanupCoordinatorObject(CleanupCoordinator& coordinator, OperationLockPublisher* lock,
                                                   QObject* parent)
    : CleanupActivity(parent), coordinator_(coordinator) {
    // Starts from the outcome the engine already holds, so publishing that same one again does not
    // count as a change.
    if (coordinator_.lastOutcome.get()) lastOutcomeID_ = coordinator_.lastOutcome.get()->id;
    // One handler serves five values of different types, hence the generic parameter; listeners
    // read the new values from the engine themselves.
    auto status = [this](const auto&) { emit statusChanged(); };
    subscriptions_.push_back(coordinator_.progress.observeChanges([this](const auto&) { emit progressPublished(); }));
    subscriptions_.push_back(
        coordinator_.cancellationRequested.observeChanges([this](bool) { emit cancellationChanged(); }));
    subscriptions_.push_back(coordinator_.busy.observeChanges([this](bool) { emit busyChanged(); }));
    subscriptions_.push_back(coordinator_.history.observeChanges([this](const auto&) { emit historyChanged(); }));
    subscriptions_.push_back(
        coordinator_.lastOutcome.observeChanges([this](const std::optional<CleanupOutcome>& outcome) {
            emit lastOutcomePublished();
            // Compares ids, not contents. Starting from none, assigning outcome A, then A again,
            // then none emits lastOutcomePublished three times but lastOutcomeChanged twice.
            const std::optional<Uuid> id = outcome ? std::optional<Uuid>(outcome->id) : std::nullopt;
            if (id == lastOutcomeID_) return;
            // Stored before the signal, so a slot that leads back here compares against the new
            // id.
            lastOutcomeID_ = id;
            emit lastOutcomeChanged();
        }));
    subscriptions_.push_back(coordinator_.externalLabel.observeChanges(status));
    subscriptions_.push_back(coordinator_.fileActivity.observeChanges(status));
    subscriptions_.push_back(coordinator_.currentLocation.observeChanges(status));
    subscriptions_.push_back(coordinator_.checkingManifest.observeChanges(status));
    subscriptions_.push_back(coordinator_.waitingForSystem.observeChanges(status));
    // The lock also changes hands without the engine: moves, tool commands, the helper's set-up.
    if (lock) connect(lock, &OperationLockPublisher::changed, this, [this] { coordinator_.syncWithLock(); });
}

CleanupCoordinatorObject::~CleanupCoordinatorObject() = default;

CleanupCoordinator::Post CleanupCoordinatorObject::poster(NotificationCenter& center) {
    // The callable holds the centre by reference, so the centre must outlive every copy of it.
    return [&center](std::string_view name) { center.post(name); };
}

bool CleanupCoordinatorObject::hasProgress() const { return coordinator_.progress.get().has_value(); }
bool CleanupCoordinatorObject::cancellationRequested() const { return coordinator_.cancellationRequested.get(); }
bool CleanupCoordinatorObject::canCancel() const { return coordinator_.canCancel(); }
void CleanupCoordinatorObject::cancel() { coordinator_.cancel(); }

std::optional<CleanupOutcomeCounts> CleanupCoordinatorObject::lastOutcome() const {
    if (!coordinator_.lastOutcome.get()) return std::nullopt;
    return counts(*coordinator_.lastOutcome.get());
}

CleanupOutcomeCounts CleanupCoordinatorObject::counts(const CleanupOutcome& outcome) {
    CleanupOutcomeCounts counts{outcome.id};
    // Counts every entry, cancelled ones too, though those have no tally of their own: with 3
    // deleted, 1 failed and 1 cancelled, requested is 5 while the tallies add up to 4.
    counts.requested = static_cast<std::int64_t>(outcome.entries.size());
    for (const auto& entry : outcome.entries) {
        switch (entry.status) {
        case CleanupStatus::deleted: ++counts.deleted; break;
        case CleanupStatus::blocked: ++counts.blocked; break;
        case CleanupStatus::failed: ++counts.failed; break;
        case CleanupStatus::unconfirmed: ++counts.unconfirmed; break;
        case CleanupStatus::cancelled: break;
        }
    }
    return counts;
}

}  // namespace sorvel
