/*
 * Runs a security check as a chain of steps: `check` starts the first, a background job reads one
 * control, and its answer posted to the main thread publishes progress and starts the next. The
 * growing list of readings is handed from step to step, and observers see copies of it. The
 * snapshot changes only after the last control, so a partial check never replaces a complete one.
 */
#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"

namespace sorvel {

std::shared_ptr<SorvelSecurityOverviewStore> SorvelSecurityOverviewStore::make(std::optional<SecuritySnapshot> snapshot,
                                                                               Services services) {
    // The private tag type keeps other code from constructing a store directly; `shared_from_this`
    // in `check` needs a shared owner.
    return std::make_shared<SorvelSecurityOverviewStore>(MadeShared{}, std::move(snapshot), std::move(services));
}

SorvelSecurityOverviewStore::SorvelSecurityOverviewStore(MadeShared, std::optional<SecuritySnapshot> initial,
                                                         Services services)
    : services_(std::move(services)) {
    // The readings are copied out before the next line moves the snapshot away.
    progress.set({false, std::nullopt, initial ? initial->readings : std::vector<SecurityReading>{}});
    snapshot.set(std::move(initial));
}

SorvelSecurityOverviewStore::~SorvelSecurityOverviewStore() { lifetime_.end(); }

void SorvelSecurityOverviewStore::check() {
    if (progress->running) return;
    checking_ = shared_from_this();
    progress.set({true, SecurityControls::allCases.front(), {}});
    read(0, {});
}

void SorvelSecurityOverviewStore::read(std::size_t index, std::vector<SecurityReading> readings) {
    const SecurityControl control = SecurityControls::allCases[index];
    // The worker holds no reference to the store, so that the store is only ever released on the main thread.
    services_.background([post = lifetime_.poster(services_.executor), runner = services_.runner, control, index,
                          readings = std::move(readings), this]() mutable {
        readings.push_back(SecurityOverview::read(control, runner));
        post([this, index, readings = std::move(readings)]() mutable {
            progress.set({true, progress->current, readings});
            // With four controls, indexes 0 to 2 start another step and 3 falls through to the
            // end.
            if (index + 1 < SecurityControls::allCases.size()) {
                progress.set({true, SecurityControls::allCases[index + 1], readings});
                read(index + 1, std::move(readings));
                return;
            }
            // Published before progress turns idle, so an observer told that the check ended finds
            // the new result.
            snapshot.set(SecuritySnapshot{services_.now(), readings});
            progress.set({false, std::nullopt, std::move(readings)});
            // Held until this step ends: a store nobody else keeps goes then.
            const auto held = std::move(checking_);
        });
    });
}

}  // namespace sorvel
