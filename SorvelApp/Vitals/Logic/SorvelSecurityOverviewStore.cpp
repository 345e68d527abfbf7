#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"

namespace sorvel {

std::shared_ptr<SorvelSecurityOverviewStore> SorvelSecurityOverviewStore::make(std::optional<SecuritySnapshot> snapshot,
                                                                               Services services) {
    return std::make_shared<SorvelSecurityOverviewStore>(MadeShared{}, std::move(snapshot), std::move(services));
}

SorvelSecurityOverviewStore::SorvelSecurityOverviewStore(MadeShared, std::optional<SecuritySnapshot> initial,
                                                         Services services)
    : services_(std::move(services)) {
    progress.set({false, std::nullopt, initial ? initial->readings : std::vector<SecurityReading>{}});
    snapshot.set(std::move(initial));
}

void SorvelSecurityOverviewStore::check() {
    if (progress->running) return;
    checking_ = shared_from_this();
    progress.set({true, SecurityControls::allCases.front(), {}});
    read(0, {});
}

void SorvelSecurityOverviewStore::read(std::size_t index, std::vector<SecurityReading> readings) {
    const SecurityControl control = SecurityControls::allCases[index];
    // Weak off the main thread, so that the store is only ever released on it.
    services_.background([weak = weak_from_this(), &executor = services_.executor, runner = services_.runner, control,
                          index, readings = std::move(readings)]() mutable {
        readings.push_back(SecurityOverview::read(control, runner));
        executor.post([weak, index, readings = std::move(readings)]() mutable {
            const auto alive = weak.lock();
            if (!alive) return;
            SorvelSecurityOverviewStore& store = *alive;
            store.progress.set({true, store.progress->current, readings});
            if (index + 1 < SecurityControls::allCases.size()) {
                store.progress.set({true, SecurityControls::allCases[index + 1], readings});
                store.read(index + 1, std::move(readings));
                return;
            }
            store.snapshot.set(SecuritySnapshot{store.services_.now(), readings});
            store.progress.set({false, std::nullopt, std::move(readings)});
            // `alive` still holds it: a store nobody else keeps goes when this step ends.
            store.checking_.reset();
        });
    });
}

}  // namespace sorvel
